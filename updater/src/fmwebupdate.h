#pragma once

#include "tavro/frame/initext.h"
#include "webupdate.h"

#include <QWidget>

#include <memory>

class QLabel;
class QProgressBar;

namespace tavro {

class UpdaterShell;

// The updater's window and run: updates the client from its web sources, registers the controls
// of its "Ocx" folder and starts the main program, all as "setup.ini" beside the updater says.
// The window stays hidden until a file other than the control file is being downloaded.
class TFmWebUpdate : public QWidget {
    Q_OBJECT

public:
    // programFolder: where the updater runs from (its "setup.ini" and the client's files).
    TFmWebUpdate(const QString &programFolder, UpdaterShell *shell, QWidget *parent = nullptr);
    ~TFmWebUpdate() override;

    void StartApp();
    void RunWebUpdates();
    void RegisterControls();
    void StartMainApp();
    void WebUpdateTavroFileProgress(const QString &FileName, qint64 Pos, qint64 Size);

    // Integer percentage of pos in size, computed in 64 bits; an empty file counts as complete.
    static int filePercent(qint64 pos, qint64 size);

    std::unique_ptr<IniText> AIniFile;
    QString LocalPath;
    QString MainApp;
    QString ParamStr;

    QLabel *Image1 = nullptr;
    QLabel *LabelProcess = nullptr;
    QLabel *LabelFileName = nullptr;
    QProgressBar *W7ProgressBar1 = nullptr;
    WebUpdate WebUpdateTavro;

signals:
    // The run is over: the application should end with this code (a queued connection lets the
    // main program be started first, as the run asks).
    void runFinished(int exitCode);

private:
    void setupControls();
    QStringList registerCommand() const;

    QString m_programFolder;
    UpdaterShell *m_shell;
};

} // namespace tavro
