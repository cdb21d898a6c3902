#pragma once

#include "basalt/applinkform.h"

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;

namespace tavro {

class IConnection;
class IServicesInterface;

// Sends one text message to a list of mobile numbers, in batches, either through the company
// database's procedure or through the SMS gateway ("SMSType"). A link may fill the numbers
// (vMobile) and the text (vText). One message is sent once: "新任务" starts the next.
class THR_SMSFm : public TApplinkForm {
    Q_OBJECT
public:
    explicit THR_SMSFm(QWidget *parent = nullptr);

    QTabWidget *PageControlMobile = nullptr;
    QWidget *TabSheetMobile = nullptr;
    QPlainTextEdit *MemoMobile = nullptr;
    QLabel *RzLabel1 = nullptr;
    QPlainTextEdit *EditText = nullptr;
    QLabel *LabelMobileCount = nullptr;
    QLabel *LabelCharCount = nullptr;
    QLabel *LabelWideCount = nullptr;
    QPushButton *BtnNew = nullptr;
    QPushButton *BtnConfirm = nullptr;
    QPushButton *BtnClose = nullptr;

    // The greatest computed length of a text ("SMSCharControl"; 0 when empty or no number).
    int Limit() const { return m_limit; }

    void ApplinkInit(const QString &params, bool &show) override;
    using TApplinkForm::ApplinkInit;

    IConnection *GetConnection();
    IServicesInterface *GetService();

public slots:
    void EditTextKeyUp();
    void MemoMobileKeyUp();
    void BtnNewClick();
    void BtnConfirmClick();
    void BtnCloseClick();

private:
    void readLimit();

    int m_limit = 0;
};

} // namespace tavro
