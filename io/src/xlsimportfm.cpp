#include "tavro/io/xlsimportfm.h"

#include "basalt/clientutils.h"
#include "basalt/connection.h"
#include "basalt/dataset.h"
#include "basalt/dberror.h"
#include "basalt/dialogs.h"
#include "basalt/errors.h"
#include "basalt/global.h"
#include "basalt/inifile.h"
#include "basalt/shell.h"
#include "tavro/io/cellconversion.h"
#include "tavro/io/importresultfm.h"
#include "tavro/io/tabuloclient.h"
#include "tavro/office/libreoffice.h"
#include "tavro/office/rowprefetcher.h"
#include "tavro/office/sheet.h"
#include "tavro/office/sheetreader.h"
#include "tavro/office/streamingxlsxwriter.h"
#include "tavro/office/workbook.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>

namespace tavro {

namespace {

// Blue, index 12 of the spreadsheet's classic palette: how rejected rows are marked.
constexpr quint32 kRejectedFill = 0x0000FF;

void say(const QString &text)
{
    Dialogs::instance().information(text);
}

} // namespace

TXLSImportFm::TXLSImportFm(QWidget *parent) : TXLSFm(parent)
{
    setObjectName(QStringLiteral("TXLSImportFm"));
    setWindowTitle(QStringLiteral("通用导入"));
    RzLabel1 = new QLabel(QStringLiteral("文  件"), this);
    RzLabel1->setObjectName(QStringLiteral("RzLabel1"));
    EditFileName = new QLineEdit(this);
    EditFileName->setObjectName(QStringLiteral("EditFileName"));
    EditFileName->setReadOnly(true);
    QAction *browse = EditFileName->addAction(style()->standardIcon(QStyle::SP_DirOpenIcon), QLineEdit::TrailingPosition);
    connect(browse, &QAction::triggered, this, [this] { EditFileNameButtonClick(); });
    CheckBoxClear = new QCheckBox(QStringLiteral("导入前清除原数据"), this);
    CheckBoxClear->setObjectName(QStringLiteral("CheckBoxClear"));
    CheckBoxClear->hide();
    SpeedButtonImport = new QPushButton(QStringLiteral("导  入"), this);
    SpeedButtonImport->setObjectName(QStringLiteral("SpeedButtonImport"));
    BitBtnDown = new QPushButton(QStringLiteral("下载模板"), this);
    BitBtnDown->setObjectName(QStringLiteral("BitBtnDown"));
    BitBtnDown->hide();
    formLayout()->addWidget(RzLabel1, 2, 0);
    formLayout()->addWidget(EditFileName, 2, 1, 1, 2);
    formLayout()->addWidget(CheckBoxClear, 3, 1);
    formLayout()->addWidget(SpeedButtonImport, 4, 2);
    formLayout()->addWidget(BitBtnDown, 4, 1);
    connect(SpeedButtonImport, &QPushButton::clicked, this, [this] { guarded([this] { SpeedButtonImportClick(); }); });
    connect(BitBtnDown, &QPushButton::clicked, this, [this] { BitBtnDownClick(); });
    loadBanner(QStringLiteral("SmartImport.png"));
}

TXLSImportFm::~TXLSImportFm() = default;

void TXLSImportFm::LoadDefinitions()
{
    m_receiptType = QStringLiteral("导入");
    if (m_condition.contains(QLatin1String("NoClear")) || !m_DSID.isEmpty())
        CheckBoxClear->hide();
    else
        CheckBoxClear->setVisible(TClientUtils::GetOptionValue(*GetConnection(), QStringLiteral("ImportClear"))
                                  == QStringLiteral("是"));
    TXLSFm::LoadDefinitions();
}

void TXLSImportFm::setFileName(const QString &path)
{
    m_fileName = path;
    EditFileName->setText(QFileInfo(path).fileName());
}

void TXLSImportFm::EditFileNameButtonClick()
{
    const QString path = Dialogs::instance().getOpenFileName(
        windowTitle(), QString(), QStringLiteral("EXCEL文档 (*.xlsx *.xls *.XLSX *.XLS)"));
    if (!path.isEmpty())
        setFileName(path);
}

void TXLSImportFm::BitBtnDownClick()
{
    if (ComboType->currentText().isEmpty()) {
        say(QStringLiteral("请先选择导入类型！"));
        return;
    }
    const QString base = m_settings ? m_settings->ReadString(QStringLiteral("Down"), QStringLiteral("Temp"),
                                                             QStringLiteral("http://download.example.com/Template/"))
                                    : QStringLiteral("http://download.example.com/Template/");
    Shell::instance().openDocument(base + ComboType->currentText() + QStringLiteral(".xls"));
}

bool TXLSImportFm::ValidateInput()
{
    if (m_DSID.isEmpty() && ComboType->currentText().isEmpty()) {
        say(QStringLiteral("未选择类型！"));
        ComboType->setFocus();
        return false;
    }
    if (m_fileName.isEmpty()) {
        say(QStringLiteral("未选择文件！"));
        EditFileName->setFocus();
        return false;
    }
    if (FileInUse()) {
        say(QStringLiteral("导入前请先关闭该文件！"));
        return false;
    }
    if (CheckBoxClear->isChecked() && !Dialogs::instance().question(QStringLiteral("原数据清除后将不可恢复，是否确定？")))
        return false;
    return true;
}

void TXLSImportFm::SpeedButtonImportClick()
{
    if (!ValidateInput())
        return;
    setEnabled(false);
    const auto enableAgain = qScopeGuard([this] { setEnabled(true); });
    // The .xlsx is not read again after the rows: its file is free for marking and for other programs.
    const auto closeSheet = qScopeGuard([this] {
        m_rowReader.reset();
        m_sheetRows.reset();
    });
    const bool handover = !m_DSID.isEmpty();
    m_checkField.clear();
    m_progress.clear();
    if (!handover) {
        if (!findDefinition())
            return;
        m_table = definitionValue(QStringLiteral("vTable"));
        m_keyField = definitionValue(QStringLiteral("vKeyField"));
        if (!PrepareTarget())
            return;
    }
    if (!ReadHeader() || m_headerCount == 0)
        return;
    if (!handover && !definitionValue(QStringLiteral("vCheckField")).isEmpty()) {
        m_checkField = definitionValue(QStringLiteral("vCheckField"));
        if (!m_headerNames.contains(m_checkField, Qt::CaseInsensitive)) {
            say(QStringLiteral("Excel 文件错误！"));
            return;
        }
    }
    m_batchNo = isMySqlDialect() ? QString() : TClientUtils::GetReceiptNo(*GetConnection(), QStringLiteral("导入"));
    const bool imported = ImportRows();
    m_rowReader.reset();
    m_sheetRows.reset();
    if (!imported)
        return;
    if (!definitionValue(QStringLiteral("vCompleteSQL")).isEmpty()) {
        if (!handover && !RunCompletion())
            return;
        if (!FinishRun())
            return;
        BitbtnCancel->setText(QStringLiteral("退出"));
        return;
    }
    say(QStringLiteral("已导入") + QString::number(m_importedCount) + QStringLiteral("条数据！"));
    BitbtnCancel->setText(QStringLiteral("退出"));
}

QString TXLSImportFm::withPlaceholders(QString script) const
{
    script.replace(QStringLiteral("[%vUserName%]"), m_userName);
    script.replace(QStringLiteral("[%vBatchNo%]"), m_batchNo);
    script.replace(QStringLiteral("[%vType%]"), ComboType->currentText());
    return script;
}

bool TXLSImportFm::PrepareTarget()
{
    IConnection *connection = GetConnection();
    QString pre = definitionValue(QStringLiteral("vPreSQL"));
    if (!pre.isEmpty()) {
        try {
            connection->ExecSQL(pre.replace(QStringLiteral("[%vUserName%]"), m_userName));
        } catch (const std::exception &) {
            say(QStringLiteral("预处理脚本执行出错！"));
            return false;
        }
    }
    if (CheckBoxClear->isChecked()) {
        QString table = definitionValue(QStringLiteral("vTargetTable"));
        if (table.isEmpty())
            table = m_table;
        try {
            connection->ExecSQL(connection->dialect().clearTable(connection->dialect().quoteIdentifier(table)));
        } catch (const std::exception &) {
            say(QStringLiteral("清除原数据出错！"));
            return false;
        }
    }
    return true;
}

bool TXLSImportFm::ReadHeader()
{
    m_reader.reset();
    m_sheetRows.reset();
    m_rowReader.reset();
    m_prepareRow = {};
    m_nextXlsRow = 0;
    m_readFailed = false;
    m_headerNames.clear();
    m_headerCount = 0;
    bool opened = false;
    if (office::spreadsheetKind(m_fileName) == office::SpreadsheetKind::LegacyXls) {
        m_reader = std::make_unique<office::SheetReader>();
        opened = m_reader->open(m_fileName);
    } else {
        m_sheetRows = std::make_unique<office::SheetRowReader>();
        opened = m_sheetRows->open(m_fileName);
    }
    office::SheetRowReader::Row header;
    if (!opened || (!nextRow(header) && m_readFailed)) {
        say(QStringLiteral("Excel 文件错误！"));
        return false;
    }
    if (header.index != 0)
        return true;
    for (int col = 0;; ++col) {
        const QString name = header.text(col).trimmed();
        if (name.isEmpty())
            break;
        m_headerNames.append(name);
    }
    m_headerCount = int(m_headerNames.size());
    return true;
}

bool TXLSImportFm::nextRow(office::SheetRowReader::Row &row)
{
    if (m_rowReader) {
        if (m_rowReader->readRow(row))
            return true;
        m_readFailed = !m_rowReader->errorString().isEmpty();
        return false;
    }
    if (m_sheetRows) {
        if (m_sheetRows->readRow(row)) {
            if (m_prepareRow)
                m_prepareRow(row);
            return true;
        }
        m_readFailed = !m_sheetRows->errorString().isEmpty();
        return false;
    }
    while (m_reader && m_nextXlsRow < m_reader->rowCount()) {
        row.index = m_nextXlsRow++;
        row.values.clear();
        row.texts.clear();
        bool holdsValue = false;
        for (int c = 0; c < m_reader->columnCount(); ++c) {
            row.values.append(m_reader->value(row.index, c));
            row.texts.append(m_reader->text(row.index, c));
            holdsValue = holdsValue || row.values.last().isValid();
        }
        if (holdsValue) {
            if (m_prepareRow)
                m_prepareRow(row);
            return true;
        }
    }
    return false;
}

void TXLSImportFm::startConverting(const DataSet &target)
{
    // Each imported column with the type its cells convert to; the conversion runs with the reading.
    struct Column {
        int col;
        FieldType type;
    };
    std::vector<Column> columns;
    for (int col = 0; col < m_headerCount; ++col)
        if (const int f = m_fieldOfColumn[col]; f >= 0)
            columns.push_back({col, importType(target.FieldAt(f))});
    const int headerCount = m_headerCount;
    m_prepareRow = [columns, headerCount](office::SheetRowReader::Row &row) {
        if (row.texts.size() < headerCount) {
            row.texts.resize(headerCount);
            row.values.resize(headerCount);
        }
        for (int col = 0; col < headerCount; ++col)
            row.texts[col] = row.texts[col].trimmed();
        for (const Column &c : columns) {
            const QString &text = row.texts[c.col];
            row.values[c.col] = text.isEmpty() ? QVariant() : importedValue(c.type, text, row.values[c.col]);
        }
    };
    if (m_sheetRows)
        m_rowReader = std::make_unique<office::RowPrefetcher>(std::move(m_sheetRows), m_prepareRow);
}

bool TXLSImportFm::savePoint(DataSet &target, bool handover)
{
    if (!handover) {
        IConnection *connection = GetConnection();
        try {
            connection->SaveDataSet(target, m_table, m_keyField);
            m_savedCount = m_importedCount;
            target.EmptyDataSet(); // saved rows need not stay in memory
        } catch (const std::exception &) {
            // The batches before this one stay in the table; say how many so nothing passes in silence.
            Dialogs::instance().warning(QStringLiteral("保存数据出错！已保存") + QString::number(m_savedCount)
                                        + QStringLiteral("条数据。"));
            return false;
        }
    }
    m_progress.append(QStringLiteral("正在导入：") + QString::number(m_importedCount));
    repaintProgress(m_progress.last());
    return true;
}

bool TXLSImportFm::ImportRows()
{
    m_importedCount = 0;
    m_savedCount = 0;
    const bool handover = !m_DSID.isEmpty();
    IConnection *connection = GetConnection();
    DataSet *target = nullptr;
    std::unique_ptr<DataSet> owned;
    if (handover) {
        const int id = m_DSID.toInt();
        IServicesInterface *services = TTabuloClient::services();
        target = services ? services->GetRegisteredDataset(id) : TGlobal::GetInstance().GetDataset(id);
        if (!target)
            return false;
    } else {
        try {
            owned = connection->OpenQuery(connection->dialect().emptyStructureQuery(m_table));
        } catch (const std::exception &) {
            say(QStringLiteral("待导入的数据表不存在！"));
            return false;
        }
        target = owned.get();
    }

    m_fieldOfColumn.clear();
    for (const QString &header : std::as_const(m_headerNames))
        m_fieldOfColumn.append(header == m_keyField ? -1 : target->FieldIndex(header));
    const int keyIndex = handover ? -1 : target->FieldIndex(m_keyField);
    const bool zeroKey = !handover && isMySqlDialect() && keyIndex >= 0;
    struct Preset {
        int field;
        QVariant value;
    };
    QList<Preset> presets;
    if (!handover) {
        const std::pair<const char *, QVariant> columns[] = {{"vOwner", m_userName},
                                                             {"bShare", false},
                                                             {"vCreator", m_userName},
                                                             {"vBatchNo", m_batchNo}};
        for (const auto &[name, value] : columns)
            if (const int f = target->FieldIndex(QLatin1String(name)); f >= 0)
                presets.append({f, value});
    }
    const int xlsRowField = handover ? -1 : target->FieldIndex(QStringLiteral("iXLSRow"));
    startConverting(*target);

    // Rows come with one row of look-ahead: the last row holding a value closes the last batch.
    const office::SheetRowReader::Row emptyRow;
    office::SheetRowReader::Row current;
    office::SheetRowReader::Row ahead;
    bool more = nextRow(ahead);
    while (more && ahead.index < 2)
        more = nextRow(ahead);
    int rejectedInARow = 0;
    for (int row = 2; more || m_readFailed; ++row) {
        if (m_readFailed) {
            say(QStringLiteral("Excel 文件错误！"));
            return false;
        }
        const bool here = ahead.index == row;
        if (here) {
            std::swap(current, ahead);
            more = nextRow(ahead);
            if (m_readFailed)
                continue;
        }
        const bool last = !more;
        target->Append();
        if (zeroKey)
            target->FieldAt(keyIndex).SetValue(0);
        for (const Preset &p : std::as_const(presets))
            target->FieldAt(p.field).SetValue(p.value);
        if (xlsRowField >= 0)
            target->FieldAt(xlsRowField).SetValue(row);
        const bool accepted = ReadRow(*target, here ? current : emptyRow);
        if (accepted)
            target->Post();
        else
            target->Cancel();
        if (!last) {
            if (!accepted) {
                if (++rejectedInARow <= MaxRejectedInARow)
                    continue;
            } else {
                ++m_importedCount;
                rejectedInARow = 0;
            }
        } else if (accepted) {
            ++m_importedCount;
        }
        const bool tooManyRejected = rejectedInARow > MaxRejectedInARow;
        if (m_importedCount % BatchSize == 0 || last || tooManyRejected) {
            if (!savePoint(*target, handover))
                return false;
        }
        if (tooManyRejected || last)
            break;
    }
    return true;
}

bool TXLSImportFm::ReadRow(DataSet &target, const office::SheetRowReader::Row &row)
{
    for (int col = 0; col < m_headerCount; ++col) {
        const int f = m_fieldOfColumn[col];
        if (f < 0)
            continue;
        // Texts come trimmed and values converted to the field's type (or invalid when they do not convert).
        const QString &text = row.text(col);
        if (!m_checkField.isEmpty() && text.isEmpty() && m_headerNames[col] == m_checkField)
            return false;
        if (const QVariant &value = row.value(col); !text.isEmpty() && value.isValid())
            target.FieldAt(f).SetValue(value);
    }
    return true;
}

void TXLSImportFm::markRejectedRows(const QList<int> &rows)
{
    QString target = m_fileName;
    if (m_reader) {
        // A legacy workbook cannot be rewritten in its own format: the marked copy goes beside it.
        const QFileInfo info(m_fileName);
        target = info.absolutePath() + QLatin1Char('/') + info.completeBaseName() + QStringLiteral("_标记.xlsx");
        office::StreamingXlsxWriter copy;
        if (!copy.open(target))
            throw std::runtime_error(copy.errorString().toStdString());
        for (int r = 0; r < m_reader->rowCount(); ++r)
            for (int c = 0; c < m_reader->columnCount(); ++c)
                copy.writeValue(r, c, m_reader->value(r, c));
        if (!copy.close())
            throw std::runtime_error(copy.errorString().toStdString());
    }
    office::Workbook book;
    if (!book.open(target))
        throw std::runtime_error(book.errorString().toStdString());
    office::Sheet &sheet = book.sheet(0);
    for (int row : rows)
        for (int col = 0; col < m_headerCount; ++col)
            sheet.setFillColor(row + 1, col + 1, kRejectedFill);
    if (!book.save(target))
        throw std::runtime_error(book.errorString().toStdString());
    if (target != m_fileName)
        say(QStringLiteral("导入失败的行已标记在文件：") + target);
}

bool TXLSImportFm::RunCompletion()
{
    IConnection *connection = GetConnection();
    std::unique_ptr<DataSet> result;
    try {
        result = connection->OpenQuery(withPlaceholders(definitionValue(QStringLiteral("vCompleteSQL"))));
    } catch (const std::exception &) {
        say(QStringLiteral("执行完成脚本出错！"));
        return false;
    }
    if (result->FieldCount() == 1) {
        if (!result->IsEmpty())
            say(result->FieldAt(0).AsString());
        const QString finalSql = definitionValue(QStringLiteral("vFinalSQL"));
        if (!finalSql.isEmpty()) {
            try {
                connection->ExecSQL(withPlaceholders(finalSql));
            } catch (const std::exception &) {
                say(QStringLiteral("执行最终脚本出错！"));
                return false;
            }
        }
        return true;
    }
    if (const int xlsRow = result->FieldIndex(QStringLiteral("iXLSRow")); xlsRow >= 0) {
        QList<int> rows;
        for (int r = 0; r < result->RecordCount(); ++r)
            if (const QVariant v = result->Value(r, xlsRow); !v.isNull())
                rows.append(v.toInt());
        guarded([&] { markRejectedRows(rows); });
    }
    TGlobal &g = TGlobal::GetInstance();
    const int id = g.RegisterDataset(result.get());
    const auto unregister = qScopeGuard([&] { g.UnRegisterDataset(id); });
    TImportResultFm dialog(this);
    dialog.ShowFailures(id);
    Dialogs::instance().execModal(dialog);
    return true;
}

bool TXLSImportFm::FinishRun()
{
    bool ok = true;
    try {
        writeRunLog(m_importedCount);
    } catch (const std::exception &) {
        ok = false;
    }
    EditFileName->clear();
    m_fileName.clear();
    m_reader.reset();
    m_sheetRows.reset();
    m_rowReader.reset();
    CheckBoxClear->setChecked(false);
    return ok;
}

} // namespace tavro
