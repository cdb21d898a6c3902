#pragma once

#include "tavro/hr/hrclient.h"

#include "basalt/forms/weditorflowfm.h"

class QLabel;
class QLineEdit;
class QPlainTextEdit;

namespace tavro {

class TButtonEdit;
class TDateTimeEdit;
class TTreeComboBox;

// One work-flow record: a task reported for approval with its kind, time span, content and
// result. The sign-off is the framework's; only the record's creator may delete it.
class THR_WorkflowFm : public TModuleForm<THRClient, TWEditorFlowFm> {
    Q_OBJECT
public:
    explicit THR_WorkflowFm(QWidget *parent = nullptr);
    ~THR_WorkflowFm() override;

    TTreeComboBox *TreecomboKind = nullptr;
    TDateTimeEdit *dtpDate = nullptr;
    QLabel *LabelStart = nullptr;
    TDateTimeEdit *DateStart = nullptr;
    TDateTimeEdit *TimeStart = nullptr;
    QLabel *LabelEnd = nullptr;
    TDateTimeEdit *DateEnd = nullptr;
    TDateTimeEdit *TimeEnd = nullptr;
    QPlainTextEdit *MemoText = nullptr;
    QLineEdit *EditResult = nullptr;
    QPlainTextEdit *MemoMemo = nullptr;
    QLineEdit *EditDepartment = nullptr;
    QLineEdit *EditUserName = nullptr;
    TButtonEdit *BtnEditTakeOver = nullptr;

    // Start and end as the date and time fields give them.
    QDateTime StartTime() const;
    QDateTime EndTime() const;

    void InitTBField() override;
    void ControlEditState(bool readOnly) override;
    bool CheckCanDelete() override;
    bool CheckInputData() override;
    void DoAdd() override;
    void ClearData() override;
    void ReadMasterData() override;
    void SaveMasterData() override;
    void ApplinkDoAdd(const QString &params) override;

public slots:
    void BtnEditTakeOverButtonClick();

private:
    void showStatus();
};

} // namespace tavro
