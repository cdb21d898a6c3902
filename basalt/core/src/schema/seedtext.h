#pragma once

#include <QString>

namespace tavro {

// The provided rows are written in the sources as UTF-8 literals.
inline QString text(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

} // namespace tavro
