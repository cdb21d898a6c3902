#pragma once

#include <QApplication>

namespace tavro {

// The program's name as users read it: window titles, the about box, the desktop's task list.
inline constexpr char ProgramName[] = "Tavro 客户端";

// The application object. Exceptions thrown by event handlers (a button's slot, a timer) end
// on the framework's error display instead of tearing the program down inside Qt.
class TavroApplication : public QApplication {
    Q_OBJECT
public:
    TavroApplication(int &argc, char **argv);

    // The window icon, palette, CJK font and style sheet every form of every module shares. Set
    // apart from the constructor because looking up the installed fonts takes a while and no form
    // needs it before the first one is built.
    void applyLook();

    bool notify(QObject *receiver, QEvent *event) override;
};

} // namespace tavro
