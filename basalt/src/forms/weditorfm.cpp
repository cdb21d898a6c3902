/*
 * Provides the base single-record document editor: one master row of MasterTable, keyed by
 * MasterKey, shown in controls bound by column under PageControl. The form is read-only while
 * browsing and editable after New, Edit or Copy; ControlEditState switches controls and toolbar
 * buttons, and the m_editing, m_modified and m_loading flags decide whether changes count as
 * unsaved. Loading runs RefreshData, which queries DataSetMaster by DocNo, then ReadMasterData,
 * which copies the row into the controls; saving runs prepareMasterRow, SaveMasterData, Post and
 * SaveDataSet, with record conflicts reported to the user. App links open, create, edit or delete
 * records, and each save or delete emits recordChanged so other forms can update.
 */
#include "basalt/forms/weditorfm.h"

#include "basalt/connection.h"
#include "basalt/dataset.h"
#include "basalt/dberror.h"
#include "basalt/dialogs.h"
#include "basalt/errors.h"
#include "basalt/forms/columnbinding.h"
#include "basalt/forms/dataenvironment.h"
#include "basalt/recordconflict.h"
#include "basalt/widgets/treecombobox.h"
#include "tavro/frame/applink.h"

#include <QAbstractButton>
#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QStatusBar>
#include <QTabWidget>
#include <QTextEdit>
#include <QToolBar>
#include <QVBoxLayout>

