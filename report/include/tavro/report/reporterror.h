#pragma once

#include <QString>

#include <stdexcept>

namespace tavro {

// Ends a report run. The text is meant for the user and goes to the framework's error display
// (what() is UTF-8, as showError expects).
class ReportError : public std::runtime_error {
public:
    explicit ReportError(const QString &message);

    QString message() const { return m_message; }

private:
    QString m_message;
};

} // namespace tavro
