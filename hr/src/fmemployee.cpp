/*
 * Builds the employee editor's two pages of column-bound fields through HRFieldGrid, then handles
 * by hand what the binding leaves out: the sex buttons, the department, the employee code and the
 * shown age. ReadMasterData runs the base read first and then sets those controls from the master
 * row. SaveMasterData lets the base write the bound columns first, then draws a code for a record
 * not yet stored and writes the sex and the department pair. m_employeeCode keeps the vCode read
 * or given, and m_today, when valid, replaces the current date when the age is counted.
 */
#include "tavro/hr/fmemployee.h"

#include "hrwidgets.h"
#include "tavro/hr/staffrules.h"

#include "basalt/clientutils.h"
#include "basalt/dataset.h"
#include "basalt/dialogs.h"
#include "basalt/forms/columnbinding.h"
#include "basalt/widgets/datetimeedit.h"
#include "basalt/widgets/treecombobox.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTabWidget>

namespace tavro {

namespace {

// The sex is stored as the radio button's caption, so these texts are both the captions and the
// values compared when a record is read.
const QString Male = QStringLiteral("男");
const QString Female = QStringLiteral("女");

} // namespace

TFmEmployee::TFmEmployee(QWidget *parent)
    : TModuleForm(parent)
{
    setObjectName(QStringLiteral("TFmEmployee"));
    setWindowTitle(QStringLiteral("员工"));
    buildPersonalPage();
    buildWorkPage();
}

TFmEmployee::~TFmEmployee() = default;

void TFmEmployee::buildPersonalPage()
{
    HRFieldGrid g(TabSheetBase);
    EditName = g.edit("EditName", QStringLiteral("姓  名"), "vCustomerName");
    TreeComboDepart = g.departments("TreeComboDepart", QStringLiteral("部  门"));
    EditTel = g.edit("EditTel", QStringLiteral("电  话"), "vTel", QStringLiteral("座机"));
    EditMobile = g.edit("EditMobile", QStringLiteral("手  机"), "vMobile");
    EditHousePhone = g.edit("EditHousePhone", QStringLiteral("家庭电话"), "vHousePhone");
    EditMail = g.edit("EditMail", QStringLiteral("邮  箱"), "vMail");
    EditEmergent = g.edit("EditEmergent", QStringLiteral("紧急联系人"), "vEmergent");
    EditIdentity = g.edit("EditIdentity", QStringLiteral("身份证号"), "vIdentity");
    EditIdAddress = g.edit("EditIdAddress", QStringLiteral("身份证地址"), "vIdAddress");
    EditAddress = g.edit("EditAddress", QStringLiteral("现住址"), "vAddress");

    auto *sex = new QWidget(TabSheetBase);
    sex->setObjectName(QStringLiteral("PanelSex"));
    auto *sexLayout = new QHBoxLayout(sex);
    sexLayout->setContentsMargins(0, 0, 0, 0);
    rbSex1 = new QRadioButton(Male, sex);
    rbSex1->setObjectName(QStringLiteral("rbSex1"));
    // A freshly built form starts with rbSex1 checked.
    rbSex1->setChecked(true);
    rbSex2 = new QRadioButton(Female, sex);
    rbSex2->setObjectName(QStringLiteral("rbSex2"));
    sexLayout->addWidget(rbSex1);
    sexLayout->addWidget(rbSex2);
    sexLayout->addStretch(1);
    g.add(QStringLiteral("性  别"), sex);

    EditEmpCode = g.edit("EditEmpCode", QStringLiteral("工  号"), "vEmpCode");
    DateBirth = g.date("DateBirth", QStringLiteral("生  日"), "dBirthday");
    // No column is given, so the age is filled only by ReadMasterData and never written back.
    EditAge = g.number("EditAge", QStringLiteral("年  龄"), nullptr, QStringLiteral("年龄"));
    // Shown only: the age follows from the birthday and is not stored.
    EditAge->setReadOnly(true);
    ComboMarried = g.list("ComboMarried", QStringLiteral("婚  否"), "vMarried");
    ComboPolity = g.list("ComboPolity", QStringLiteral("政治面貌"), "vPolity");
    EditHometown = g.edit("EditHometown", QStringLiteral("籍  贯"), "vHometown");
    EditvHouseholdRegister = g.edit("EditvHouseholdRegister", QStringLiteral("户  籍"), "vHouseholdRegister");

    Memo = g.memo("Memo", QStringLiteral("备  注"));
    g.finish();
}

void TFmEmployee::buildWorkPage()
{
    // The work page is added to PageControl after the personal page, so it is the later tab.
    TabSheetBusi = new QWidget(PageControl);
    TabSheetBusi->setObjectName(QStringLiteral("TabSheetBusi"));
    PageControl->addTab(TabSheetBusi, QStringLiteral("工作信息"));
    HRFieldGrid g(TabSheetBusi);
    ComboKind = g.list("ComboKind", QStringLiteral("工  种"), "vKind", QStringLiteral("工种"));
    ComboPosition = g.list("ComboPosition", QStringLiteral("职  务"), "vPosition", QStringLiteral("职务"));
    EditTitle = g.edit("EditTitle", QStringLiteral("职  称"), "vTitle", QStringLiteral("职称"));
    ComboSource = g.list("ComboSource", QStringLiteral("来  源"), "vSource", QStringLiteral("来源"));
    ComboBoxvLanguageLevel = g.list("ComboBoxvLanguageLevel", QStringLiteral("外语水平"), "vLanguageLevel",
                                    QStringLiteral("外语水平"));
    EditSalary = g.number("EditSalary", QStringLiteral("薪  资"), "fSalary", QStringLiteral("薪资"));
    ComboSecure = g.list("ComboSecure", QStringLiteral("保  险"), "vSecure", QStringLiteral("保险"));
    DateIn = g.date("DateIn", QStringLiteral("入职日期"), "dInDate", QStringLiteral("入职日期"));
    DateOfficial = g.date("DateOfficial", QStringLiteral("转正日期"), "dOfficial", QStringLiteral("转正日期"));
    DateOut = g.date("DateOut", QStringLiteral("离职日期"), "dOutDate", QStringLiteral("离职日期"));
    ComboDegree = g.list("ComboDegree", QStringLiteral("学  历"), "vDegree", QStringLiteral("学历"));
    EditUniversity = g.edit("EditUniversity", QStringLiteral("院  校"), "vUniversity", QStringLiteral("院校"));
    EditProfessional = g.edit("EditProfessional", QStringLiteral("专  业"), "vProfessional", QStringLiteral("专业"));
    DateGraduate = g.date("DateGraduate", QStringLiteral("毕业时间"), "dGraduate", QStringLiteral("毕业时间"));
    ComboBoxvComputerLevel = g.list("ComboBoxvComputerLevel", QStringLiteral("计算机水平"), "vComputerLevel",
                                    QStringLiteral("计算机水平"));
    EditOtherSkills = g.edit("EditOtherSkills", QStringLiteral("其他技能"), "vOtherSkills", QStringLiteral("其他技能"));
    DateJobStart = g.date("DateJobStart", QStringLiteral("工作起始日期"), "dJobStart", QStringLiteral("工作起始日期"));
    DateJobRecent = g.date("DateJobRecent", QStringLiteral("最近工作时间"), "dJobRecent", QStringLiteral("最近工作时间"));
    EditRecentPost = g.edit("EditRecentPost", QStringLiteral("最近工作岗位"), "vRecentPost", QStringLiteral("最近工作岗位"));
    EditRecentPosition = g.edit("EditRecentPosition", QStringLiteral("最近职务"), "vRecentPosition",
                                QStringLiteral("最近职务"));
    g.finish();
}

void TFmEmployee::InitTBField()
{
    // Set before the base call so that it runs with them; DocKind is also the numbering kind that
    // SaveMasterData hands to GetReceiptNo.
    MenuPath = QStringLiteral("行政.*员工");
    DocKind = QStringLiteral("员工");
    TModuleForm::InitTBField();
}

void TFmEmployee::ClearData()
{
    TModuleForm::ClearData();
    // The department combo is filled by hand in ReadMasterData, so it is emptied here by hand as
    // well.
    TreeComboDepart->SetText(QString());
    // An age left from the record shown before would pass for the next one's.
    EditAge->clear();
}

void TFmEmployee::ReadMasterData()
{
    // The base read comes first so the hand-filled controls below override whatever it set.
    TModuleForm::ReadMasterData();
    const DataSet &row = *DataSetMaster;
    m_employeeCode = row.FieldByName(QStringLiteral("vCode")).AsString();

    const QString sex = row.FieldByName(QStringLiteral("vSex")).AsString();
    // A stored value matching neither caption, an empty one for instance, leaves both buttons
    // unchecked instead of keeping the previous record's choice.
    if (sex == Male)
        rbSex1->setChecked(true);
    else if (sex == Female)
        rbSex2->setChecked(true);
    else
        hrwidgets::uncheck(rbSex1, rbSex2);

    hrwidgets::showDepartment(TreeComboDepart, row);

    const Field &birthday = row.FieldByName(QStringLiteral("dBirthday"));
    // A null birthday becomes an invalid QDate, for which ageOf gives none and EditAge stays as
    // ClearData left it; for a birthday of 1990-12-31 and a today of 2024-01-01 the age shown is
    // 34, since only the calendar years count.
    const std::optional<int> age = staffrules::ageOf(birthday.IsNull() ? QDate() : birthday.AsDateTime().date(),
                                                     m_today.isValid() ? m_today : QDate::currentDate());
    if (age)
        EditAge->setText(hrwidgets::wholeNumber(*age));
    hrwidgets::formatWhole(EditSalary);
}

void TFmEmployee::ControlEditState(bool readOnly)
{
    TModuleForm::ControlEditState(readOnly);
    // New stays enabled while viewing, or while editing a record not yet stored (DocExists false);
    // while a stored record is edited it is disabled.
    BtnNew->setEnabled(readOnly || !DocExists);
    // The controls the editor fills itself follow the bound ones.
    for (QWidget *w : {static_cast<QWidget *>(TreeComboDepart), static_cast<QWidget *>(rbSex1),
                       static_cast<QWidget *>(rbSex2)})
        ColumnBinding::setControlReadOnly(w, readOnly);
}

void TFmEmployee::BtnNewClick()
{
    // The question is asked only when editing with changes; answering no keeps what was typed and
    // does not start a new record.
    if (IsEditing() && IsModified()
        && !Dialogs::instance().question(QStringLiteral("新员工的资料尚未保存，确定要放弃吗？")))
        return;
    TModuleForm::BtnNewClick();
}

void TFmEmployee::SaveMasterData()
{
    TModuleForm::SaveMasterData();
    // The code is drawn only at the first save, after the base has written the bound columns; a
    // stored record keeps the vCode it was read with.
    if (!DocExists) {
        m_employeeCode = TClientUtils::GetReceiptNo(Connection(), DocKind);
        DataSetMaster->FieldByName(QStringLiteral("vCode")).SetValue(m_employeeCode);
    }
    // With neither button checked vSex is not set here, so it keeps whatever the base save left in
    // it.
    if (rbSex1->isChecked())
        DataSetMaster->FieldByName(QStringLiteral("vSex")).SetValue(rbSex1->text());
    else if (rbSex2->isChecked())
        DataSetMaster->FieldByName(QStringLiteral("vSex")).SetValue(rbSex2->text());
    // The department combo's "code|name" text goes out with "|" as separator to fill vDepartCode
    // and vDepartment.
    SaveMultiData({QStringLiteral("vDepartCode"), QStringLiteral("vDepartment")}, QStringLiteral("|"),
                  TreeComboDepart->Text());
}

} // namespace tavro
