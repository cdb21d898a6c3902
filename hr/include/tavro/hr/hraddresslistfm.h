#pragma once

#include "tavro/hr/hrclient.h"

#include "basalt/forms/wlisteditfm.h"

class QLineEdit;

namespace tavro {

// The company's address list of outside contacts: the list with an edit panel above it. An
// entry needs a company and a mobile number.
class THR_AddresslistFM : public TModuleForm<THRClient, TWListEditFm> {
    Q_OBJECT
public:
    explicit THR_AddresslistFM(QWidget *parent = nullptr);

    QLineEdit *EditCompany = nullptr;
    QLineEdit *EditContact = nullptr;
    QLineEdit *EditMobile = nullptr;
    QLineEdit *EditTel = nullptr;
    QLineEdit *EditMail = nullptr;
    QLineEdit *EditDescription = nullptr;

    void InitTBField() override;
    bool CheckInputData() override;
};

} // namespace tavro
