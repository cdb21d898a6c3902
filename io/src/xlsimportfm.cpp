/*
 * Provides the import form: the user picks a workbook and an import type, and the form imports it
 * either into a dataset handed over by number (m_DSID) or into the table named by the chosen
 * definition. The import button runs ValidateInput first, then builds an ImportRequest from the
 * form's state and hands it to ImportJob::run. The job's result sets m_importedCount and m_batchNo
 * and decides what is shown afterwards. m_fileName holds the full path, while EditFileName shows
 * only its file name.
 */
#include "tavro/io/xlsimportfm.h"

#include "basalt/clientutils.h"
#include "basalt/connection.h"
#include "basalt/dataset.h"
#include "basalt/dialogs.h"
#include "basalt/errors.h"
#include "basalt/guardedconnect.h"
#include "tavro/io/tabuloclient.h"
#include "basalt/inifile.h"
#include "basalt/shell.h"
#include "basalt/style.h"
#include "tavro/io/importjob.h"
#include "tavro/io/importresultfm.h"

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
    // The edit is read-only, so this trailing action and setFileName are the only ways to choose a
    // file.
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
    SpeedButtonImport->setIcon(Style::icon(QStringLiteral("import")));
    BitBtnDown->setIcon(Style::icon(QStringLiteral("download")));
    // Told before a run, so that a sheet laid out for the eye is not the first thing tried.
    LabelLayout = new QLabel(ImportJob::layoutText(), this);
    LabelLayout->setObjectName(QStringLiteral("LabelLayout"));
    LabelLayout->setWordWrap(true);
    formLayout()->addWidget(LabelLayout, 5, 0, 1, 3);
    formLayout()->addWidget(RzLabel1, 2, 0);
    formLayout()->addWidget(EditFileName, 2, 1, 1, 2);
    formLayout()->addWidget(CheckBoxClear, 3, 1);
    formLayout()->addWidget(SpeedButtonImport, 4, 2);
    formLayout()->addWidget(BitBtnDown, 4, 1);
    connectGuarded(SpeedButtonImport, &QPushButton::clicked, this, &TXLSImportFm::SpeedButtonImportClick);
    connect(BitBtnDown, &QPushButton::clicked, this, [this] { BitBtnDownClick(); });
    loadBanner(QStringLiteral("SmartImport.png"));
}

TXLSImportFm::~TXLSImportFm() = default;

void TXLSImportFm::LoadDefinitions()
{
    m_receiptType = QStringLiteral("导入");
    // The clear box stays hidden for a hand-over or a NoClear condition; otherwise the ImportClear
    // option decides whether it is shown.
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
    // For example, "/data/in/staff.xlsx" is shown as "staff.xlsx", and the import reads the full
    // path.
    EditFileName->setText(QFileInfo(path).fileName());
}

void TXLSImportFm::EditFileNameButtonClick()
{
    const QString path = Dialogs::instance().getOpenFileName(
        windowTitle(), QString(), QStringLiteral("EXCEL文档 (*.xlsx *.xls *.XLSX *.XLS)"));
    // A cancelled picker returns an empty path, which keeps the file chosen before.
    if (!path.isEmpty())
        setFileName(path);
}

void TXLSImportFm::BitBtnDownClick()
{
    // The template's file name is built from the type text (base + type + ".xls"), so there is
    // nothing to open without a type.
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
    // The type is required only without a hand-over. The checks run in order, and the first
    // failure shows its message and stops.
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
    // Declining the confirmation stops the run before anything is cleared.
    if (CheckBoxClear->isChecked() && !Dialogs::instance().question(QStringLiteral("原数据清除后将不可恢复，是否确定？")))
        return false;
    return true;
}

DataSet *TXLSImportFm::handedOverDataSet() const
{
    // A DSID that is not a number gives 0.
    const int id = m_DSID.toInt();
    return TTabuloClient::registeredDataset(id);
}

void TXLSImportFm::SpeedButtonImportClick()
{
    if (!ValidateInput())
        return;
    // The result of beginRun lives until the method returns, including every early return below.
    const auto running = beginRun();
    m_progress.clear();
    ImportRequest request;
    request.handOver = !m_DSID.isEmpty();
    if (request.handOver) {
        request.target = handedOverDataSet();
        // An unknown dataset number ends the run with an error before any file is read.
        if (!request.target) {
            showError(QStringLiteral("没有编号为 %1 的数据集").arg(m_DSID));
            return;
        }
    } else {
        // The definition must be found before vTable and vKeyField can be read; these are only
        // needed when importing into a table.
        if (!findDefinition())
            return;
        m_table = definitionValue(QStringLiteral("vTable"));
        m_keyField = definitionValue(QStringLiteral("vKeyField"));
    }
    if (m_definitions)
        request.definition = ImportDefinition::current(*m_definitions);
    request.typeName = ComboType->currentText();
    request.fileName = m_fileName;
    request.clearFirst = CheckBoxClear->isChecked();
    request.userName = m_userName;

    const ImportResult result = ImportJob::run(*GetConnection(), request, *this);
    m_importedCount = result.imported;
    m_batchNo = result.batchNo;
    showMessages(result.messages);
    using Outcome = ImportResult::Outcome;
    // Stopped leaves the form unchanged. Imported reports the count but keeps the chosen file.
    // Completed runs show failures and clear the file. CompletedUnlogged also returns early, so
    // the cancel button keeps its text.
    switch (result.outcome) {
    case Outcome::Stopped:
        return;
    case Outcome::Imported:
        say(QStringLiteral("已导入") + QString::number(m_importedCount) + QStringLiteral("条数据！"));
        break;
    case Outcome::Completed:
    case Outcome::CompletedUnlogged:
        if (result.failures)
            showFailures(*result.failures);
        FinishRun();
        if (result.outcome == Outcome::CompletedUnlogged)
            return;
        break;
    }
    BitbtnCancel->setText(QStringLiteral("退出"));
}

void TXLSImportFm::showFailures(DataSet &rows)
{
    // The failure rows are registered so the dialog can find them by number. The scope guard
    // unregisters them when this method leaves, even by an exception, so the registry never
    // outlives the modal dialog.
    const int id = TTabuloClient::registerDataset(&rows);
    const auto unregister = qScopeGuard([&] { TTabuloClient::unregisterDataset(id); });
    TImportResultFm dialog(this);
    dialog.ShowFailures(id);
    Dialogs::instance().execModal(dialog);
}

void TXLSImportFm::FinishRun()
{
    // Clearing both the shown name and the path, and unticking the box, means the next run needs a
    // new file, and a clear is never repeated unasked.
    EditFileName->clear();
    m_fileName.clear();
    CheckBoxClear->setChecked(false);
}

} // namespace tavro
