#pragma once

#include "tavro/hr/hrclient.h"

#include "basalt/forms/weditorfm.h"

#include <QDate>

class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QRadioButton;

namespace tavro {

class TDateTimeEdit;
class TTreeComboBox;

// One employee's record: personal data on the first page, work data on the second. Besides the
// framework's binding by column it keeps the employee code (given at the first save), the sex
// buttons, the department as "code|name" and the age beside the birthday.
class TFmEmployee : public TModuleForm<THRClient, TWEditorFm> {
    Q_OBJECT
public:
    explicit TFmEmployee(QWidget *parent = nullptr);
    ~TFmEmployee() override;

    // personal data
    QLineEdit *EditName = nullptr;
    TTreeComboBox *TreeComboDepart = nullptr;
    QLineEdit *EditTel = nullptr;
    QLineEdit *EditMobile = nullptr;
    QLineEdit *EditHousePhone = nullptr;
    QLineEdit *EditMail = nullptr;
    QLineEdit *EditEmergent = nullptr;
    QLineEdit *EditIdentity = nullptr;
    QLineEdit *EditIdAddress = nullptr;
    QLineEdit *EditAddress = nullptr;
    QPlainTextEdit *Memo = nullptr;
    QRadioButton *rbSex1 = nullptr;
    QRadioButton *rbSex2 = nullptr;
    QLineEdit *EditEmpCode = nullptr;
    TDateTimeEdit *DateBirth = nullptr;
    QLineEdit *EditAge = nullptr;
    QComboBox *ComboMarried = nullptr;
    QComboBox *ComboPolity = nullptr;
    QLineEdit *EditHometown = nullptr;
    QLineEdit *EditvHouseholdRegister = nullptr;
    // work data
    QWidget *TabSheetBusi = nullptr;
    QComboBox *ComboKind = nullptr;
    QComboBox *ComboPosition = nullptr;
    QLineEdit *EditTitle = nullptr;
    QComboBox *ComboSource = nullptr;
    QComboBox *ComboBoxvLanguageLevel = nullptr;
    QLineEdit *EditSalary = nullptr;
    QComboBox *ComboSecure = nullptr;
    TDateTimeEdit *DateIn = nullptr;
    TDateTimeEdit *DateOfficial = nullptr;
    TDateTimeEdit *DateOut = nullptr;
    QComboBox *ComboDegree = nullptr;
    QLineEdit *EditUniversity = nullptr;
    QLineEdit *EditProfessional = nullptr;
    TDateTimeEdit *DateGraduate = nullptr;
    QComboBox *ComboBoxvComputerLevel = nullptr;
    QLineEdit *EditOtherSkills = nullptr;
    TDateTimeEdit *DateJobStart = nullptr;
    TDateTimeEdit *DateJobRecent = nullptr;
    QLineEdit *EditRecentPost = nullptr;
    QLineEdit *EditRecentPosition = nullptr;

    // The vCode of the record shown, or the one given at its first save.
    QString EmployeeCode() const { return m_employeeCode; }

    void InitTBField() override;
    void ClearData() override;
    void ReadMasterData() override;
    void SaveMasterData() override;
    void ControlEditState(bool readOnly) override;
    // New stays at hand on a new record not stored yet (a link opens the editor on one); what
    // was typed into it is only dropped when the user agrees.
    void BtnNewClick() override;

    // The day the age is counted on; today unless a test fixes it.
    void setToday(const QDate &today) { m_today = today; }

private:
    void buildPersonalPage();
    void buildWorkPage();

    QString m_employeeCode;
    QDate m_today;
};

} // namespace tavro
