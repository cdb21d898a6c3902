#pragma once

#include "tavro/hr/hrclient.h"

#include "basalt/forms/weditorflowfm.h"

#include <memory>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;

namespace tavro {

class TButtonEdit;
class TDateTimeEdit;

// One notice. Its kind decides who may publish it, whether it needs a sign-off and who signs
// it; opening a stored notice marks the user as a reader; the kind's signer gives the verdict
// in the sign-off dialog.
class THR_NoticeFm : public TModuleForm<THRClient, TWEditorFlowFm> {
    Q_OBJECT
public:
    explicit THR_NoticeFm(QWidget *parent = nullptr);
    ~THR_NoticeFm() override;

    QComboBox *ComboboxKind = nullptr;
    QLineEdit *EditTopic = nullptr;
    TDateTimeEdit *dtpDatetime = nullptr;
    QLineEdit *EditDays = nullptr;
    QPlainTextEdit *RichEditText = nullptr;
    QWidget *TabSheet2 = nullptr;
    QCheckBox *CheckBoxShare = nullptr;
    TButtonEdit *BtnEditvAllowedUsers = nullptr;
    QWidget *TabSheetRead = nullptr;
    QPlainTextEdit *MemoRead = nullptr;

    // The kind rules' results and the publisher of a new notice.
    bool MayPublish() const { return m_mayPublish; }
    bool SignRequired() const { return m_signRequired; }
    int LimitDays() const { return m_limitDays; }
    int PublisherNo() const { return m_publisherNo; }

    void InitTBField() override;
    void InitPageData() override;
    void ControlEditState(bool readOnly) override;
    bool CheckInputData() override;
    void DoAdd() override;
    bool DoSave() override;
    void ClearData() override;
    void ReadMasterData() override;
    void SaveMasterData() override;
    void ApplinkDoAdd(const QString &params) override;
    void BtnSignClick() override;

public slots:
    void BtnReadClick();
    void ComboboxKindChange();
    void CheckBoxShareClick();
    void BtnEditvAllowedUsersButtonClick();

private:
    void refreshStatus();
    void applyPublishRight();
    void selectKind(const QString &kind);

    std::unique_ptr<DataSet> m_setup;
    bool m_mayPublish = false;
    bool m_rulesApplied = false;
    bool m_signRequired = false;
    int m_limitDays = 0;
    int m_publisherNo = 0;
};

} // namespace tavro
