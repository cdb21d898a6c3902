/*
 * Runs one update pass from the window. StartApp reads setup.ini from the program folder.
 * RunWebUpdates then configures the WebUpdate member and updates from up to two URLs, and
 * RegisterControls runs the register command for each new or moved .ocx file. Finally runFinished
 * is emitted and the main program is started. Download progress comes back through OnFileProgress,
 * which fills the label and bar, reports to the shell and pumps events. The shell decides whether
 * the window appears and how processes start.
 */
#include "fmwebupdate.h"

#include "controlregistry.h"
#include "updatershell.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QProcess>
#include <QProgressBar>
#include <QScreen>

#include <algorithm>

namespace tavro {

TFmWebUpdate::TFmWebUpdate(const QString &programFolder, UpdaterShell *shell, QWidget *parent)
    : QWidget(parent)
    , m_programFolder(programFolder)
    , m_shell(shell)
{
    setupControls();
    WebUpdateTavro.Signature = QStringLiteral("TavroWebUpdate");
    WebUpdateTavro.SignatureCheck = true;
    WebUpdateTavro.ForceUpdate = true;
    WebUpdateTavro.ExtractCAB = true;
    WebUpdateTavro.UpdateUpdate = WebUpdate::wuuSilent;
    WebUpdateTavro.TempDirectory = QStringLiteral("Local");
    WebUpdateTavro.LogFileName = QStringLiteral("WUPDATE.LOG");
    WebUpdateTavro.Agent = QStringLiteral("TWebUpdate");
    WebUpdateTavro.DateFormat = QStringLiteral("yyyy-mm-dd");
    WebUpdateTavro.DateSeparator = QStringLiteral("-");
    WebUpdateTavro.TimeFormat = QStringLiteral("hh:nn");
    WebUpdateTavro.TimeSeparator = QStringLiteral(":");
    WebUpdateTavro.PostUpdateInfoEnabled = false;
    // Each progress report from the update goes through WebUpdateTavroFileProgress, which also
    // shows the window on demand.
    WebUpdateTavro.OnFileProgress = [this](const QString &file, qint64 pos, qint64 size) {
        WebUpdateTavroFileProgress(file, pos, size);
    };
}

TFmWebUpdate::~TFmWebUpdate() = default;

void TFmWebUpdate::setupControls()
{
    setWindowTitle(QStringLiteral("Tavro升级程序"));
    setFixedSize(660, 300);

    // The background picture: drawn, so the program needs no image file beside it.
    QPixmap background(size());
    // Painted into a pixmap of the fixed 660x300 size set just above, so this must come after
    // setFixedSize.
    QPainter painter(&background);
    QLinearGradient gradient(0, 0, 0, height());
    gradient.setColorAt(0, QColor(0x1f, 0x5f, 0xa8));
    gradient.setColorAt(1, QColor(0x0b, 0x2d, 0x5c));
    painter.fillRect(background.rect(), gradient);
    painter.end();
    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setGeometry(rect());
    Image1->setPixmap(background);
    Image1->setAttribute(Qt::WA_TranslucentBackground);

    QFont processFont(QStringLiteral("宋体"));
    processFont.setPixelSize(24);
    processFont.setBold(true);
    LabelProcess = new QLabel(QStringLiteral("正在升级客户端 ..."), this);
    LabelProcess->setObjectName(QStringLiteral("LabelProcess"));
    LabelProcess->setFont(processFont);
    LabelProcess->setGeometry(57, 70, 545, 40);
    // Text in the window colour, light on the dark picture.
    LabelProcess->setStyleSheet(QStringLiteral("color: palette(window); background: transparent;"));

    QFont fileFont(QStringLiteral("宋体"));
    fileFont.setPixelSize(16);
    LabelFileName = new QLabel(QStringLiteral("文件名"), this);
    LabelFileName->setObjectName(QStringLiteral("LabelFileName"));
    LabelFileName->setFont(fileFont);
    LabelFileName->setGeometry(57, 160, 545, 24);
    LabelFileName->setStyleSheet(QStringLiteral("color: palette(window); background: transparent;"));

    W7ProgressBar1 = new QProgressBar(this);
    W7ProgressBar1->setObjectName(QStringLiteral("W7ProgressBar1"));
    W7ProgressBar1->setGeometry(57, 200, 545, 22);
    W7ProgressBar1->setRange(0, 100);
    W7ProgressBar1->setValue(10);
    W7ProgressBar1->setTextVisible(false);
    W7ProgressBar1->setStyleSheet(QStringLiteral(
        "QProgressBar { background: white; border: 1px solid #8aa9d6; border-radius: 3px; }"
        "QProgressBar::chunk { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #6ec1ff, stop:1 #2a7fd4); }"));

    // Centred on the primary screen's free area; with no primary screen the window keeps its
    // default position.
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

int TFmWebUpdate::filePercent(qint64 pos, qint64 size)
{
    // A size of zero or less counts as done, which also avoids dividing by zero.
    if (size <= 0)
        return 100;
    // For example, pos 3 of size 7 gives 300/7 = 42. A pos past size clamps to 100 and a negative
    // one to 0. Doing pos*100 in 64 bits avoids the overflow that 32-bit ints would hit above
    // about 21 MB.
    return int(std::clamp<qint64>(pos * 100 / size, 0, 100));
}

void TFmWebUpdate::StartApp()
{
    // LocalPath always ends in '/', so file names are appended to it directly below.
    LocalPath = QDir(m_programFolder).absolutePath() + QLatin1Char('/');
    const QString iniPath = LocalPath + QStringLiteral("setup.ini");
    // Without the ini nothing else runs: no update, no registration, no main program, and the exit
    // code is 1.
    if (!QFileInfo::exists(iniPath)) {
        m_shell->message(UpdaterShell::Level::Error, QStringLiteral("未找到配置文件 setup.ini"));
        emit runFinished(1);
        return;
    }
    AIniFile = std::make_unique<IniText>(IniText::fromFile(iniPath));
    MainApp = AIniFile->value(QStringLiteral("MainApp"), QStringLiteral("AppName"));
    ParamStr = AIniFile->value(QStringLiteral("MainApp"), QStringLiteral("Param"));
    WebUpdateTavro.setClientFolder(LocalPath);
    RunWebUpdates();
    RegisterControls();
    // The ini is released before the main program starts; StartMainApp uses only MainApp and
    // ParamStr, which were copied out above.
    AIniFile.reset();
    emit runFinished(0);
    StartMainApp();
}

void TFmWebUpdate::RunWebUpdates()
{
    const QString section = QStringLiteral("WebUpdate");
    WebUpdateTavro.setPublicKey(AIniFile->value(section, QStringLiteral("PublicKey")));
    WebUpdateTavro.setCaFile(AIniFile->value(section, QStringLiteral("CAFile")));
    // Only a positive integer overrides a setting; a missing, zero or non-numeric value leaves the
    // WebUpdate default.
    const auto setting = [&](const QString &key, int *value) {
        bool ok = false;
        const int read = AIniFile->value(section, key).toInt(&ok);
        if (ok && read > 0)
            *value = read;
    };
    setting(QStringLiteral("LowSpeedLimit"), &WebUpdateTavro.LowSpeedLimit);
    setting(QStringLiteral("LowSpeedTime"), &WebUpdateTavro.LowSpeedTime);
    setting(QStringLiteral("Timeout"), &WebUpdateTavro.SourceTimeout);
    WebUpdateTavro.applyPending();
    // The second source is tried whatever became of the first.
    for (const QString &key : {QStringLiteral("URL"), QStringLiteral("URLCustom")}) {
        WebUpdateTavro.URL = AIniFile->value(section, key);
        // An empty key skips that source, and Connected() is checked separately for each source.
        if (!WebUpdateTavro.URL.isEmpty() && WebUpdateTavro.Connected())
            WebUpdateTavro.DoUpdate();
    }
}

QStringList TFmWebUpdate::registerCommand() const
{
    QString command = AIniFile->value(QStringLiteral("Ocx"), QStringLiteral("RegisterCommand"));
#ifdef Q_OS_WIN
    // Only Windows has a default. Elsewhere an empty setting leaves the command empty, and each
    // control is logged and skipped.
    if (command.isEmpty())
        command = QStringLiteral("regsvr32 /s");
#endif
    // Split by QProcess's quoting rules, so a program path with spaces must be quoted in the ini.
    // The first word is the program and the rest are its leading arguments.
    return QProcess::splitCommand(command);
}

void TFmWebUpdate::RegisterControls()
{
    const QString ocx = LocalPath + QStringLiteral("Ocx");
    // With no Ocx folder there is nothing to register; the folder is created for later runs.
    if (!QFileInfo(ocx).isDir()) {
        QDir().mkpath(ocx);
        return;
    }
    QStringList files;
    QDirIterator it(ocx, {QStringLiteral("*.ocx")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << it.next();
    // Sorted so that controls are registered in a fixed path order.
    files.sort();

    const QStringList command = registerCommand();
    ControlRegistry registry;
    for (const QString &file : files) {
        const QString name = QFileInfo(file).fileName();
        const QString fullPath = QDir::toNativeSeparators(QFileInfo(file).absoluteFilePath());
        // Skips a control whose file name is already recorded at this exact path, so a moved file
        // registers again. Two subfolders holding the same file name share one record, so both
        // register again on every run.
        if (registry.fullPath(name) == fullPath)
            continue;
        if (command.isEmpty()) {
            WebUpdateTavro.log(QStringLiteral("未设置控件注册命令 [Ocx] RegisterCommand，未注册 %1").arg(name));
            continue;
        }
        // The path below the client folder, so a control in a subfolder is the one registered.
        const QString relative = QDir::toNativeSeparators(QDir(LocalPath).relativeFilePath(file));
        // The arguments are the configured ones followed by the relative path, with the client
        // folder as working directory. For example, "regsvr32 /s" and Ocx/a.ocx on Windows run
        // regsvr32 /s Ocx\a.ocx.
        if (!m_shell->startHidden(command.first(), command.mid(1) << relative, LocalPath)) {
            WebUpdateTavro.log(QStringLiteral("无法启动控件注册命令 %1").arg(command.first()));
            continue; // not recorded, so the next run tries again
        }
        // Recorded only when startHidden reports success.
        registry.setFullPath(name, fullPath);
    }
}

void TFmWebUpdate::StartMainApp()
{
    if (MainApp.isEmpty())
        return;
    // A name beside the updater is meant as that file; anything else is left as written (a path,
    // or a program found on the search path).
    QString program = MainApp;
    // For example, "client.exe" present in the folder becomes its full cleaned native path. An
    // absolute path, or a name not found there, is passed on unchanged.
    if (QDir::isRelativePath(MainApp) && QFileInfo::exists(LocalPath + MainApp))
        program = QDir::toNativeSeparators(QDir::cleanPath(LocalPath + MainApp));
    // Parameters are split by the same QProcess quoting rules as the register command.
    if (!m_shell->open(program, QProcess::splitCommand(ParamStr)))
        WebUpdateTavro.log(QStringLiteral("无法启动主程序 %1").arg(program));
}

void TFmWebUpdate::WebUpdateTavroFileProgress(const QString &FileName, qint64 Pos, qint64 Size)
{
    const QFileInfo info(FileName);
    // .inf files are skipped: their progress neither shows the window nor moves the bar.
    if (info.suffix().compare(QLatin1String("inf"), Qt::CaseInsensitive) == 0)
        return;
    // Only a shell that shows a window makes it visible, on the first report that is not for an
    // .inf file.
    if (m_shell->showsWindow() && !isVisible())
        show();
    const int percent = filePercent(Pos, Size);
    LabelFileName->setText(info.fileName());
    W7ProgressBar1->setValue(percent);
    m_shell->progress(info.fileName(), percent);
    // The update runs synchronously inside StartApp, before app.exec(), so processing events here
    // is what lets the window paint and respond.
    QCoreApplication::processEvents();
}

} // namespace tavro