namespace tavro {

TWEditorFm::TWEditorFm(QWidget *parent)
    : TWBaseFm(parent)
    , DataSetMaster(std::make_unique<DataSet>())
{
    BtnNew = addToolAction(Style::Action::New, [this] { BtnNewClick(); });
    BtnEdit = addToolAction(Style::Action::Edit, [this] { BtnEditClick(); });
    BtnSave = addToolAction(Style::Action::Save, [this] { BtnSaveClick(); });
    BtnDelete = addToolAction(Style::Action::Delete, [this] { BtnDeleteClick(); });
    BtnCancel = addToolAction(Style::Action::Cancel, [this] { BtnCancelClick(); });
    ToolBar->addSeparator();
    BtnCopy = addToolAction(Style::Action::Copy, [this] { BtnCopyClick(); });
    BtnPrint = addToolAction(Style::Action::Print, [this] { BtnPrintClick(); });
    BtnSetup = addToolAction(Style::Action::Setup, [this] { BtnSetupClick(); });
    ToolBar->addSeparator();
    BtnPrior = addToolAction(Style::Action::Previous, [this] { BtnPriorClick(); });
    BtnNext = addToolAction(Style::Action::Next, [this] { BtnNextClick(); });

    PageControl = new QTabWidget(this);
    PageControl->setObjectName(QStringLiteral("PageControl"));
    TabSheetBase = new QWidget(PageControl);
    TabSheetBase->setObjectName(QStringLiteral("TabSheetBase"));
    PageControl->addTab(TabSheetBase, QStringLiteral("基本信息"));
    BodyLayout()->addWidget(PageControl, 1);
    // A new editor starts read-only with no document, so only New and navigation are enabled.
    ControlEditState(true);
}

TWEditorFm::~TWEditorFm() = default;

QWidget *TWEditorFm::BindingRoot() const
{
    // Bindings, clearing and read-only switching search only under PageControl, so toolbar widgets
    // are never bound.
    return PageControl;
}

// ---- set-up

void TWEditorFm::RunSetup()
{
    // The field hook runs before the kind lookup; it is empty here.
    InitTBField();
    const DocKindInfo kind = DataEnvironment().GetDocKind(DocKind);
    // Values already set are kept; the document kind only fills in what is blank.
    if (MasterTable.isEmpty())
        MasterTable = kind.table;
    if (MasterKey.isEmpty())
        MasterKey = kind.keyField;
    if (windowTitle().isEmpty())
        setWindowTitle(kind.caption.isEmpty() ? DocKind : kind.caption);
    // Only the default first tab caption is renamed.
    if (PageControl->tabText(0) == QStringLiteral("基本信息") && !DocKind.isEmpty())
        PageControl->setTabText(0, kind.caption.isEmpty() ? DocKind : kind.caption);
    // With DocNo still 0 this opens an empty row set of the table, whose columns the bindings then
    // use for their types.
    RefreshData();
    InitPageData();
    trackChanges();
    ClearData();
    ControlEditState(true);
}

void TWEditorFm::InitTBField()
{
}

void TWEditorFm::InitPageData()
{
    // Pick lists without items of their own take the dictionary list named by their "dict"
    // property, their column or their hint; department trees take the department table.
    const DataSet *master = DataSetMaster.get();
    for (QComboBox *combo : BindingRoot()->findChildren<QComboBox *>()) {
        // Lists that already have items are left alone.
        if (combo->count() > 0)
            continue;
        const QString hint = combo->property("Hint").toString().trimmed();
        const QString column = ColumnBinding::columnOf(combo, master);
        if (auto *tree = qobject_cast<TTreeComboBox *>(combo)) {
            // Department trees are matched by the department hint or a vDepartCode column, letter
            // case ignored.
            if (hint == QStringLiteral("部门") || column.compare(QStringLiteral("vDepartCode"), Qt::CaseInsensitive) == 0) {
                tree->SetItemsBySQL(Connection(), QStringLiteral("SELECT vDepartCode, vDepartment, vParentCode FROM Dic_Department "
                                                                 "ORDER BY iOrder, vDepartCode"));
                continue;
            }
        }
        QStringList items;
        QString dictName;
        // The "dict" property is tried first, then the column, then the hint; the first name with
        // a non-empty list is used.
        for (const QString &name : {combo->property("dict").toString(), column, hint}) {
            if (name.isEmpty())
                continue;
            items = DataEnvironment().GetDictItems(name);
            if (!items.isEmpty()) {
                dictName = name;
                break;
            }
        }
        if (items.isEmpty())
            continue;
        if (auto *tree = qobject_cast<TTreeComboBox *>(combo)) {
            QList<TTreeComboBox::Row> rows;
            // Every row gets an empty parent, so a dictionary fills the tree as a flat list.
            for (const auto &[code, name] : DataEnvironment().GetDictPairs(dictName))
                rows.append({code, name, QString()});
            tree->SetRows(rows);
        } else {
            combo->addItems(items);
        }
        // Leaves nothing chosen, so a new record does not silently take the first entry.
        combo->setCurrentIndex(-1);
    }
}

void TWEditorFm::trackChanges()
{
    auto changed = [this] {
        // Changes made by code while loading, or while browsing, never mark the form modified.
        if (m_editing && !m_loading)
            m_modified = true;
    };
    for (const ColumnBinding::Binding &b : ColumnBinding::bindings(BindingRoot(), DataSetMaster.get())) {
        QWidget *w = b.widget;
        // The marker stops a second call from connecting the same widget twice.
        if (w->property("tavroTracked").toBool())
            continue;
        w->setProperty("tavroTracked", true);
        if (auto *e = qobject_cast<QLineEdit *>(w))
            connect(e, &QLineEdit::textChanged, this, changed);
        else if (auto *e = qobject_cast<QTextEdit *>(w))
            connect(e, &QTextEdit::textChanged, this, changed);
        else if (auto *e = qobject_cast<QPlainTextEdit *>(w))
            connect(e, &QPlainTextEdit::textChanged, this, changed);
        else if (auto *c = qobject_cast<QComboBox *>(w))
            connect(c, &QComboBox::currentTextChanged, this, changed);
        else if (auto *c = qobject_cast<QAbstractButton *>(w))
            connect(c, &QAbstractButton::toggled, this, changed);
        else if (auto *d = qobject_cast<QDateTimeEdit *>(w))
            connect(d, &QDateTimeEdit::dateTimeChanged, this, changed);
        else if (auto *s = qobject_cast<QSpinBox *>(w))
            connect(s, &QSpinBox::valueChanged, this, changed);
        else if (auto *s = qobject_cast<QDoubleSpinBox *>(w))
            connect(s, &QDoubleSpinBox::valueChanged, this, changed);
        // Direct child buttons, e.g. a group of radio buttons bound as one widget, also count as
        // edits.
        for (QAbstractButton *radio : w->findChildren<QAbstractButton *>(QString(), Qt::FindDirectChildrenOnly))
            connect(radio, &QAbstractButton::toggled, this, changed);
    }
}

// ---- the link entry

void TWEditorFm::ApplinkInit(const QString &params, bool &show)
{
    TWBaseFm::ApplinkInit(params, show);
    const ApplinkParams p(params);
    const QString key = p.value(QStringLiteral("KeyField")).trimmed();
    // Uppercased, so "Edit" and "edit" both match.
    const QString action = p.value(QStringLiteral("Action")).trimmed().toUpper();
    guarded([&] {
        // A key of "0" means no record, as does an empty one.
        if (!key.isEmpty() && key != QLatin1String("0") && !LoadDocument(key.toLongLong()))
            Dialogs::instance().warning(QStringLiteral("记录不存在或已被删除！"));
        // An explicit INSERT, or no action and no key, starts a new record, e.g. "KeyField=15"
        // alone only opens record 15.
        if (action == QLatin1String("INSERT") || (action.isEmpty() && (key.isEmpty() || key == QLatin1String("0")))) {
            ApplinkDoAdd(params);
        } else if (action == QLatin1String("EDIT")) {
            if (DocExists)
                BtnEditClick();
        } else if (action == QLatin1String("DELETE")) {
            if (DocExists)
                BtnDeleteClick();
            // The request was the whole job: the editor need not appear.
            show = false;
        }
    });
}

void TWEditorFm::ApplinkDoAdd(const QString &params)
{
    BtnNewClick();
    // Link values named like a bound column preset that control.
    const ApplinkParams p(params);
    // Presetting controls by code is not a user edit, so the form is not marked modified.
    m_loading = true;
    for (const ColumnBinding::Binding &b : ColumnBinding::bindings(BindingRoot(), DataSetMaster.get())) {
        if (!p.contains(b.column))
            continue;
        const Field *field = DataSetMaster->FindField(b.column);
        // A link value for a column the table lacks is converted as text.
        const FieldType type = field ? field->DataType() : FieldType::String;
        ColumnBinding::setControlValue(b.widget, ColumnBinding::toFieldValue(p.value(b.column), type), type);
    }
    m_loading = false;
}

// ---- loading

void TWEditorFm::RefreshData()
{
    if (MasterTable.isEmpty() || MasterKey.isEmpty())
        return;
    IConnection &connection = Connection();
    const Dialect &dialect = connection.dialect();
    // A DocNo of 0 opens only the table's structure, leaving an empty row set and no document.
    if (DocNo == 0) {
        connection.OpenInto(*DataSetMaster, dialect.emptyStructureQuery(MasterTable));
        DocExists = false;
        return;
    }
    // The identifiers are quoted for the connection's dialect and the number is bound as a
    // parameter.
    connection.OpenInto(*DataSetMaster,
                        QStringLiteral("SELECT * FROM ") + dialect.quoteIdentifier(MasterTable) + QStringLiteral(" WHERE ")
                            + dialect.quoteIdentifier(MasterKey) + QStringLiteral(" = :key"),
                        {{QStringLiteral("key"), DocNo}});
    DocExists = !DataSetMaster->IsEmpty();
}

bool TWEditorFm::LoadDocument(qint64 key)
{
    InitForm();
    DocNo = key;
    RefreshData();
    if (!DocExists) {
        // A missing record leaves the form blank with no document rather than on a stale number.
        DocNo = 0;
        ClearData();
        ControlEditState(true);
        return false;
    }
    // Filling the controls must not count as an edit.
    m_loading = true;
    ClearData();
    ReadMasterData();
    m_loading = false;
    ControlEditState(true);
    return true;
}

void TWEditorFm::ReadMasterData()
{
    ColumnBinding::readRecord(BindingRoot(), *DataSetMaster);
    updateStatus();
}

void TWEditorFm::ClearData()
{
    // The caller's flag is restored, so a clear inside LoadDocument keeps loading set until
    // ReadMasterData is done.
    const bool loading = m_loading;
    m_loading = true;
    ColumnBinding::clearControls(BindingRoot(), DataSetMaster.get());
    m_loading = loading;
    SetStatusText(0, QStringLiteral("编号："));
}

void TWEditorFm::updateStatus()
{
    SetStatusText(0, QStringLiteral("编号：") + (DocExists ? QString::number(DocNo) : QString()));
}

// ---- states

void TWEditorFm::ControlEditState(bool readOnly)
{
    m_editing = !readOnly;
    // Leaving edit mode forgets unsaved marks, so closing does not ask again.
    if (readOnly)
        m_modified = false;
    ColumnBinding::setReadOnly(BindingRoot(), readOnly, DataSetMaster.get());
    BtnNew->setEnabled(readOnly);
    // Commands that need a record stay off while there is none.
    BtnEdit->setEnabled(readOnly && DocExists);
    BtnDelete->setEnabled(readOnly && DocExists);
    BtnCopy->setEnabled(readOnly && DocExists);
    BtnPrint->setEnabled(readOnly && DocExists);
    BtnPrior->setEnabled(readOnly);
    BtnNext->setEnabled(readOnly);
    BtnSave->setEnabled(!readOnly);
    BtnCancel->setEnabled(!readOnly);
}

void TWEditorFm::DoAdd()
{
    m_loading = true;
    DocNo = 0;
    DocExists = false;
    // Reopens the structure only, so the dataset holds no old row.
    RefreshData();
    ClearData();
    m_loading = false;
    ControlEditState(false);
}

// ---- saving

void TWEditorFm::prepareMasterRow()
{
    // Saving straight after set-up or a failed load still needs an open dataset.
    if (!DataSetMaster->Active())
        RefreshData();
    // A row already being inserted or edited is reused as it is.
    if (DataSetMaster->State() != DataSetState::Browse)
        return;
    // An empty dataset means a new record, so a row is appended; otherwise the loaded row is
    // edited.
    if (DataSetMaster->IsEmpty())
        DataSetMaster->Append();
    else
        DataSetMaster->Edit();
}

void TWEditorFm::SaveMasterData()
{
    ColumnBinding::writeRecord(BindingRoot(), *DataSetMaster);
}

void TWEditorFm::SaveMultiData(const QStringList &columns, const QString &separator, const QString &text)
{
    ColumnBinding::SaveMultiData(*DataSetMaster, columns, separator, text);
}

bool TWEditorFm::CheckInputData()
{
    return true;
}

bool TWEditorFm::DoSave()
{
    if (MasterTable.isEmpty() || MasterKey.isEmpty())
        throw DbError(QStringLiteral("未设置单据的数据表"));
    prepareMasterRow();
    SaveMasterData();
    if (!DocExists) {
        // Who created a record decides later who may change or delete it.
        if (Field *creator = DataSetMaster->FindField(QStringLiteral("vCreator")); creator && creator->AsString().isEmpty())
            creator->SetValue(UserName);
    }
    // writeRecord may have left the row in browse, so only a pending edit is posted.
    if (DataSetMaster->State() != DataSetState::Browse)
        DataSetMaster->Post();
    // Only conflicts are handled here; any other error leaves through the caller's guard with the
    // form still editable.
    try {
        Connection().SaveDataSet(*DataSetMaster, MasterTable, MasterKey);
    } catch (const RecordConflict &conflict) {
        reportSaveConflict(conflict);
        return false;
    }
    // The number is read back from the key column, which is how a new record gets its DocNo.
    DocNo = DataSetMaster->FieldByName(MasterKey).AsInteger();
    DocExists = true;
    ControlEditState(true);
    updateStatus();
    notifyChanged();
    return true;
}

// The typed values stay in the controls, and the dataset keeps the values first read, so saving again
// meets the same refusal until the user reads the record anew.
void TWEditorFm::reportSaveConflict(const RecordConflict &conflict)
{
    // A deleted record cannot be re-read, so only a warning is shown.
    if (conflict.kind() == RecordConflict::Kind::Deleted) {
        Dialogs::instance().warning(QStringLiteral("该记录已被其他用户删除。"));
        return;
    }
    // Re-reading throws away the typed values; RecordReloaded runs only when the record was found
    // again.
    if (Dialogs::instance().question(QStringLiteral("该记录已被其他用户修改，是否重新读取？")) && LoadDocument(DocNo))
        RecordReloaded();
}

void TWEditorFm::BtnSaveClick()
{
    // A failed input check leaves the form editing with its values.
    if (!CheckInputData())
        return;
    // Saving ends the edit mode quietly; the status line says it happened, without a box to
    // click away.
    if (DoSave())
        StatusBar->showMessage(QStringLiteral("已保存，编号：%1").arg(DocNo), SavedNoticeMs);
}

// ---- deleting

bool TWEditorFm::CheckCanDelete()
{
    return DocExists;
}

void TWEditorFm::DoDeleteData()
{
    if (!DocExists)
        return;
    // A pending edit is cancelled so the delete acts on the stored row.
    if (DataSetMaster->State() != DataSetState::Browse)
        DataSetMaster->Cancel();
    // An empty dataset is re-read first so there is a row to delete.
    if (DataSetMaster->IsEmpty())
        RefreshData();
    DataSetMaster->Delete();
    try {
        Connection().SaveDataSet(*DataSetMaster, MasterTable, MasterKey);
    } catch (const RecordConflict &conflict) {
        // A changed record is not a reason to keep it from deletion by silence, so that conflict
        // goes on to the caller.
        if (conflict.kind() != RecordConflict::Kind::Deleted)
            throw;
        // Gone already, as the user wanted; only not by this delete.
        Dialogs::instance().warning(QStringLiteral("该记录已被其他用户删除。"));
        // Drops the pending delete so the dataset does not try it again.
        DataSetMaster->CommitChanges();
    }
    // Sent before DocNo is reset, since the notice carries the deleted number.
    notifyChanged();
    DocNo = 0;
    DocExists = false;
    ClearData();
    ControlEditState(true);
}

void TWEditorFm::BtnDeleteClick()
{
    // A subclass may refuse, e.g. for a signed record.
    if (!DocExists || !CheckCanDelete())
        return;
    if (!Dialogs::instance().question(DeleteQuestion(DocNo)))
        return;
    DoDeleteData();
}

void TWEditorFm::notifyChanged()
{
    emit TFormNotifier::instance().recordChanged(MasterTable, DocNo);
}

// ---- other commands

void TWEditorFm::BtnNewClick()
{
    DoAdd();
}

void TWEditorFm::BtnEditClick()
{
    if (!DocExists)
        return;
    ControlEditState(false);
}

void TWEditorFm::BtnCancelClick()
{
    if (DataSetMaster->State() != DataSetState::Browse)
        DataSetMaster->Cancel();
    // A saved record is reloaded, dropping the typed values; if it is gone the form is emptied
    // instead.
    if (DocNo != 0 && LoadDocument(DocNo))
        return;
    DoAdd();
    // DoAdd leaves the form editable, so it is put back into browse.
    ControlEditState(true);
}

void TWEditorFm::BtnCopyClick()
{
    if (!DocExists)
        return;
    // The controls keep the copied values; they are stored as a new record.
    m_loading = true;
    // With DocNo 0 RefreshData opens only the structure and marks no document, so the next save
    // inserts.
    DocNo = 0;
    RefreshData();
    m_loading = false;
    ControlEditState(false);
    // The copy counts as unsaved, so closing asks before losing it.
    m_modified = true;
    updateStatus();
}

void TWEditorFm::BtnPrintClick()
{
    if (!DocExists)
        return;
    OpenApplink(QStringLiteral("app://FastReport?FReceiptType=%1&FTBMain=%2&KeyField=%3&ID=%4")
                    .arg(DocKind, MasterTable, MasterKey)
                    .arg(DocNo));
}

// Unlike printing this runs without a saved record, passing DocNo 0 then.
void TWEditorFm::BtnSetupClick()
{
    // Sets up the document kind's print form in the designer.
    OpenApplink(QStringLiteral("app://FastReport?FReceiptType=%1&FTBMain=%2&KeyField=%3&ID=%4&Action=EDIT")
                    .arg(DocKind, MasterTable, MasterKey)
                    .arg(DocNo));
}

bool TWEditorFm::navigate(bool forward)
{
    IConnection &connection = Connection();
    const Dialect &dialect = connection.dialect();
    const QString key = dialect.quoteIdentifier(MasterKey);
    // Picks the nearest number after or before DocNo, e.g. with keys 10, 20, 35 and DocNo 20
    // forward gives 35 and back gives 10; from DocNo 0 forward gives the smallest key above 0.
    auto row = connection.OpenQuery(QStringLiteral("SELECT ") + (forward ? QStringLiteral("MIN(") : QStringLiteral("MAX("))
                                        + key + QStringLiteral(") AS k FROM ") + dialect.quoteIdentifier(MasterTable)
                                        + QStringLiteral(" WHERE ") + key + (forward ? QStringLiteral(" > :k") : QStringLiteral(" < :k")),
                                    {{QStringLiteral("k"), DocNo}});
    // No neighbour gives a null aggregate, reported as first or last record.
    if (row->IsEmpty() || row->FieldAt(0).IsNull()) {
        Dialogs::instance().information(forward ? QStringLiteral("已经是最后一条记录。") : QStringLiteral("已经是第一条记录。"));
        return false;
    }
    return LoadDocument(row->FieldAt(0).AsInteger());
}

void TWEditorFm::BtnPriorClick()
{
    navigate(false);
}

void TWEditorFm::BtnNextClick()
{
    navigate(true);
}

// ---- closing

void TWEditorFm::closeEvent(QCloseEvent *event)
{
    // Only unsaved edits in edit mode ask before closing.
    if (m_editing && m_modified) {
        switch (Dialogs::instance().questionYesNoCancel(QStringLiteral("数据已修改，是否保存？"))) {
        case QMessageBox::Yes: {
            bool saved = false;
            // Errors thrown by saving are caught by guarded and leave saved false, so the form
            // stays open.
            guarded([&] { saved = CheckInputData() && DoSave(); });
            if (!saved) {
                event->ignore();
                return;
            }
            break;
        }
        case QMessageBox::No:
            break;
        // Cancel, or a closed box, keeps the form open.
        default:
            event->ignore();
            return;
        }
    }
    TWBaseFm::closeEvent(event);
}

} // namespace tavro
