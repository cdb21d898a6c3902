/*
 * Runs one print-template session for a named report against a database connection. readParams
 * takes the link's parameters, and checkTemplate checks the sys_FrReports row, inserting one if
 * there is none. load copies either the stored blob or the local Blank.fr3 into a local .fr3 file,
 * parses it, and opens the master and detail data sets for the document id. storeBack later
 * uploads that same local file. It depends on LocalFile having been set by load, and
 * TemplateMissing decides in load which source is used.
 */
#include "tavro/report/printformjob.h"

#include "tavro/report/reporterror.h"

#include "basalt/connection.h"
#include "basalt/dataset.h"
#include "basalt/dialect.h"
#include "tavro/frame/applink.h"

#include "tavro/report/localfolder.h"

#include <QDir>
#include <QFile>

namespace tavro {

namespace {

const QString kTable = QStringLiteral("sys_FrReports");
// Shared filter for every row access; :name is always bound to name().
const QString kByName = QStringLiteral("vReportName = :name");

} // namespace

PrintFormJob::PrintFormJob(IConnection &connection)
    : m_connection(connection)
{
}

PrintFormJob::~PrintFormJob() = default;

void PrintFormJob::readParams(const ApplinkParams &params)
{
    // An empty parameter leaves the field as it was, so earlier values survive. Action is the
    // exception and is always overwritten, even with empty text.
    auto take = [&](const char *name, QString &field) {
        const QString value = params.value(QString::fromLatin1(name));
        if (!value.isEmpty())
            field = value;
    };
    take("FReceiptType", ReceiptType);
    take("FrNo", FrNo);
    Action = params.value(QStringLiteral("Action"));
    take("FTBMain", MainTable);
    take("FTBDetail", DetailTable);
    take("KeyField", KeyField);
    take("FieldDRNo", DetailKeyField);
    take("ID", DocId);
}

void PrintFormJob::checkTemplate()
{
    const QVariantMap byName{{QStringLiteral("name"), name()}};
    // Fetches only the blob's length, through the dialect, so checking does not load the template
    // itself.
    const auto row = m_connection.OpenQuery(QStringLiteral("select iNo, %1 as FrLen from sys_FrReports where %2")
                                                .arg(m_connection.dialect().blobLength(QStringLiteral("imgFormats")), kByName),
                                            byName);
    // With no row, one is inserted with only a name and a type and the method returns.
    // TemplateMissing keeps its value, so load then falls back to the blank template.
    if (row->IsEmpty()) {
        m_connection.ExecSQL(QStringLiteral("insert into sys_FrReports (vReportName, vLoadType) values (:name, :type)"),
                             {{QStringLiteral("name"), name()}, {QStringLiteral("type"), ReceiptType}});
        return;
    }
    const QVariant length = row->FieldByName(QStringLiteral("FrLen")).Value();
    // A NULL or zero-length blob also leaves TemplateMissing unchanged. This method only ever
    // clears it.
    if (!length.isNull() && length.toLongLong() != 0)
        TemplateMissing = false;
}

QString PrintFormJob::formFolder(const QString &clientFolder)
{
    // The folder is created whenever a path is asked for, so callers can write into it straight
    // away.
    const QString folder = QDir(clientFolder).filePath(QStringLiteral("ZHIni"));
    QDir().mkpath(folder);
    return folder;
}

bool PrintFormJob::installBlank(const QString &clientFolder)
{
    const QString path = QDir(formFolder(clientFolder)).filePath(QStringLiteral("Blank.fr3"));
    // An existing Blank.fr3 is never overwritten, so local edits to it are kept.
    if (QFile::exists(path))
        return true;
    return printform::writePrintFormFile(path, printform::PrintForm::blank(), nullptr);
}

printform::PrintForm PrintFormJob::load(const QString &clientFolder)
{
    // The name becomes part of a file path, so it is checked before any path is built.
    if (!isPlainFileName(name()))
        throw ReportError(QStringLiteral("打印模板名称不能用作文件名：%1").arg(name()));
    const QDir folder(formFolder(clientFolder));
    LocalFile = folder.filePath(name() + QStringLiteral(".fr3"));
    QByteArray content;
    if (TemplateMissing) {
        QFile blank(folder.filePath(QStringLiteral("Blank.fr3")));
        if (!blank.open(QIODevice::ReadOnly))
            throw ReportError(QStringLiteral("找不到空白打印模板“%1”：%2").arg(QDir::toNativeSeparators(blank.fileName()), blank.errorString()));
        content = blank.readAll();
    } else {
        content = m_connection.LoadBlob(kTable, QStringLiteral("imgFormats"), kByName, {{QStringLiteral("name"), name()}});
    }
    // The raw bytes are saved before parsing, so the file is on disk even when parsing fails and
    // the error can show its path. storeBack later uploads this file.
    QFile local(LocalFile);
    if (!local.open(QIODevice::WriteOnly | QIODevice::Truncate) || local.write(content) != content.size())
        throw ReportError(QStringLiteral("无法写入打印模板文件“%1”：%2").arg(QDir::toNativeSeparators(LocalFile), local.errorString()));
    local.close();

    printform::PrintForm form;
    QString error;
    if (!printform::readPrintForm(content, form, &error))
        throw ReportError(QStringLiteral("%1\n%2").arg(error, QDir::toNativeSeparators(LocalFile)));
    // Each data set is opened only when its table was given in the parameters.
    if (!MainTable.isEmpty())
        openData(m_master, MainTable, KeyField);
    if (!DetailTable.isEmpty())
        openData(m_detail, DetailTable, DetailKeyField);
    return form;
}

void PrintFormJob::openData(std::unique_ptr<DataSet> &set, const QString &table, const QString &keyField)
{
    // Table and column come from the link: checked and quoted, never pasted in.
    const Dialect &dialect = m_connection.dialect();
    // Table and key field are passed through quoteIdentifier, and the document id is bound as :id
    // rather than inserted into the text.
    const QString sql = QStringLiteral("select * from %1 where %2 = :id").arg(dialect.quoteIdentifier(table), dialect.quoteIdentifier(keyField));
    // The data set is created on first use and reused afterwards; Close comes before the new query
    // is opened into it.
    if (!set)
        set = m_connection.NewDataSet();
    set->Close();
    m_connection.OpenInto(*set, sql, {{QStringLiteral("id"), DocId}});
}

void PrintFormJob::storeBack()
{
    // Uploads whatever is in LocalFile now, so load must have run first to set the path.
    QFile local(LocalFile);
    if (!local.open(QIODevice::ReadOnly))
        throw ReportError(QStringLiteral("无法打开打印模板文件“%1”：%2").arg(QDir::toNativeSeparators(LocalFile), local.errorString()));
    m_connection.SaveBlob(kTable, QStringLiteral("imgFormats"), kByName, local.readAll(), {{QStringLiteral("name"), name()}});
}

} // namespace tavro
