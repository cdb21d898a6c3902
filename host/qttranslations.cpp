#include "qttranslations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace tavro {

bool installQtTranslations(QCoreApplication &app)
{
    const QLocale user = QLocale::system();
    const QLocale locale = user.language() == QLocale::Chinese ? user : QLocale(QLocale::Chinese, QLocale::China);
    auto *translator = new QTranslator(&app);
    if (!translator->load(locale, QStringLiteral("qtbase"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return false;
    }
    app.installTranslator(translator);
    return true;
}

} // namespace tavro
