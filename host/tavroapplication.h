#pragma once

#include <QApplication>

namespace tavro {

// The application object. Exceptions thrown by event handlers (a button's slot, a timer) end
// on the framework's error display instead of tearing the program down inside Qt.
class TavroApplication : public QApplication {
    Q_OBJECT
public:
    TavroApplication(int &argc, char **argv);

    bool notify(QObject *receiver, QEvent *event) override;
};

} // namespace tavro
