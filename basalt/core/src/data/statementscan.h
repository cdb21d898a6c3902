#pragma once

#include "basalt/dialect.h"

#include <QStringList>
#include <QStringView>

namespace tavro::statementscan {

// What an SQL text shows outside its quotes and comments.
struct Scan {
    QStringList words; // the first statement's words (keywords and bare names), upper case
    bool more = false; // something but blanks, ";" and comments follows the first statement
    bool empty = true; // nothing but blanks, ";" and comments at all
};

// MySQL's texts may be read with or without backslash escapes in quotes, as the server's mode says;
// its "#" comments are comments and its "/*!" comments statement text, which the server runs.
Scan scan(QStringView sql, Dialect::Kind kind, bool backslashEscapes = false);

// Whether the text holds nothing but blanks, ";" and comments.
inline bool onlySeparators(QStringView text, Dialect::Kind kind)
{
    return scan(text, kind).empty;
}

} // namespace tavro::statementscan
