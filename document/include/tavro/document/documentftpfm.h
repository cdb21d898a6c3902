#pragma once

#include "tavro/document/documentclient.h"

#include "basalt/forms/weditorfm.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;

namespace tavro {

class TButtonEdit;
class TDateTimeEdit;
class TFmFTP;

// A document: kind, topic, date, memo and owner record in Doc_FTP, its file on the FTP server
// under "<number>_<file name>". Any form attaches documents to its records by opening
// "app://DocumentFTP" with the owner's description (Mainkind, TableName, FKeyField, NameField,
// iCustomerNo, DocumentKind) and an Action (insert, EDIT, Open, Down, Delete).
class TDocument_FTPFm : public TModuleForm<TDocumentClient, TWEditorFm> {
    Q_OBJECT
public:
    explicit TDocument_FTPFm(QWidget *parent = nullptr);
    ~TDocument_FTPFm() override;

    QLabel *LabelMainkind = nullptr;
    TButtonEdit *BtnEditCustomer = nullptr;
    QLineEdit *EditTopic = nullptr;
    QComboBox *ComboboxKind = nullptr;
    TButtonEdit *BtnEditFileName = nullptr;
    TDateTimeEdit *DateFile = nullptr;
    QLineEdit *EditVersion = nullptr;
    QPlainTextEdit *EditMemo = nullptr;
    QAction *BtnOpen = nullptr;

    void InitTBField() override;
    void ControlEditState(bool readOnly) override;
    bool CheckCanDelete() override;
    bool CheckInputData() override;
    void DoAdd() override;
    bool DoSave() override;
    void DoDeleteData() override;
    void ClearData() override;
    void ReadMasterData() override;
    void SaveMasterData() override;
    void ApplinkInit(const QString &params, bool &show) override;
    using TWEditorFm::ApplinkInit;

    void BtnEditFileNameButtonClick();
    void BtnOpenClick();

    void LoadOwnerContext();
    // Fetches the document's file; an empty localPath first fills the cache, then offers to save
    // a copy elsewhere (unless offerCopy is false). True when the file is in the cache (and the
    // copy, if asked for, made).
    bool DownloadDocument(const QString &localPath, bool offerCopy = true);
    void ShowStatus();
    // The dialog's delete, and for a failure that nobody was told about (a lost connection, a
    // refused deletion) the warning "删除服务器上的文档失败，文件可能仍在服务器上。" with the
    // reason: the record goes on without its file, which may stay on the server unseen.
    static bool DeleteServerFile(TFmFTP &transfer, const QString &remoteName);

    // The editor's state, for the module's own use and its tests.
    bool IsNewDocument() const { return m_newDocument; }
    bool IsFileReplaced() const { return m_fileReplaced; }
    QString LocalFile() const { return m_localFile; }
    QString OwnerTable() const { return m_ownerTable; }
    QString OwnerKeyValue() const { return m_ownerKeyValue; }
    QString CachePath() const;

private:
    void refreshBrowser();
    QString option(const QString &name, const QString &defaultValue);

    bool m_newDocument = false;
    bool m_fileReplaced = false;
    QString m_localFile;
    QString m_storedFileName;
    QString m_ownerKind;
    QString m_ownerTable;
    QString m_ownerKeyField;
    QString m_ownerNameField;
    QString m_ownerKeyValue;
    QString m_presetKind;
    qint64 m_fileSize = -1;
};

} // namespace tavro
