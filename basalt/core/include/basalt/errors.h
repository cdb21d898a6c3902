#pragma once

#include "basalt/export.h"

#include <QString>

#include <exception>

namespace tavro {

// The framework's error display: failures that no form catches end here, shown through
// Messages::error. Exception texts are taken as UTF-8.
BASALT_CORE_EXPORT void showError(const std::exception &e);
BASALT_CORE_EXPORT void showError(const QString &text);

// Runs f and shows any exception it throws on the error display instead of letting it run
// through Qt's event handling. Returns false when f threw.
template <class F>
bool guarded(F &&f)
{
    try {
        f();
        return true;
    } catch (const std::exception &e) {
        showError(e);
    } catch (...) {
        showError(QStringLiteral("未知错误"));
    }
    return false;
}

} // namespace tavro
