#include "tavro/document/documentftpfm.h"

#include "tavro/document/documentfiles.h"
#include "tavro/document/documentopener.h"
#include "tavro/document/fmftp.h"

#include "basalt/clientutils.h"
#include "basalt/comboboxitems.h"
#include "basalt/connection.h"
#include "basalt/dataset.h"
#include "basalt/dialect.h"
#include "basalt/dialogs.h"
#include "basalt/errors.h"
#include "basalt/shell.h"
#include "basalt/widgets/buttonedit.h"
#include "basalt/widgets/datetimeedit.h"
#include "tavro/frame/applink.h"
#include "tavro/frame/gbk.h"

#include <QAction>
#include <QComboBox>
#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QToolBar>

namespace tavro {

namespace {

// The right name is passed to HasRight after gbk::encode turns it into GBK bytes.
const char *const kDeleteOthersRight = "文档管理.*删除他人文档";

// Sets the object name and, when given, the "column" and "Hint" properties, and returns the widget
// so creation and assignment fit in one expression.
template <class W>
W *named(W *widget, const char *name, const char *column = nullptr, const QString &hint = {})
{
    widget->setObjectName(QString::fromLatin1(name));
    if (column)
        widget->setProperty("column", QString::fromLatin1(column));
    if (!hint.isEmpty())
        widget->setProperty("Hint", hint);
    return widget;
}

} // namespace

TDocument_FTPFm::TDocument_FTPFm(QWidget *parent)
    : TModuleForm(parent)
{
    setObjectName(QStringLiteral("Document_FTPFm"));
    setWindowTitle(QStringLiteral("文档"));
    auto *grid = new QFormLayout(TabSheetBase);
    LabelMainkind = named(new QLabel(QStringLiteral("客  户"), TabSheetBase), "LabelMainkind");
    BtnEditCustomer = named(new TButtonEdit(TabSheetBase), "BtnEditCustomer", "vCustomerName", QStringLiteral("客户"));
    // The customer field only shows the owner's name, so its button is hidden.
    BtnEditCustomer->button()->setVisible(false);
    grid->addRow(LabelMainkind, BtnEditCustomer);
    EditTopic = named(new QLineEdit(TabSheetBase), "EditTopic", "vTopic");
    grid->addRow(QStringLiteral("主  题"), EditTopic);
    ComboboxKind = named(new QComboBox(TabSheetBase), "ComboboxKind", "vKind");
    grid->addRow(QStringLiteral("文档类型"), ComboboxKind);
    BtnEditFileName = named(new TButtonEdit(TabSheetBase), "BtnEditFileName", nullptr, QStringLiteral("文件"));
    grid->addRow(QStringLiteral("选择文件"), BtnEditFileName);
    DateFile = named(new TDateTimeEdit(TabSheetBase), "DateFile", "dDate", QStringLiteral("日期"));
    DateFile->SetFormat(QStringLiteral("YYYY-MM-DD"));
    grid->addRow(QStringLiteral("日  期"), DateFile);
    EditVersion = named(new QLineEdit(TabSheetBase), "EditVersion", "vVersion", QStringLiteral("版本"));
    grid->addRow(QStringLiteral("版  本"), EditVersion);
    // The version field stays bound to vVersion while its row is hidden.
    grid->setRowVisible(EditVersion, false);
    EditMemo = named(new QPlainTextEdit(TabSheetBase), "EditMemo", "vMemo");
    grid->addRow(QStringLiteral("备  注"), EditMemo);
    PageControl->setTabText(0, QStringLiteral("文档"));

    // "打开" sits between the framework's Print and set-up buttons.
    BtnOpen = addToolAction(QStringLiteral("find"), QStringLiteral("打开"), QStringLiteral("BtnOpen"), [this] { BtnOpenClick(); });
    ToolBar->removeAction(BtnOpen);
    ToolBar->insertAction(BtnSetup, BtnOpen);
    // Two status panels: the document number and the publisher, filled by ShowStatus and reset by
    // ClearData.
    SetStatusPanelCount(2);

    connect(BtnEditFileName, &TButtonEdit::ButtonClick, this, [this] { guarded([this] { BtnEditFileNameButtonClick(); }); });
}

TDocument_FTPFm::~TDocument_FTPFm() = default;

QString TDocument_FTPFm::option(const QString &name, const QString &defaultValue)
{
    return TClientUtils::GetOptionValue(GetService(), name, defaultValue);
}

QString TDocument_FTPFm::CachePath() const
{
    // The cache name is built from m_storedFileName, the name saved with the record, so it matches
    // the file on the server rather than a newly picked one.
    return DocumentFiles::cachePath(TDocumentClient::clientFolder(), DocumentFiles::remoteName(DocNo, m_storedFileName));
}

void TDocument_FTPFm::InitTBField()
{
    MenuPath = QStringLiteral("文档管理.文档上传");
    DocKind = QStringLiteral("文档");
    // MenuPath and DocKind are set before the base call, while MasterTable and MasterKey are set
    // after it, so these two values are the ones left in place.
    TModuleForm::InitTBField();
    MasterTable = QStringLiteral("Doc_FTP");
    MasterKey = QStringLiteral("iNo");
}

void TDocument_FTPFm::ControlEditState(bool readOnly)
{
    TModuleForm::ControlEditState(readOnly);
    // The tab is re-enabled after the base call, and read-only is then applied editor by editor.
    TabSheetBase->setEnabled(true);
    ComboboxKind->setEnabled(!readOnly);
    BtnEditFileName->setReadOnly(readOnly);
    BtnEditFileName->button()->setEnabled(!readOnly);
    EditTopic->setReadOnly(readOnly);
    EditMemo->setReadOnly(readOnly);
    // The owner comes from the link or the record, never typed.
    BtnEditCustomer->setReadOnly(true);
}

bool TDocument_FTPFm::CheckCanDelete()
{
    if (!TModuleForm::CheckCanDelete())
        return false;
    const QString creator = DataSetMaster->FieldByName(QStringLiteral("vCreator")).AsString();
    // Creators may delete their own documents whatever the case of the user name; anyone else
    // needs the delete-others right.
    if (creator.compare(UserName, Qt::CaseInsensitive) == 0)
        return true;
    IServicesInterface *services = GetService();
    if (services && services->HasRight(gbk::encode(QString::fromUtf8(kDeleteOthersRight)).constData()))
        return true;
    Dialogs::instance().warning(QStringLiteral("不是本人上传的的文档!"));
    return false;
}

bool TDocument_FTPFm::CheckInputData()
{
    if (ComboboxKind->currentText().isEmpty()) {
        Dialogs::instance().inputError(QStringLiteral("类型未选择！"));
        return false;
    }
    // A new record needs a chosen file, while an existing one may be saved without picking a new
    // file.
    if (!DocExists && m_localFile.isEmpty()) {
        Dialogs::instance().inputError(QStringLiteral("未选择文件！"));
        return false;
    }
    return true;
}

void TDocument_FTPFm::DoAdd()
{
    TModuleForm::DoAdd();
    // The date defaults to today with the time at midnight.
    DateFile->SetValue(QDateTime(QDate::currentDate(), QTime()));
    m_newDocument = true;
    // Cleared so DoSave will not try to delete a previous server file for this new record.
    m_storedFileName.clear();
}

bool TDocument_FTPFm::DoSave()
{
    const QString fileName = BtnEditFileName->text();
    // A record without a file name is rejected here, before the base save writes anything.
    if (fileName.isEmpty())
        return false;
    if (!TModuleForm::DoSave())
        return false;
    // The record is written before any transfer; a failed upload leaves the record saved and
    // m_storedFileName unchanged.
    if (m_fileReplaced || m_newDocument) {
        TFmFTP transfer(GetService());
        // The old server file is deleted only when an existing record that had a file gets a new
        // one. Example: document 17 replacing plan.doc with plan2.doc deletes 17_plan.doc and
        // uploads 17_plan2.doc.
        if (m_fileReplaced && !m_storedFileName.isEmpty())
            DeleteServerFile(transfer, DocumentFiles::remoteName(DocNo, m_storedFileName));
        if (transfer.UploadFile(m_localFile, DocumentFiles::remoteName(DocNo, fileName), m_fileSize))
            m_storedFileName = fileName;
    }
    ShowStatus();
    m_newDocument = false;
    refreshBrowser();
    return true;
}

void TDocument_FTPFm::DoDeleteData()
{
    // Number and file name are captured before the base deletion runs; a number of 0 means no
    // record was loaded, so no server file is touched.
    const qint64 number = DocNo;
    const QString fileName = BtnEditFileName->text();
    TModuleForm::DoDeleteData();
    if (number != 0 && !fileName.isEmpty()) {
        TFmFTP transfer(GetService());
        DeleteServerFile(transfer, DocumentFiles::remoteName(number, fileName));
    }
    refreshBrowser();
}

bool TDocument_FTPFm::DeleteServerFile(TFmFTP &transfer, const QString &remoteName)
{
    if (transfer.DeleteRemoteFile(remoteName))
        return true;
    // TellUntoldFailure warns only when the failure was not already shown, since a refused
    // connection has its own warning.
    transfer.TellUntoldFailure(QStringLiteral("删除服务器上的文档失败，文件可能仍在服务器上。"));
    return false;
}

void TDocument_FTPFm::ClearData()
{
    setWindowTitle(QStringLiteral("文档"));
    m_localFile.clear();
    SetStatusText(0, QStringLiteral("编号："));
    SetStatusText(1, QStringLiteral("发布人："));
}

void TDocument_FTPFm::ReadMasterData()
{
    const DataSet &row = *DataSetMaster;
    // The owner fields are read, defaulted by LoadOwnerContext and used to load the kind list
    // before the base ReadMasterData runs.
    m_ownerKind = row.FieldByName(QStringLiteral("vMainkind")).AsString();
    m_ownerTable = row.FieldByName(QStringLiteral("vTableName")).AsString();
    m_ownerKeyField = row.FieldByName(QStringLiteral("vKeyField")).AsString();
    m_ownerNameField = row.FieldByName(QStringLiteral("vNameField")).AsString();
    LoadOwnerContext();
    TModuleForm::ReadMasterData();
    m_ownerKeyValue = row.FieldByName(QStringLiteral("iCustomerNo")).AsString();
    // m_storedFileName remembers the name on the server, separate from whatever the file edit
    // shows later.
    m_storedFileName = row.FieldByName(QStringLiteral("vFileName")).AsString();
    BtnEditFileName->setText(m_storedFileName);
    EditMemo->setEnabled(true);
    ShowStatus();
}

void TDocument_FTPFm::SaveMasterData()
{
    DataSet &row = *DataSetMaster;
    row.FieldByName(QStringLiteral("vMainkind")).SetValue(m_ownerKind);
    row.FieldByName(QStringLiteral("vTableName")).SetValue(m_ownerTable);
    row.FieldByName(QStringLiteral("vKeyField")).SetValue(m_ownerKeyField);
    row.FieldByName(QStringLiteral("vNameField")).SetValue(m_ownerNameField);
    bool isNumber = false;
    // A key that is not a whole number is stored as NULL: " 42 " stores 42 and "A7" stores NULL.
    const qint64 key = m_ownerKeyValue.trimmed().toLongLong(&isNumber);
    row.FieldByName(QStringLiteral("iCustomerNo")).SetValue(isNumber ? QVariant(key) : QVariant());
    TModuleForm::SaveMasterData();
    // Written from the edit text because the file edit was created without a column binding.
    row.FieldByName(QStringLiteral("vFileName")).SetValue(BtnEditFileName->text());
}

void TDocument_FTPFm::ShowStatus()
{
    SetStatusText(0, QStringLiteral("编号：") + QString::number(DocNo));
    SetStatusText(1, QStringLiteral("发布人：") + DataSetMaster->FieldByName(QStringLiteral("vCreator")).AsString());
}

void TDocument_FTPFm::LoadOwnerContext()
{
    // MainCustomer has the form "kind:table" or just "kind": "Vendor:Vend_Main" gives kind
    // "Vendor" and table "Vend_Main". Only empty fields are filled, so values from a link or the
    // record take precedence.
    const QString mainCustomer = option(QStringLiteral("MainCustomer"), QString());
    if (!mainCustomer.isEmpty()) {
        const qsizetype colon = mainCustomer.indexOf(QLatin1Char(':'));
        if (m_ownerKind.isEmpty())
            m_ownerKind = colon < 0 ? mainCustomer : mainCustomer.left(colon);
        if (m_ownerTable.isEmpty() && colon >= 0)
            m_ownerTable = mainCustomer.mid(colon + 1, 50);
    }
    // Whatever is still empty falls back to the customer table and its key and name columns.
    if (m_ownerKind.isEmpty())
        m_ownerKind = QStringLiteral("客户");
    if (m_ownerTable.isEmpty())
        m_ownerTable = QStringLiteral("Cust_Customer");
    if (m_ownerKeyField.isEmpty())
        m_ownerKeyField = QStringLiteral("iCustomerNo");
    if (m_ownerNameField.isEmpty())
        m_ownerNameField = QStringLiteral("vCustomerName");
    LabelMainkind->setText(m_ownerKind);

    IConnection &c = Connection();
    if (!m_ownerKeyValue.trimmed().isEmpty()) {
        // Table and field names arrive by link or option: only plain names reach the statement.
        for (const QString &name : {m_ownerTable, m_ownerKeyField, m_ownerNameField})
            Dialect::checkIdentifier(name);
        const Dialect &d = c.dialect();
        const auto owner = c.OpenQuery(QStringLiteral("SELECT %1 AS iCustomerNo, %2 AS vCustomerName FROM %3 WHERE %1 = :key")
                                           .arg(d.quoteIdentifier(m_ownerKeyField), d.quoteIdentifier(m_ownerNameField),
                                                d.quoteIdentifier(m_ownerTable)),
                                       {{QStringLiteral("key"), m_ownerKeyValue.trimmed()}});
        // When no owner row matches, the customer edit keeps its previous text.
        owner->First();
        if (!owner->Eof())
            BtnEditCustomer->setText(owner->FieldByName(QStringLiteral("vCustomerName")).AsString());
    }

    // The kinds are filtered by owner kind; if none are found, one default kind is added and
    // selected so CheckInputData can still pass.
    SetComboboxItemsBySQL(ComboboxKind, c,
                          QStringLiteral("SELECT vDocumentkind FROM Dic_documentkind WHERE vMainKind = :kind ORDER BY iOrder, iNo"),
                          {{QStringLiteral("kind"), m_ownerKind}});
    if (ComboboxKind->count() == 0)
        ComboboxKind->addItem(QStringLiteral("资料"));
    if (ComboboxKind->currentIndex() < 0)
        ComboboxKind->setCurrentIndex(0);
}

void TDocument_FTPFm::ApplinkInit(const QString &params, bool &show)
{
    // Link parameters overwrite owner fields only when present and non-blank, so LoadOwnerContext
    // still supplies defaults for the rest.
    TWBaseFm::ApplinkInit(params, show);
    const ApplinkParams p(params);
    guarded([&] {
        auto take = [&p](const char *name, QString &into) {
            const QString value = p.value(QString::fromLatin1(name)).trimmed();
            if (!value.isEmpty())
                into = value;
        };
        take("Mainkind", m_ownerKind);
        take("TableName", m_ownerTable);
        take("FKeyField", m_ownerKeyField);
        take("NameField", m_ownerNameField);
        take("iCustomerNo", m_ownerKeyValue);
        take("DocumentKind", m_presetKind);

        const QString key = p.value(QStringLiteral("KeyField")).trimmed();
        if (!key.isEmpty()) {
            // KeyField names an existing document; without it the form starts with no document for
            // the owner given by the link.
            if (!LoadDocument(key.toLongLong()))
                Dialogs::instance().warning(QStringLiteral("记录不存在或已被删除！"));
        } else {
            DocNo = 0;
            LoadOwnerContext();
            RefreshData();
        }
        // The form always starts read-only; the Action parameter then presses a toolbar button to
        // change that.
        ControlEditState(true);

        const QString action = p.value(QStringLiteral("Action")).trimmed().toUpper();
        // A button is pressed only if it is visible and enabled, so whatever hides or disables it
        // also blocks the link action.
        auto press = [](QAction *button) {
            if (button->isVisible() && button->isEnabled())
                button->trigger();
        };
        if (action == QLatin1String("INSERT")) {
            press(BtnNew);
            // The preset kind is selected after BtnNew, and only if it is in the list.
            if (!m_presetKind.isEmpty()) {
                const int index = ComboboxKind->findText(m_presetKind);
                if (index >= 0)
                    ComboboxKind->setCurrentIndex(index);
            }
        } else if (action == QLatin1String("EDIT")) {
            press(BtnEdit);
        } else if (action == QLatin1String("OPEN")) {
            press(BtnOpen);
            // Open, download and delete actions set show to false, so the form stays hidden.
            show = false;
        } else if (action == QLatin1String("DOWN")) {
            // "SaveAs=No": the caller only needs the cached copy (a report embedding the file).
            if (DocExists)
                DownloadDocument(QString(), p.value(QStringLiteral("SaveAs")).trimmed().compare(
                                                QLatin1String("No"), Qt::CaseInsensitive) != 0);
            show = false;
        } else if (action == QLatin1String("DELETE")) {
            press(BtnDelete);
            show = false;
        }
    });
}

bool TDocument_FTPFm::DownloadDocument(const QString &localPath, bool offerCopy)
{
    // The remote name uses m_storedFileName, the name saved with the record, not the edit text.
    const QString remote = DocumentFiles::remoteName(DocNo, m_storedFileName);
    TFmFTP transfer(GetService());
    if (!localPath.isEmpty()) {
        // A given path is downloaded to directly, without going through the cache.
        QString target = localPath;
        return DocumentOpener::download(transfer, remote, target);
    }
    // The cache always gets the file (a report that embeds the attachment reads it there); a copy
    // goes where the user wants it, when the user wants one.
    QString cache = CachePath();
    if (cache.isEmpty()) {
        Dialogs::instance().warning(QStringLiteral("文件名无效：%1").arg(m_storedFileName));
        return false;
    }
    if (!DocumentOpener::download(transfer, remote, cache))
        return false;
    if (!offerCopy)
        return true;
    const QString copy = Dialogs::instance().getSaveFileName(QStringLiteral("保存文件"), remote);
    // Cancelling the dialog or choosing the cache file itself still counts as success, since the
    // cache already holds the file.
    if (copy.isEmpty() || QFileInfo(copy).absoluteFilePath() == QFileInfo(cache).absoluteFilePath())
        return true;
    // QFile::copy does not overwrite, so a file already at the chosen path is removed first.
    QFile::remove(copy);
    if (!QFile::copy(cache, copy)) {
        Dialogs::instance().warning(QStringLiteral("无法保存文件：%1").arg(copy));
        return false;
    }
    return true;
}

void TDocument_FTPFm::BtnEditFileNameButtonClick()
{
    const QString chosen = Dialogs::instance().getOpenFileName(QStringLiteral("选择文件"));
    if (chosen.isEmpty())
        return;
    bool ok = false;
    // FTPLimit counts megabytes of 1,000,000 bytes and defaults to 10, so a 12,500,000-byte file
    // is refused under the default.
    int limit = option(QStringLiteral("FTPLimit"), QStringLiteral("10")).trimmed().toInt(&ok);
    if (!ok)
        limit = 10;
    const QFileInfo info(chosen);
    const qint64 size = info.exists() ? info.size() : -1;
    if (qint64(limit) * 1000000 < size) {
        Dialogs::instance().warning(QStringLiteral("文件大小不允许超过%1M!").arg(limit));
        return;
    }
    m_fileSize = size;
    // On an existing record a new file counts as a replacement, so DoSave deletes the old server
    // file; on a new record it is a plain upload.
    m_fileReplaced = !m_newDocument;
    m_localFile = info.absoluteFilePath();
    BtnEditFileName->setText(info.fileName());
    // The topic takes the file name only when it is blank.
    if (EditTopic->text().trimmed().isEmpty())
        EditTopic->setText(info.fileName());
}

void TDocument_FTPFm::BtnOpenClick()
{
    // A picked file that exists on disk opens from there; otherwise a saved document is opened
    // through the cache.
    if (!m_localFile.isEmpty() && QFileInfo::exists(m_localFile)) {
        Shell::instance().openDocument(m_localFile);
        return;
    }
    if (DocNo != 0)
        DocumentOpener::open(GetService(), DocNo, m_storedFileName);
}

void TDocument_FTPFm::refreshBrowser()
{
    IServicesInterface *services = GetService();
    // The browser is refreshed through an app link only when that form is available.
    if (services && services->HasForm("FmBrowser"))
        OpenApplink(QStringLiteral("app://Browser?Action=Refresh"));
}

} // namespace tavro
