/*
 * Turns a word-processing template stored in the database into a filled document that the shell
 * then opens. downloadTemplate must run first, because it sets the template name and the local
 * file that every other method uses. fill asks wordDocument for an openable .docx, which is either
 * the template itself or a converted copy cached under the template's content hash. It then fills
 * the data set's non-blob fields and any requested pictures, and saves to a new name reserved by
 * newResultFile. When no document can be opened it returns an empty path after a warning; fill or
 * save errors are thrown as ReportError.
 */
#include "tavro/report/wordreportjob.h"

#include "tavro/office/libreoffice.h"
#include "tavro/office/wordtemplate.h"
#include "tavro/report/localfolder.h"
#include "tavro/report/reporterror.h"

#include "basalt/connection.h"
#include "basalt/dataset.h"
#include "basalt/messages.h"
#include "basalt/shell.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace tavro {

namespace {

// Warning shown by fill whenever wordDocument yields no path or the document fails to open.
const QString kNoWord = QStringLiteral("创建word对象失败，请检查您安装的Office版本！");

// Returns the first 12 hex digits of the file's SHA-1 digest, or an empty array when the file
// cannot be opened or read. Callers treat the empty array as failure.
QByteArray fileHash(const QString &path)
{
    QFile file(path);
    QCryptographicHash hash(QCryptographicHash::Sha1);
    if (!file.open(QIODevice::ReadOnly) || !hash.addData(&file))
        return {};
    return hash.result().toHex().left(12);
}

} // namespace

WordReportJob::WordReportJob(IConnection &connection, const QString &clientFolder)
    : m_connection(connection), m_clientFolder(clientFolder)
{
}

// The name is the receipt type followed by the word number, so "客户单" and "1" give "客户单1", which
// names both the .doc file and the database row. The file is written even when the row has no
// template. The empty write truncates an older copy, so a stale template is never filled. Returns
// false after an information message when no template is set, and throws when the file cannot be
// written.
bool WordReportJob::downloadTemplate(const QString &receiptType, const QString &wordNo)
{
    m_name = receiptType + wordNo;
    // The name becomes part of a path, so anything that is not a plain file name is refused before
    // any file is touched.
    if (!isPlainFileName(m_name))
        throw ReportError(QStringLiteral("单据类型不能用作文件名: %1").arg(m_name));
    const QString folder = localFolder(m_clientFolder);
    // The result of mkpath is not checked; a missing folder shows up as the open failure below.
    QDir().mkpath(folder);
    m_localFile = QDir(folder).filePath(m_name + QStringLiteral(".doc"));

    const std::unique_ptr<DataSet> row =
        m_connection.OpenQuery(QStringLiteral("select imgFormats from sys_ExcelReports where vReportName = :name"),
                               {{QStringLiteral("name"), m_name}});
    // No matching row and an empty blob both end in an empty file and a false return.
    const QByteArray bytes = row->IsEmpty() ? QByteArray() : row->FieldByName(QStringLiteral("imgFormats")).AsBytes();
    QFile file(m_localFile);
    // A short write counts as a failure just like a failed open.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        throw ReportError(QStringLiteral("无法写入文件：%1（%2）").arg(m_localFile, file.errorString()));
    file.close();
    if (bytes.isEmpty()) {
        Messages::instance().information(QStringLiteral("未设置《%1》模板！").arg(m_name));
        return false;
    }
    return true;
}

QString WordReportJob::wordDocument() const
{
    switch (office::wordFileKind(m_localFile)) {
    case office::WordFileKind::Docx:
        return m_localFile;
    case office::WordFileKind::Unknown:
        return {};
    case office::WordFileKind::LegacyDoc:
        break;
    }
    // The template is written anew for every run; its content names the converted copy, so the
    // office suite runs once per template version.
    const QByteArray hash = fileHash(m_localFile);
    if (hash.isEmpty())
        return {};
    // Example: template "客户单1" with a hash of 12 hex digits gives "客户单1.<hash>.docx" in the local
    // folder.
    const QString cached = QDir(localFolder(m_clientFolder)).filePath(m_name + QLatin1Char('.') +
                                                                      QString::fromLatin1(hash) + QStringLiteral(".docx"));
    // The cached copy is reused only when it really reads as .docx, so a damaged earlier copy is
    // converted again.
    if (office::wordFileKind(cached) == office::WordFileKind::Docx)
        return cached;
    // The temporary folder and its contents are removed on return, so the converted file must be
    // moved or copied out first.
    QTemporaryDir out;
    const office::ConversionResult converted =
        out.isValid() ? office::convertWithLibreOffice(m_localFile, QStringLiteral("docx"), out.path(), 180000,
                                                       QStringLiteral("MS Word 97"))
                      : office::ConversionResult{};
    if (!converted.ok)
        return {};
    // QFile::rename and QFile::copy both fail when the target already exists, so the old copy is
    // removed first.
    QFile::remove(cached);
    // Rename can fail across file systems, for example when the temporary folder is on another
    // volume, so a copy is the fallback. If both fail, the result is empty.
    return QFile::rename(converted.outputPath, cached) || QFile::copy(converted.outputPath, cached) ? cached : QString();
}

