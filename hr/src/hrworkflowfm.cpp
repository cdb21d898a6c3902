/*
 * Edits one work-flow record on the base tab of a module form. The category, dates, department,
 * employee, result, hand-over users, content and memo are laid out through HRFieldGrid. Start and
 * end are each split across a date picker and a time picker: ReadMasterData loads one stored
 * datetime into both, and StartTime and EndTime join them again for checking and saving. Pairs
 * such as code and category, or department code and name, are shown as "code|name" and saved as
 * two columns. Deleting is limited to the record's creator, and saving requires an end after the
 * start and content within a byte limit.
 */
#include "tavro/hr/hrworkflowfm.h"

#include "hrwidgets.h"
#include "tavro/hr/noticerules.h"
#include "tavro/hr/workflowrules.h"

#include "basalt/dataset.h"
#include "basalt/dialogs.h"
#include "basalt/forms/columnbinding.h"
#include "basalt/guardedconnect.h"
#include "basalt/widgets/buttonedit.h"
#include "basalt/widgets/datetimeedit.h"
#include "basalt/widgets/searchdlg.h"
#include "basalt/widgets/treecombobox.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTabWidget>

namespace tavro {

namespace {

// A stretch factor of 1 lets the date and time pickers share the box evenly.
TDateTimeEdit *pickerIn(QWidget *parent, QHBoxLayout *layout, const char *name, const QString &format)
{
    auto *d = new TDateTimeEdit(parent);
    d->setObjectName(QString::fromLatin1(name));
    d->SetFormat(format);
    layout->addWidget(d, 1);
    return d;
}

// The date of one picker at the time of the other; an empty time counts as midnight.
QDateTime combine(const TDateTimeEdit *date, const TDateTimeEdit *time)
{
    // Without a date the result is invalid, whatever the time picker holds.
    if (date->IsNull())
        return QDateTime();
    return QDateTime(date->Value().date(), time->IsNull() ? QTime(0, 0) : time->Value().time());
}

} // namespace

THR_WorkflowFm::THR_WorkflowFm(QWidget *parent)
    : TModuleForm(parent)
{
    setObjectName(QStringLiteral("THR_WorkflowFm"));
    setWindowTitle(QStringLiteral("工作流"));
    PageControl->setTabText(0, QStringLiteral("工作流"));

    HRFieldGrid g(TabSheetBase);
    TreecomboKind = new TTreeComboBox(TabSheetBase);
    TreecomboKind->setObjectName(QStringLiteral("TreecomboKind"));
    TreecomboKind->setProperty("Hint", QStringLiteral("类别"));
    TreecomboKind->setMinimumWidth(200);
    g.add(QStringLiteral("类  别"), TreecomboKind);
    dtpDate = g.date("dtpDate", QStringLiteral("日  期"), nullptr, QStringLiteral("dDate"));

    // Builds one date-and-time row. It returns the two pickers and the grid's caption through the
    // reference parameters, so the members are set by the calls below.
    auto span = [&](const char *dateName, const char *timeName, const QString &caption, TDateTimeEdit *&date,
                    TDateTimeEdit *&time, QLabel *&label, const char *labelName) {
        auto *box = new QWidget(TabSheetBase);
        auto *layout = new QHBoxLayout(box);
        layout->setContentsMargins(0, 0, 0, 0);
        date = pickerIn(box, layout, dateName, QStringLiteral("yyyy-MM-dd"));
        time = pickerIn(box, layout, timeName, QStringLiteral("HH:mm"));
        label = g.add(caption, box);
        label->setObjectName(QString::fromLatin1(labelName));
    };
    span("DateStart", "TimeStart", QStringLiteral("开始时间"), DateStart, TimeStart, LabelStart, "LabelStart");
    span("DateEnd", "TimeEnd", QStringLiteral("结束时间"), DateEnd, TimeEnd, LabelEnd, "LabelEnd");

    EditDepartment = g.edit("EditDepartment", QStringLiteral("部  门"), nullptr);
    EditDepartment->setReadOnly(true);
    EditUserName = g.edit("EditUserName", QStringLiteral("员  工"), "vUserName");
    EditUserName->setReadOnly(true);
    EditResult = g.edit("EditResult", QStringLiteral("工作结果"), "vResult");
    BtnEditTakeOver = new TButtonEdit(TabSheetBase);
    BtnEditTakeOver->setObjectName(QStringLiteral("BtnEditTakeOver"));
    BtnEditTakeOver->setProperty("TextHint", QStringLiteral("vTakeOver"));
    g.add(QStringLiteral("工作交接"), BtnEditTakeOver);
    MemoText = new QPlainTextEdit(TabSheetBase);
    MemoText->setObjectName(QStringLiteral("MemoText"));
    MemoText->setProperty("Hint", QStringLiteral("vText"));
    g.wide(QStringLiteral("内  容"), MemoText);
    MemoMemo = g.memo("MemoMemo", QStringLiteral("备  注"));
    g.finish();

    SetStatusPanelCount(4);
    connectGuarded(BtnEditTakeOver, &TButtonEdit::ButtonClick, this, &THR_WorkflowFm::BtnEditTakeOverButtonClick);
}

THR_WorkflowFm::~THR_WorkflowFm() = default;

void THR_WorkflowFm::InitTBField()
{
    MenuPath = QStringLiteral("行政.*工作流");
    DocKind = QStringLiteral("工作流");
    TModuleForm::InitTBField();
}

void THR_WorkflowFm::ControlEditState(bool readOnly)
{
    TModuleForm::ControlEditState(readOnly);
    // Signing is possible only while viewing a record that already exists, never while editing.
    BtnSign->setEnabled(readOnly && DocExists);
    // These five controls are switched through ColumnBinding here along with the base class's own
    // handling.
    for (QWidget *w : std::initializer_list<QWidget *>{TreecomboKind, DateStart, TimeStart, DateEnd, TimeEnd})
        ColumnBinding::setControlReadOnly(w, readOnly);
}

QDateTime THR_WorkflowFm::StartTime() const
{
    return combine(DateStart, TimeStart);
}

QDateTime THR_WorkflowFm::EndTime() const
{
    return combine(DateEnd, TimeEnd);
}

bool THR_WorkflowFm::CheckCanDelete()
{
    if (!TModuleForm::CheckCanDelete())
        return false;
    // A row with no vCreator field counts as an empty creator for the check.
    const Field *creator = DataSetMaster->FindField(QStringLiteral("vCreator"));
    if (!workflowrules::isCreator(creator ? creator->AsString() : QString(), UserName)) {
        Dialogs::instance().warning(QStringLiteral("不是本人创建，不能修改或删除！"));
        return false;
    }
    return true;
}

bool THR_WorkflowFm::CheckInputData()
{
    const QDateTime start = StartTime();
    const QDateTime end = EndTime();
    // The date pickers are given the combined values before the checks run.
    DateStart->SetValue(start);
    DateEnd->SetValue(end);
    // The end must be strictly later than the start. For example, 09:00 to 09:00 on the same day
    // is rejected, as is a missing start or end date.
    if (!end.isValid() || !start.isValid() || end <= start) {
        Dialogs::instance().inputError(QString::fromUtf8("%1应大于%2").arg(LabelEnd->text(), LabelStart->text()));
        DateEnd->setFocus();
        return false;
    }
    if (MemoText->toPlainText().isEmpty()) {
        Dialogs::instance().inputError(QStringLiteral("内容尚未填写！"));
        MemoText->setFocus();
        return false;
    }
    // The limit is in GBK bytes (WorkflowTextBytes), not characters. An empty message means the
    // text fits.
    const QString tooLong = noticerules::tooLongMessage(MemoText->toPlainText(), noticerules::WorkflowTextBytes);
    if (!tooLong.isEmpty()) {
        Dialogs::instance().inputError(tooLong);
        return false;
    }
    return true;
}

void THR_WorkflowFm::DoAdd()
{
    TModuleForm::DoAdd();
    // The department comes from the signed-in user's session, joined as "code|name". It is empty
    // only when both parts are empty.
    const QString code = hrwidgets::sessionValue("DepartCode");
    const QString name = hrwidgets::sessionValue("Department");
    EditDepartment->setText(code.isEmpty() && name.isEmpty() ? QString() : code + QLatin1Char('|') + name);
    EditUserName->setText(UserName);
    // Today at midnight is used as the record date and for both start and end dates.
    const QDateTime today(QDate::currentDate(), QTime(0, 0));
    dtpDate->SetValue(today);
    DateStart->SetValue(today);
    DateEnd->SetValue(today);
}

void THR_WorkflowFm::ApplinkDoAdd(const QString &)
{
    // Work-flow records are begun by their employee in the editor, never preset by a link.
}

void THR_WorkflowFm::ClearData()
{
    TModuleForm::ClearData();
    TreecomboKind->SetText(QString());
    EditDepartment->clear();
    for (TDateTimeEdit *d : {DateStart, TimeStart, DateEnd, TimeEnd})
        d->Clear();
    // The status captions stay without values until showStatus fills them from a record.
    SetStatusText(0, QStringLiteral("编号："));
    SetStatusText(1, QStringLiteral("用户："));
    SetStatusText(2, QStringLiteral("状态："));
}

void THR_WorkflowFm::ReadMasterData()
{
    TModuleForm::ReadMasterData();
    const DataSet &row = *DataSetMaster;
    // Joins a code column and a name column into "code|name", or gives empty text when both are
    // empty. This is the form that SaveMasterData hands back with "|" as separator.
    auto pair = [&row](const char *code, const char *name) {
        const QString c = row.FieldByName(QString::fromLatin1(code)).AsString();
        const QString n = row.FieldByName(QString::fromLatin1(name)).AsString();
        return c.isEmpty() && n.isEmpty() ? QString() : c + QLatin1Char('|') + n;
    };
    TreecomboKind->SetText(pair("vCode", "vKind"));
    EditDepartment->setText(pair("vDepartCode", "vDepartment"));
    const QDateTime start = row.FieldByName(QStringLiteral("dDate1")).AsDateTime();
    const QDateTime end = row.FieldByName(QStringLiteral("dDate2")).AsDateTime();
    // Both pickers of a pair receive the same datetime; each shows only its own part through its
    // format.
    DateStart->SetValue(start);
    TimeStart->SetValue(start);
    DateEnd->SetValue(end);
    TimeEnd->SetValue(end);
    showStatus();
}

void THR_WorkflowFm::SaveMasterData()
{
    TModuleForm::SaveMasterData();
    SaveMultiData({QStringLiteral("vCode"), QStringLiteral("vKind")}, QStringLiteral("|"), TreecomboKind->Text());
    SaveMultiData({QStringLiteral("vDepartCode"), QStringLiteral("vDepartment")}, QStringLiteral("|"),
                  EditDepartment->text());
    const QDateTime start = StartTime();
    const QDateTime end = EndTime();
    DataSet &row = *DataSetMaster;
    // An invalid start or end is stored as a null value rather than an invalid datetime.
    row.FieldByName(QStringLiteral("dDate1")).SetValue(start.isValid() ? QVariant(start) : QVariant());
    row.FieldByName(QStringLiteral("dDate2")).SetValue(end.isValid() ? QVariant(end) : QVariant());
    // The day span is computed from the same combined values that were just stored.
    row.FieldByName(QStringLiteral("fDays")).SetValue(workflowrules::spanDays(start, end));
}

void THR_WorkflowFm::showStatus()
{
    const DataSet &row = *DataSetMaster;
    // DocNo and the row's user and sign state fill the three status panels that ClearData empties.
    SetStatusText(0, QStringLiteral("编号：") + QString::number(DocNo));
    SetStatusText(1, QStringLiteral("用户：") + row.FieldByName(QStringLiteral("vUserName")).AsString());
    SetStatusText(2, QStringLiteral("状态：") + row.FieldByName(QStringLiteral("vSignState")).AsString());
}

void THR_WorkflowFm::BtnEditTakeOverButtonClick()
{
    // The dialog edits a copy, and the field changes only when the dialog returns true.
    QString users = BtnEditTakeOver->text();
    if (TUtils_SearchDlg::GetUsers(this, true, users))
        BtnEditTakeOver->setText(users);
}

} // namespace tavro
