/*
 * Runs the labour-contract editor form. The constructor lays out bound fields on the base tab
 * through HRFieldGrid, and each department change refills the employee list from staffrules.
 * Reading a record shows its department, refills that department's employees and reselects the
 * stored "number|name" item. Saving gives a receipt code only to a new document, splits the
 * department and employee texts into code and name, and stores the employee number as a 64-bit
 * integer or null. An app link can preselect an employee by number through the same
 * department-then-employee path, and m_employeeNo and m_contractCode keep the last values read or
 * linked.
 */
#include "tavro/hr/fmhrcontract.h"

#include "hrwidgets.h"
#include "tavro/hr/staffrules.h"

#include "basalt/clientutils.h"
#include "basalt/dataset.h"
#include "basalt/dialogs.h"
#include "basalt/errors.h"
#include "basalt/forms/columnbinding.h"
#include "basalt/guardedconnect.h"
#include "basalt/widgets/datetimeedit.h"
#include "basalt/widgets/treecombobox.h"
#include "tavro/frame/applink.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>

namespace tavro {

TFmHRContract::TFmHRContract(QWidget *parent)
    : TModuleForm(parent)
{
    setObjectName(QStringLiteral("TFmHRContract"));
    setWindowTitle(QStringLiteral("劳动合同"));
    // Rows go into the grid in the order they are added, so the hand-built term row sits between
    // the contract number and the memo, and g.finish() is called after the last one.
    HRFieldGrid g(TabSheetBase);
    TreeComboDepart = g.departments("TreeComboDepart", QStringLiteral("部  门"));
    ComboCustomer = g.list("ComboCustomer", QStringLiteral("员  工"), nullptr, QStringLiteral("员工"));
    ComboKind = g.list("ComboKind", QStringLiteral("工  种"), "vKind");
    ComboPosition = g.list("ComboPosition", QStringLiteral("职  务"), "vPosition");
    ComboOperator = g.list("ComboOperator", QStringLiteral("经手人"), "vOperator");
    EditSalary = g.number("EditSalary", QStringLiteral("薪  资"), "fSalary");
    DateSign = g.date("DateSign", QStringLiteral("签订日期"), "dDate");
    DateStart = g.date("DateStart", QStringLiteral("开始日期"), "dStartDate");
    DateEnd = g.date("DateEnd", QStringLiteral("终止日期"), "dEndDate");
    ComboBoxvContractName = g.list("ComboBoxvContractName", QStringLiteral("名  称"), "vContractName", {}, true);
    ComboBoxvContractKind = g.list("ComboBoxvContractKind", QStringLiteral("类  型"), "vContractKind", {}, true);
    ComboBoxvContractEdition = g.list("ComboBoxvContractEdition", QStringLiteral("版  本"), "vContractEdition", {}, true);
    EditvContractNo = g.edit("EditvContractNo", QStringLiteral("编  号"), "vContractNo");

    // The term in years, with its unit after the field.
    auto *term = new QWidget(TabSheetBase);
    auto *termLayout = new QHBoxLayout(term);
    termLayout->setContentsMargins(0, 0, 0, 0);
    // Built by hand rather than through the grid so its unit label can sit on the same row, and
    // tagged with fTimeLimit in the same TextHint property.
    EditfTimeLimit = new QLineEdit(term);
    EditfTimeLimit->setObjectName(QStringLiteral("EditfTimeLimit"));
    EditfTimeLimit->setProperty("TextHint", QStringLiteral("fTimeLimit"));
    EditfTimeLimit->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Stretch factor 1 lets the edit take the spare width while the unit label keeps its own size.
    termLayout->addWidget(EditfTimeLimit, 1);
    termLayout->addWidget(new QLabel(QStringLiteral("年"), term));
    g.add(QStringLiteral("期  限"), term);

    Memo = g.memo("Memo", QStringLiteral("备  注"));
    g.finish();

    // Only the department combo is wired: picking a department rebuilds the employee list, and the
    // employee combo has no handler of its own.
    connectGuarded(TreeComboDepart, &QComboBox::currentTextChanged, this, &TFmHRContract::TreeComboDepartChange);
}

TFmHRContract::~TFmHRContract() = default;

void TFmHRContract::InitTBField()
{
    // Path and kind are set before the base call so that it runs with this editor's values; the
    // list form uses a different path.
    MenuPath = QStringLiteral("行政.*合同");
    DocKind = QStringLiteral("劳动合同");
    TModuleForm::InitTBField();
}

void TFmHRContract::ClearData()
{
    TModuleForm::ClearData();
    // The base clear is followed by emptying the department tree combo's text here.
    TreeComboDepart->SetText(QString());
}

void TFmHRContract::ControlEditState(bool readOnly)
{
    TModuleForm::ControlEditState(readOnly);
    // Department and employee combos follow the same read-only state the base applies to the rest
    // of the form.
    ColumnBinding::setControlReadOnly(TreeComboDepart, readOnly);
    ColumnBinding::setControlReadOnly(ComboCustomer, readOnly);
}

void TFmHRContract::TreeComboDepartChange()
{
    // Cleared first, so an empty department leaves no employees from the one chosen before.
    ComboCustomer->clear();
    const QString department = TreeComboDepart->Text();
    if (department.isEmpty())
        return;
    ComboCustomer->addItems(staffrules::employeesOfDepartment(Connection(), department));
    // A refill leaves no employee chosen; the user or selectEmployee picks one.
    ComboCustomer->setCurrentIndex(-1);
}

void TFmHRContract::selectEmployee(const QString &item)
{
    // Items have the form "number|name", so an exact match is tried first.
    int index = ComboCustomer->findText(item);
    // A contract keeps the name as cut when it was stored (or as it was then): the number
    // still names the employee.
    if (index < 0)
        index = ComboCustomer->findText(item.section(QLatin1Char('|'), 0, 0) + QLatin1Char('|'), Qt::MatchStartsWith);
    // Example: a stored "12|Li" that is no longer listed while "12|Li Ming" is: section gives
    // "12", and the prefix "12|" finds the newer item. If neither search matches, index is -1 and
    // no employee is selected.
    ComboCustomer->setCurrentIndex(index);
}

bool TFmHRContract::selectEmployeeByNo(const QString &employeeNo)
{
    // An empty number counts as success with nothing selected.
    if (employeeNo.isEmpty())
        return true;
    const staffrules::EmployeePlace place = staffrules::employeePlace(Connection(), employeeNo);
    // An empty department from employeePlace is taken as "no such employee": false is returned and
    // the combos are left untouched.
    if (place.department.isEmpty())
        return false;
    TreeComboDepart->SetText(place.department);
    // Called directly so the employee list is filled for the new department before selectEmployee
    // searches it.
    TreeComboDepartChange();
    selectEmployee(place.item);
    return true;
}

void TFmHRContract::ApplinkInit(const QString &params, bool &show)
{
    TModuleForm::ApplinkInit(params, show);
    const ApplinkParams p(params);
    const bool named = p.contains(QStringLiteral("iCustomerNo"));
    // A contract the link opened shows its own employee.
    if (!named && DocExists)
        return;
    // Without iCustomerNo the number becomes "0". Its lookup still runs, but a failed lookup gives
    // no warning because named is false.
    m_employeeNo = named ? p.value(QStringLiteral("iCustomerNo")).trimmed() : QStringLiteral("0");
    guarded([&] {
        // Without a number there is nothing to preselect; a number that names nobody is the
        // caller's mistake and is said so, the form staying as it was.
        if (!selectEmployeeByNo(m_employeeNo) && named)
            Dialogs::instance().warning(QStringLiteral("员工不存在或已被删除：%1").arg(m_employeeNo));
    });
}

void TFmHRContract::ReadMasterData()
{
    TModuleForm::ReadMasterData();
    const DataSet &row = *DataSetMaster;
    // Code and employee number are kept in members besides being shown.
    m_contractCode = row.FieldByName(QStringLiteral("vCode")).AsString();
    m_employeeNo = row.FieldByName(QStringLiteral("iCustomerNo")).AsString();
    hrwidgets::showDepartment(TreeComboDepart, row);
    TreeComboDepartChange();
    // Rebuilds the item text the list uses, e.g. number 12 and name "Li" give "12|Li".
    selectEmployee(m_employeeNo + QLatin1Char('|') + row.FieldByName(QStringLiteral("vCustomerName")).AsString());
    hrwidgets::formatWhole(EditSalary);
    hrwidgets::formatWhole(EditfTimeLimit);
}

void TFmHRContract::SaveMasterData()
{
    TModuleForm::SaveMasterData();
    DataSet &row = *DataSetMaster;
    if (!DocExists) {
        // Only a new document draws a receipt code for DocKind; a stored contract keeps the code
        // it was read with.
        m_contractCode = TClientUtils::GetReceiptNo(Connection(), DocKind);
        row.FieldByName(QStringLiteral("vCode")).SetValue(m_contractCode);
    }
    const staffrules::CodeName department = staffrules::splitCodeName(TreeComboDepart->Text());
    row.FieldByName(QStringLiteral("vDepartCode")).SetValue(department.code);
    row.FieldByName(QStringLiteral("vDepartment")).SetValue(department.name);
    const staffrules::CodeName employee = staffrules::splitCodeName(ComboCustomer->currentText());
    bool isNumber = false;
    const qint64 number = employee.code.toLongLong(&isNumber);
    // When the code part of the employee text parses as an integer it is stored as a number, e.g.
    // "12" gives 12; an empty or non-numeric code stores null.
    row.FieldByName(QStringLiteral("iCustomerNo")).SetValue(isNumber ? QVariant(number) : QVariant());
    row.FieldByName(QStringLiteral("vCustomerName")).SetValue(employee.name);
}

} // namespace tavro
