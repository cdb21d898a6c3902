/*
 * Converts office files by running LibreOffice headless as a child process, reporting the outcome
 * in a ConversionResult whose error text is meant for users. spreadsheetKind() sniffs a file's
 * leading bytes and libreOfficeProgram() locates the executable on the search path.
 * convertWithLibreOffice() builds the command line, waits for the process within a time limit and
 * checks that the expected output file appeared. convertXlsToXlsx() wraps it for .xls to .xlsx,
 * with its own message when LibreOffice is absent.
 */
#include "tavro/office/libreoffice.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>

namespace tavro::office {

SpreadsheetKind spreadsheetKind(const QString &path)
{
    QFile f(path);
    // An unreadable file counts as Unknown rather than an error; a file shorter than 8 bytes
    // cannot match the second signature.
    if (!f.open(QIODevice::ReadOnly))
        return SpreadsheetKind::Unknown;
    const QByteArray head = f.read(8);
    if (head.startsWith("PK\x03\x04"))
        return SpreadsheetKind::Xlsx;
    // These are the same eight bytes CompoundFile::open() requires.
    if (head == QByteArray::fromHex("D0CF11E0A1B11AE1"))
        return SpreadsheetKind::LegacyXls;
    return SpreadsheetKind::Unknown;
}

QString libreOfficeProgram()
{
    // soffice is preferred when both names are on the search path; an empty result means neither
    // was found.
    for (const char *name : {"soffice", "libreoffice"}) {
        const QString found = QStandardPaths::findExecutable(QString::fromLatin1(name));
        if (!found.isEmpty())
            return found;
    }
    return {};
}

ConversionResult convertWithLibreOffice(const QString &path, const QString &target, const QString &outDir,
                                        int timeoutMs, const QString &inputFilter)
{
    ConversionResult result;
    const QString program = libreOfficeProgram();
    if (program.isEmpty()) {
        result.error = QStringLiteral("未安装 LibreOffice（找不到 soffice/libreoffice 程序），无法转换文件：%1").arg(path);
        return result;
    }
    const QFileInfo input(path);
    if (!input.isFile()) {
        result.error = QStringLiteral("文件不存在：%1").arg(path);
        return result;
    }
    // Output goes next to the input unless outDir is given; a relative outDir is made absolute
    // against the current directory.
    const QString dir = outDir.isEmpty() ? input.absolutePath() : QFileInfo(outDir).absoluteFilePath();
    // Each call gets its own profile so that parallel runs do not wait on one another's lock.
    QTemporaryDir profile;
    // The profile folder is deleted when `profile` leaves scope, which is after the process has
    // finished or been killed.
    if (!profile.isValid()) {
        result.error = QStringLiteral("无法创建临时文件夹");
        return result;
    }
    // Only the part before ':' names the file extension: "xlsx" gives xlsx, and a target written
    // as "csv:<filter>" gives csv.
    const QString extension = target.section(QLatin1Char(':'), 0, 0);
    // The expected output is the input's complete base name plus the extension, in dir; inner dots
    // stay, so a.b.xls gives a.b.xlsx.
    result.outputPath = QDir(dir).filePath(input.completeBaseName() + QLatin1Char('.') + extension);
    // Converting x.xlsx to xlsx in its own folder would name the input itself. That is refused
    // before anything is deleted.
    if (QFileInfo(result.outputPath).absoluteFilePath() == input.absoluteFilePath()) {
        result.error = QStringLiteral("转换结果会覆盖原文件：%1").arg(path);
        return result;
    }
    // A stale file from an earlier run is removed, so the existence check after the run shows this
    // conversion produced it.
    QFile::remove(result.outputPath);

    QProcess process;
    // Merged channels let readAll() below return stdout and stderr together for the failure
    // message.
    process.setProcessChannelMode(QProcess::MergedChannels);
    // The input goes as an absolute path so that a name starting with "-" cannot read as an option.
    QStringList args{QStringLiteral("-env:UserInstallation=") + QUrl::fromLocalFile(profile.path()).toString(),
                     QStringLiteral("--headless"), QStringLiteral("--norestore")};
    if (!inputFilter.isEmpty())
        args << QStringLiteral("--infilter=") + inputFilter;
    args << QStringLiteral("--convert-to") << target << QStringLiteral("--outdir") << dir << input.absoluteFilePath();
    process.start(program, args);
    if (!process.waitForStarted()) {
        result.error = QStringLiteral("无法启动 LibreOffice：%1").arg(process.errorString());
        return result;
    }
    // On timeout the process is killed and waited for again, so it does not outlive this call's
    // QProcess.
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished();
        result.error = QStringLiteral("LibreOffice 转换超时：%1").arg(path);
        return result;
    }
    // All three are required: a normal exit, exit code 0, and the predicted output file on disk.
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0 || !QFileInfo::exists(result.outputPath)) {
        result.error = QStringLiteral("LibreOffice 转换失败：%1（%2）")
                           .arg(path, QString::fromLocal8Bit(process.readAll()).trimmed());
        return result;
    }
    result.ok = true;
    return result;
}

ConversionResult convertXlsToXlsx(const QString &path, const QString &outDir)
{
    // Checked here too so the message names the .xls case; convertWithLibreOffice() repeats the
    // lookup.
    if (libreOfficeProgram().isEmpty()) {
        ConversionResult result;
        result.error = QStringLiteral("旧版 Excel 模板（.xls）需要 LibreOffice 才能转换为 .xlsx，但本机未安装 LibreOffice：%1")
                           .arg(path);
        return result;
    }
    return convertWithLibreOffice(path, QStringLiteral("xlsx"), outDir);
}

} // namespace tavro::office
