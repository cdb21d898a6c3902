#include "tavro/io/xlsexportfm.h"

#include "basalt/connection.h"
#include "basalt/dataset.h"
#include "basalt/dialogs.h"
#include "basalt/errors.h"
#include "basalt/forms/dataenvironment.h"
#include "basalt/global.h"
#include "tavro/frame/applink.h"
#include "tavro/io/exportworkbook.h"

#include <QComboBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

namespace tavro {

TXLSExportFm::TXLSExportFm(QWidget *parent) : TXLSFm(parent)
{
    setObjectName(QStringLiteral("TXLSExportFm"));
    setWindowTitle(QStringLiteral("通用导出"));
    LabelCount->setText(QStringLiteral("请选择类型"));
    SpeedButtonExport = new QPushButton(QStringLiteral("导  出"), this);
    SpeedButtonExport->setObjectName(QStringLiteral("SpeedButtonExport"));
    imgReading = new QLabel(this);
    imgReading->setObjectName(QStringLiteral("imgReading"));
    imgReading->setFixedSize(128, 128);
    imgReading->hide();
    formLayout()->addWidget(SpeedButtonExport, 2, 2);
    formLayout()->addWidget(imgReading, 3, 1);
    connect(SpeedButtonExport, &QPushButton::clicked, this, [this] { guarded([this] { SpeedButtonExportClick(); }); });
    loadBanner(QStringLiteral("ZivezUvuzar.png"));
}

void TXLSExportFm::LoadDefinitions()
{
    m_receiptType = QStringLiteral("导出");
    TXLSFm::LoadDefinitions();
}

void TXLSExportFm::ApplinkInit(const QString &params, bool &show)
{
    const ApplinkParams link(params);
    m_exportSQL = link.value(QStringLiteral("SQLExport"));
    m_exportSQL.replace(QStringLiteral("##"), QStringLiteral("\n"));
    if (m_exportSQL.isEmpty()) {
        TXLSFm::ApplinkInit(params, show);
        return;
    }
    const qsizetype dollar = m_exportSQL.indexOf(QLatin1Char('$'));
    if (dollar >= 0) {
        // name=value lines after the first "$" name the run for the log; they are not SQL, so the
        // statement handed to the connection ends before them.
        const QStringList lines = m_exportSQL.mid(dollar + 1).split(QLatin1Char('\n'));
        for (const QString &line : lines) {
            const qsizetype eq = line.indexOf(QLatin1Char('='));
            if (eq < 0)
                continue;
            const QString name = line.left(eq).trimmed();
            const QString value = line.mid(eq + 1).trimmed();
            if (value.isEmpty())
                continue;
            if (name.compare(QLatin1String("Table"), Qt::CaseInsensitive) == 0)
                m_table = value;
            else if (name.compare(QLatin1String("FunctionName"), Qt::CaseInsensitive) == 0)
                ComboType->setEditText(value);
        }
        m_exportSQL.truncate(dollar);
    }
    m_receiptType = QStringLiteral("导出");
    m_userName = TGlobal::GetInstance().CurrentUserName;
    show = false;
    guarded([this] { WriteWorkbook(false); });
}

void TXLSExportFm::SpeedButtonExportClick()
{
    if (ComboType->currentText().isEmpty()) {
        Dialogs::instance().information(QStringLiteral("未选择类型！"));
        ComboType->setFocus();
        return;
    }
    if (!findDefinition())
        return;
    m_table = definitionValue(QStringLiteral("vTable"));
    m_keyField = definitionValue(QStringLiteral("vKeyField"));
    m_exportSQL = QStringLiteral(" Select  * From ") + GetConnection()->dialect().quoteIdentifier(m_table);
    WriteWorkbook(true);
}

QStringList TXLSExportFm::captionsFor(const QStringList &fields)
{
    QStringList captions;
    if (m_table.isEmpty() || !Dialect::isValidIdentifier(m_table))
        return captions;
    TDataEnvironment environment(GetConnection());
    for (const QString &field : fields) {
        const QString title = environment.GetTitleCaption(m_table, field);
        captions.append(title == TDataEnvironment::NotVisible ? QString() : title);
    }
    return captions;
}

bool TXLSExportFm::FetchData(ExportWorkbook &workbook)
{
    IConnection *connection = GetConnection();
    imgReading->show();
    m_progress.clear();
    auto page = connection->NewDataSet();
    connection->OpenInto(*page, QStringLiteral(" Select count(*) as Total From ") + connection->dialect().quoteIdentifier(m_table));
    m_total = page->IsEmpty() ? 0 : int(page->FieldAt(0).AsInteger());
    page->Close();
    m_pages = m_total / PageSize + (m_total % PageSize ? 1 : 0);
    int fetched = 0;
    bool ok = true;
    // Pages go straight into the file, so a large table never sits in memory whole.
    for (int i = 1; i <= qMax(1, m_pages) && ok; ++i) {
        connection->OpenPage(*page, m_exportSQL, m_keyField, qint64(i - 1) * PageSize, PageSize);
        if (i == 1)
            workbook.setCaptions(captionsFor([&] {
                QStringList names;
                for (const Field *f : page->Fields())
                    names.append(f->FieldName());
                return names;
            }()));
        ok = workbook.addRows(*page);
        fetched += page->RecordCount();
        if (i <= m_pages) {
            m_progress.append(QStringLiteral("正在导出：") + QString::number(fetched));
            repaintProgress(m_progress.last());
        }
    }
    imgReading->hide();
    return ok;
}

void TXLSExportFm::WriteWorkbook(bool byDefinition)
{
    const QString fileName = Dialogs::instance().getSaveFileName(windowTitle(), QString(),
                                                                  QStringLiteral("EXCEL文档 (*.xlsx *.XLSX)"));
    if (fileName.isEmpty())
        return;
    ExportWorkbook workbook;
    if (!workbook.open(fileName))
        throw std::runtime_error(workbook.errorString().toStdString());
    bool ok = false;
    if (byDefinition) {
        ok = FetchData(workbook);
    } else {
        repaintProgress(QStringLiteral("正在保存文件，请稍候"));
        auto rows = GetConnection()->OpenQuery(m_exportSQL);
        QStringList names;
        for (const Field *f : rows->Fields())
            names.append(f->FieldName());
        workbook.setCaptions(captionsFor(names));
        ok = workbook.addRows(*rows);
    }
    repaintProgress(QStringLiteral("正在保存文件，请稍候"));
    const int count = workbook.finish();
    if (!ok || count < 0)
        throw std::runtime_error(workbook.errorString().toStdString());
    repaintProgress(QStringLiteral("导出成功！"));
    m_userName = TGlobal::GetInstance().CurrentUserName;
    writeRunLog(count);
}

} // namespace tavro