// Example: number 7 and "C:\pics\a:b.png" keep only "a:b.png" after the last slash or backslash.
// The colon is then replaced, which gives "7_a_b.png".
QString WordReportJob::attachmentPath(const WordAttachment &attachment) const
{
    // The document module keeps "<number>_<file name>" in the cache, the name without folders, with
    // what cannot stand in a file name replaced and blanks at its end dropped: blanks after the
    // number stay, as they do there.
    QString name = QStringLiteral("%1_%2").arg(attachment.no).arg(
        attachment.fileName.section(QRegularExpression(QStringLiteral("[/\\\\]")), -1));
    // Colons and control characters below 0x20 become underscores.
    for (QChar &c : name)
        if (c == QLatin1Char(':') || c.unicode() < 0x20)
            c = QLatin1Char('_');
    return QDir(localFolder(m_clientFolder)).filePath(name.trimmed());
}

// Returns the first attachment of the given kind whose name ends, ignoring case, in one of the
// picture extensions. Other files of that kind are skipped, and nullptr means there is none. The
// pointer points into the list, so it holds only while that list lives unchanged.
const WordAttachment *WordReportJob::pictureOfKind(const QList<WordAttachment> &attachments, const QString &kind)
{
    static const char *const extensions[] = {".jpg", ".png", ".bmp", ".gif", ".tiff", ".jpeg"};
    for (const WordAttachment &a : attachments) {
        if (a.kind != kind)
            continue;
        for (const char *extension : extensions)
            if (a.fileName.endsWith(QLatin1String(extension), Qt::CaseInsensitive))
                return &a;
    }
    return nullptr;
}

// Tries "<name>_<stamp>.docx", then "<name>_<stamp>_2.docx", "_3" and so on. Opening with NewOnly
// creates the file only if it is absent, so the name is reserved by that empty file until save
// writes over it.
QString WordReportJob::newResultFile() const
{
    // Never the template and never a document the user may still have open: a name of its own.
    const QDir folder(localFolder(m_clientFolder));
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd_HHmmss"));
    for (int n = 1;; ++n) {
        const QString candidate = folder.filePath(QStringLiteral("%1_%2%3.docx")
                                                      .arg(m_name, stamp, n == 1 ? QString() : QStringLiteral("_%1").arg(n)));
        QFile reserve(candidate);
        if (reserve.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            return candidate;
        // A failed open when the file still does not exist is not a name clash, so the loop stops
        // with an error instead of trying further numbers.
        if (!reserve.exists())
            throw ReportError(QStringLiteral("无法写入文件：%1（%2）").arg(candidate, reserve.errorString()));
    }
}

// Returns the saved document's path, or an empty text after the kNoWord warning. Fill and save
// errors are thrown, and a failed save removes the reserved file.
QString WordReportJob::fill(const DataSet &data, const QList<WordAttachment> &attachments, const Downloader &download)
{
    office::WordTemplate document;
    QString error;
    const QString source = wordDocument();
    if (source.isEmpty() || !document.open(source, &error)) {
        Messages::instance().warning(kNoWord);
        return {};
    }
    office::WordFields fields;
    // Blob fields are left out; every other field is filled as its text.
    for (const Field *field : data.Fields())
        if (field->DataType() != FieldType::Blob)
            fields.set(field->FieldName(), field->AsString());
    // Called only for the picture kinds the template asks for. The downloader is given the
    // attachment's number before its cached path is handed back, and std::nullopt means no picture
    // of that kind exists.
    const auto pictures = [&](const QString &kind) -> std::optional<QString> {
        const WordAttachment *picture = pictureOfKind(attachments, kind);
        if (!picture)
            return std::nullopt;
        download(picture->no);
        return attachmentPath(*picture);
    };
    if (!document.fill(fields, pictures, &error))
        throw ReportError(error);
    const QString result = newResultFile();
    if (!document.save(result, &error)) {
        QFile::remove(result);
        throw ReportError(error);
    }
    // Opened only after a successful save, so the shell never receives the reserved empty file.
    Shell::instance().openDocument(result);
    return result;
}

} // namespace tavro
