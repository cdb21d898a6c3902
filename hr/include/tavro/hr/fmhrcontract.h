#pragma once

#include "tavro/hr/hrclient.h"

#include "basalt/forms/weditorfm.h"

class QComboBox;
class QLineEdit;
class QPlainTextEdit;

namespace tavro {

class TDateTimeEdit;
class TTreeComboBox;

// One labour contract. The employee is chosen in two steps: the department, then one of that
// department's employees ("number|name"). A link may name the employee by number (iCustomerNo),
// which preselects both.
class TFmHRContract : public TModuleForm<THRClient, TWEditorFm> {
    Q_OBJECT
public:
    explicit TFmHRContract(QWidget *parent = nullptr);
    ~TFmHRContract() override;

    TTreeComboBox *TreeComboDepart = nullptr;
    QComboBox *ComboCustomer = nullptr;
    QComboBox *ComboKind = nullptr;
    QComboBox *ComboPosition = nullptr;
    QComboBox *ComboOperator = nullptr;
    QLineEdit *EditSalary = nullptr;
    TDateTimeEdit *DateSign = nullptr;
    TDateTimeEdit *DateStart = nullptr;
    TDateTimeEdit *DateEnd = nullptr;
    QComboBox *ComboBoxvContractName = nullptr;
    QComboBox *ComboBoxvContractKind = nullptr;
    QComboBox *ComboBoxvContractEdition = nullptr;
    QLineEdit *EditvContractNo = nullptr;
    QLineEdit *EditfTimeLimit = nullptr;
    QPlainTextEdit *Memo = nullptr;

    // The vCode of the contract shown, or the one given at its first save.
    QString ContractCode() const { return m_contractCode; }
    // The employee number of the contract shown, or the one a link handed over ("0" for none).
    QString EmployeeNo() const { return m_employeeNo; }

    void InitTBField() override;
    void ClearData() override;
    void ReadMasterData() override;
    void SaveMasterData() override;
    void ControlEditState(bool readOnly) override;
    void ApplinkInit(const QString &params, bool &show) override;
    using TModuleForm::ApplinkInit;

public slots:
    // The department changed: the employee list becomes that department's employees.
    void TreeComboDepartChange();

private:
    // Chooses the employee item "number|name", else the item of that number.
    void selectEmployee(const QString &item);
    // Preselects department and employee of the employee with that number; false when the
    // number names no employee.
    bool selectEmployeeByNo(const QString &employeeNo);

    QString m_contractCode;
    QString m_employeeNo;
};

} // namespace tavro
