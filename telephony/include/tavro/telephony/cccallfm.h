#pragma once

#include "tavro/telephony/asidesender.h"
#include "tavro/telephony/dialoraservice.h"

#include "basalt/applinkform.h"

class QLabel;
class QListWidget;
class QPlainTextEdit;
class QToolButton;

namespace tavro {

class DataSet;

// The phone assistant: logs the signed-in user's seat in once per client run, places a web
// call to a chosen customer number, hangs up, and plays the recording of an earlier call.
// Every request and reply is written to the reply log.
class TCCCallFm : public TApplinkForm {
    Q_OBJECT
public:
    explicit TCCCallFm(QWidget *parent = nullptr);
    ~TCCCallFm() override;

    QLabel *Label1 = nullptr;
    QListWidget *ListboxPhone = nullptr;
    QToolButton *W7BtnCall = nullptr;
    QToolButton *W7BtnHook = nullptr;
    QLabel *Label2 = nullptr;
    QPlainTextEdit *MemoRes = nullptr;
    QLabel *LabelStatus = nullptr;
    QLabel *LabelSeatPhone = nullptr;
    QLabel *LabelOutPhone = nullptr;

    void ApplinkInit(const QString &params, bool &show) override;
    using TApplinkForm::ApplinkInit;

    QString seatPhone() const { return m_seatPhone; }
    QString numberToDial() const { return m_numberToDial; }

    static inline const QString LoginState = QStringLiteral("LoginState");

public slots:
    void FormCreate();
    void ListboxPhoneClick();
    void W7BtnCallClick();
    void W7BtnHookClick();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void buildControls();
    void loadSeat();
    void loginSeat();
    void playRecording(const QString &callId);
    // Logs the address, sends, logs a failure; true when a reply came.
    bool sendLogged(const DialoraRequest &request, DialoraReply *reply);
    void log(const QString &line);

    TDialoraService m_service;
    AsideSender m_sender;
    DataSet *m_seatRow = nullptr; // the framework's dictionary dataset
    QString m_seatPhone;
    QString m_numberToDial;
    QString m_requestedCallId;
    QString m_callId;
};

} // namespace tavro
