#pragma once

#include "basalt/forms/weditorfm.h"

#include <memory>

class QLabel;

namespace tavro {

class DataSet;
class TKELDBGrid;
class TListModel;

// An editor with sign-off: the record's sign state (vSignState), signer (vSigner) and sign date
// (dSignDate) are written by DoSign / DoSignOther through the sign button (SignControl, the
// toolbar button "BtnSign"). A signed record (state SignedText) cannot be changed or deleted
// until it is un-signed.
//
// The page TabSheetFTP lists the documents attached to the record (View_Doc_FTP rows whose
// vTableName is MasterTable and iCustomerNo the record's key) and opens "app://DocumentFTP" to
// add, open and delete them. DataSetFTP holds those rows for whoever needs them (a Word report
// started from the editor takes its pictures from there).
//
// BtnWord ("导出Word", shown only where the link "WordReport" is registered) asks for the Word
// document of the shown record: the form lends DataSetMaster to that link under a registered
// dataset number for the length of the call, and is itself the sender, so the attachments come too.
class BASALT_EXPORT TWEditorFlowFm : public TWEditorFm {
    Q_OBJECT
public:
    explicit TWEditorFlowFm(QWidget *parent = nullptr);
    ~TWEditorFlowFm() override;

    QString SignedText = QStringLiteral("已审批");
    QString UnsignedText = QStringLiteral("未审批");
    // Columns the sign-off writes; a column the table lacks is skipped.
    QString SignStateField = QStringLiteral("vSignState");
    QString SignerField = QStringLiteral("vSigner");
    QString SignDateField = QStringLiteral("dSignDate");

    QAction *BtnSign = nullptr;
    // The control that signs; modules enable and show it.
    QWidget *SignControl = nullptr;
    QLabel *LabelSignState = nullptr;

    QWidget *TabSheetFTP = nullptr;
    TKELDBGrid *GridFTP = nullptr;
    QAction *BtnFTPAdd = nullptr;
    QAction *BtnFTPOpen = nullptr;
    QAction *BtnFTPDelete = nullptr;
    QAction *BtnFTPRefresh = nullptr;
    QAction *BtnWord = nullptr;
    // The attached documents of the shown record (empty for a new record).
    DataSet *DataSetFTP = nullptr;

    // The record's sign state text ("" before any sign-off).
    QString SignState() const;
    bool IsSigned() const;

    // Signs the record (state SignedText, signer UserName, date now) and stores it.
    virtual void DoSign();
    // Withdraws the sign-off (state UnsignedText, signer and date cleared) and stores it.
    virtual void DoSignOther();
    virtual void BtnSignClick();

    virtual void RefreshFTPData();
    virtual void BtnFTPAddClick();
    virtual void BtnFTPOpenClick();
    virtual void BtnFTPDeleteClick();
    // The Word document of the stored record, from the template of DocKind.
    virtual void BtnWordClick();

    void ReadMasterData() override;
    void ClearData() override;
    bool CheckCanDelete() override;
    void BtnEditClick() override;
    void ControlEditState(bool readOnly) override;
    bool DoSave() override;

protected:
    void RunSetup() override;

private:
    void writeSign(const QString &state, const QVariant &signer, const QVariant &date);
    void showSignState();
    QString ftpOwnerParams() const;

    TListModel *m_ftpModel = nullptr;
};

} // namespace tavro
