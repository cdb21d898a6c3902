#pragma once

#include "basalt/export.h"

#include <QString>

#include <stdexcept>

namespace tavro {

// Raised by every failing database or dataset call. The text is meant for the user (Chinese);
// it never carries a password or connection secret.
class BASALT_CORE_EXPORT DbError : public std::runtime_error {
public:
    explicit DbError(const QString &message);

    QString message() const { return m_message; }

private:
    QString m_message;
};

} // namespace tavro
