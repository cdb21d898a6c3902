#pragma once

class QCoreApplication;

namespace tavro {

// Qt's own texts (file dialogs, the context menu of text fields, the buttons of its dialogs) in
// the language of the client: the user's Chinese variant when the desktop is set to one, else
// Simplified Chinese, since every text of the client itself is Chinese. Answers whether Qt's
// translation was found (Debian installs it with qt6-translations-l10n).
bool installQtTranslations(QCoreApplication &app);

} // namespace tavro
