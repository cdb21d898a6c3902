/*
 * Export form that picks an export definition by type, or takes an SQL statement from an applink
 * parameter, then asks for a target file and runs ExportJob on the form's connection. The button
 * path builds a select of the definition's whole table. The applink path runs its own statement
 * without showing the form, and takes the table and type name from notes that follow the
 * statement. Both paths end in WriteWorkbook(), which proposes a file name, sets up field captions
 * from a data environment, runs the job under beginRun() and reports the job's messages.
 */
#include "tavro/io/xlsexportfm.h"

#include "basalt/connection.h"
#include "basalt/dialogs.h"
#include "basalt/errors.h"
#include "basalt/guardedconnect.h"
#include "basalt/style.h"
#include "basalt/forms/dataenvironment.h"
#include "tavro/io/tabuloclient.h"
#include "tavro/frame/applink.h"
#include "tavro/io/exportjob.h"
#include "basalt/statementnotes.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>

#include <memory>

namespace tavro {

// Adds the export button at row 2, column 2 of the base grid and a hidden 128 by 128 reading
// indicator below it.
TXLSExportFm::TXLSExportFm(QWidget *parent) : TXLSFm(parent)
{
    setObjectName(QStringLiteral("TXLSExportFm"));
    setWindowTitle(QStringLiteral("通用导出"));
    LabelCount->setText(QStringLiteral("请选择类型"));
    SpeedButtonExport = new QPushButton(QStringLiteral("导  出"), this);
    SpeedButtonExport->setObjectName(QStringLiteral("SpeedButtonExport"));
    SpeedButtonExport->setIcon(Style::icon(QStringLiteral("export")));
    imgReading = new QLabel(this);
    imgReading->setObjectName(QStringLiteral("imgReading"));
    imgReading->setFixedSize(128, 128);
    imgReading->hide();
    formLayout()->addWidget(SpeedButtonExport, 2, 2);
    formLayout()->addWidget(imgReading, 3, 1);
    connectGuarded(SpeedButtonExport, &QPushButton::clicked, this, &TXLSExportFm::SpeedButtonExportClick);
    // The banner appears only if this picture loads; otherwise the base keeps it hidden.
    loadBanner(QStringLiteral("ZivezUvuzar.png"));
}

void TXLSExportFm::LoadDefinitions()
{
    // Definitions are filtered by receipt type, so the export type must be set before the base
    // loads the list.
    m_receiptType = QStringLiteral("导出");
    TXLSFm::LoadDefinitions();
}

void TXLSExportFm::ApplinkInit(const QString &params, bool &show)
{
    const ApplinkParams link(params);
    m_exportSQL = link.value(QStringLiteral("SQLExport"));
    // A parameter cannot carry line breaks, so "##" stands for one; for example "select a##from t"
    // becomes two lines.
    m_exportSQL.replace(QStringLiteral("##"), QStringLiteral("\n"));
    // Without SQLExport the form takes the base applink handling and shows as usual.
    if (m_exportSQL.isEmpty()) {
        TXLSFm::ApplinkInit(params, show);
        return;
    }
    // The notes after the statement name the run for the log.
    const StatementNotes notes = splitStatementNotes(m_exportSQL);
    // A note only overrides what it names: an empty or missing note keeps the current table or
    // type text.
    if (const QString table = notes.value(QStringLiteral("Table")); !table.isEmpty())
        m_table = table;
    if (const QString name = notes.value(QStringLiteral("FunctionName")); !name.isEmpty())
        ComboType->setEditText(name);
    m_exportSQL = notes.statement;
    m_receiptType = QStringLiteral("导出");
    m_userName = TTabuloClient::CurrentUserName();
    // The form stays hidden and the export starts at once; request.keyField stays empty on this
    // path.
    show = false;
    ExportRequest request;
    request.sql = m_exportSQL;
    guarded([&] { WriteWorkbook(request); });
}

void TXLSExportFm::SpeedButtonExportClick()
{
    if (ComboType->currentText().isEmpty()) {
        Dialogs::instance().information(QStringLiteral("未选择类型！"));
        ComboType->setFocus();
        return;
    }
    // findDefinition() also moves the definitions to the chosen row, which the definitionValue()
    // calls below read.
    if (!findDefinition())
        return;
    m_table = definitionValue(QStringLiteral("vTable"));
    m_keyField = definitionValue(QStringLiteral("vKeyField"));
    // Quoting checks the table's name before the file is asked for.
    m_exportSQL = QStringLiteral(" Select  * From ") + GetConnection()->dialect().quoteIdentifier(m_table);
    // request.sql is left empty on this path, which makes WriteWorkbook() show the reading
    // indicator.
    ExportRequest request;
    request.keyField = m_keyField;
    WriteWorkbook(request);
}

void TXLSExportFm::stage(const QString &text)
{
    // Rows are fetched until the file is being saved.
    imgReading->hide();
    TXLSFm::stage(text);
}

void TXLSExportFm::WriteWorkbook(ExportRequest &request)
{
    // The dialog proposes a name after what is exported; the chosen name decides the format.
    QString proposed = ComboType->currentText().isEmpty() ? m_table : ComboType->currentText();
    if (proposed.isEmpty())
        proposed = QStringLiteral("导出");
    proposed.replace(QRegularExpression(QStringLiteral("[\\\\/:*?\"<>|]")), QStringLiteral("_"));
    request.fileName = ExportJob::targetFileName(Dialogs::instance().getSaveFileName(
        windowTitle(), QDir(QDir::homePath()).filePath(proposed + QStringLiteral(".xlsx")),
        QStringLiteral("EXCEL文档 (*.xlsx *.XLSX);;Excel 97-2003 文档 (*.xls *.XLS)")));
    // An empty name means the dialog was cancelled, and nothing is exported.
    if (request.fileName.isEmpty())
        return;
    IConnection *connection = GetConnection();
    request.table = m_table;
    request.typeName = ComboType->currentText();
    request.userName = TTabuloClient::CurrentUserName();
    m_userName = request.userName;
    // The environment is shared into the caption callback, so it lives as long as any copy of the
    // request may call it.
    auto environment = std::make_shared<TDataEnvironment>(connection);
    request.caption = [environment](const QString &table, const QString &field) {
        return environment->CaptionText(table, field);
    };
    m_progress.clear();
    if (request.sql.isEmpty())
        imgReading->show();
    // Guards are destroyed in reverse order: the run handle restores the controls first, then this
    // hides the indicator, on return or on a throw.
    const auto hideReading = qScopeGuard([this] { imgReading->hide(); });
    const auto running = beginRun();
    const ExportResult result = ExportJob::run(*connection, request, *this);
    showMessages(result.messages);
    // A failure that gave no messages after Cancel was pressed is reported as a cancellation, not
    // left silent.
    if (!result.ok && result.messages.isEmpty() && cancelRequested())
        Dialogs::instance().information(QStringLiteral("导出已取消，文件未写入。"));
}

} // namespace tavro
