#pragma once

#include "tavro/telephony/asidesender.h"
#include "tavro/telephony/dialoraservice.h"

#include "basalt/forms/wlisteditfm.h"
#include "tavro/telephony/ccclient.h"

class QAction;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace tavro {

class TButtonEdit;

// Seat users of the telephony service: which system user sits at which bound number. A row is
// stored only after the service accepted the registration, change or unregistration.
class TCCUserFm : public TModuleForm<TCCClient, TWListEditFm> {
    Q_OBJECT
public:
    explicit TCCUserFm(QWidget *parent = nullptr);
    ~TCCUserFm() override;

    TButtonEdit *btnEditvUserName = nullptr;
    QLineEdit *EditCUserName = nullptr;
    QLineEdit *EditvTelNo = nullptr;
    QGroupBox *GroupUserType = nullptr;
    QRadioButton *RadioUserType1 = nullptr;
    QRadioButton *RadioUserType2 = nullptr;
    QCheckBox *CheckRecording = nullptr;
    QCheckBox *CheckReg = nullptr;
    QPushButton *bitbtnAddUser = nullptr;
    QPushButton *BitBtnCheckUser = nullptr;
    QPushButton *BitBtnDeleteUser = nullptr;
    QLabel *LblURL = nullptr;
    QLineEdit *EditURL = nullptr;
    QAction *actShowURL = nullptr;

    void InitTBField() override;
    void InitPageData() override;
    bool CheckCanDelete() override;
    bool CheckInputData() override;
    void DoAdd() override;
    void ReadMasterData() override;
    void SaveMasterData() override;
    void ControlEditState(bool readOnly) override;

public slots:
    void btnEditvUserNameButtonClick();
    void bitbtnAddUserClick();
    void BitBtnCheckUserClick();
    void BitBtnDeleteUserClick();
    void actShowURLExecute();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void buildControls();
    // The row loaded in the panel says the service has accepted the seat.
    bool masterRowRegistered() const;
    int selectedUserType() const;
    // Sends a request with the form disabled meanwhile; the address (password masked) goes to
    // EditURL first.
    bool sendRequest(const DialoraRequest &request, DialoraReply *reply);

    TDialoraService m_service;
    AsideSender m_sender;
};

} // namespace tavro
