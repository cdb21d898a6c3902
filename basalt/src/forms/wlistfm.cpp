/*
 * Browses a table through a list panel, with toolbar actions that open a separate editor by app
 * link for new, edit, view and delete. Without an editor link, delete runs directly against the
 * table. Exports go to the XLSExport link or to a CSV file. The rights menu rewrites the transfer,
 * assign and share columns of the current row. RunSetup derives the list table, key and data table
 * from the document kind before the first load. Record-change notifications for either table
 * reload the list.
 */
#include "basalt/forms/wlistfm.h"

#include "basalt/connection.h"
#include "basalt/dataset.h"
#include "basalt/dialogs.h"
#include "basalt/errors.h"
#include "basalt/guardedconnect.h"
#include "basalt/forms/dataenvironment.h"
#include "basalt/forms/keldbgrid.h"
#include "basalt/forms/listmodel.h"
#include "basalt/forms/listpanel.h"
#include "basalt/widgets/searchdlg.h"

#include <QAction>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QStringConverter>
#include <QTextStream>
#include <QToolButton>
#include <QToolBar>
#include <QVBoxLayout>

namespace tavro {

TWListFm::TWListFm(QWidget *parent)
    : TWBaseFm(parent)
{
    BtnNew = addToolAction(Style::Action::New, [this] { BtnNewClick(); });
    BtnEdit = addToolAction(Style::Action::Edit, [this] { BtnEditClick(); });
    BtnDetail = addToolAction(QStringLiteral("find"), QStringLiteral("查看"), QStringLiteral("BtnDetail"),
                              [this] { BtnDetailClick(); }, {QKeySequence(Qt::CTRL | Qt::Key_O)});
    BtnDelete = addToolAction(Style::Action::Delete, [this] { BtnDeleteClick(); });
    ToolBar->addSeparator();
    BtnRefresh = addToolAction(Style::Action::Refresh, [this] { BtnRefreshClick(); });
    BtnExport = addToolAction(Style::Action::Export, [this] { BtnExportClick(); });
    BtnRights = addToolAction(Style::Action::Rights, [this] { BtnRightsClick(); });

    PopupMenuRights = new QMenu(this);
    PopupMenuRights->setObjectName(QStringLiteral("PopupMenuRights"));
    MITransTo = PopupMenuRights->addAction(QStringLiteral("转交给..."));
    MITransTo->setObjectName(QStringLiteral("MITransTo"));
    MIAssignTo = PopupMenuRights->addAction(QStringLiteral("指派给..."));
    MIAssignTo->setObjectName(QStringLiteral("MIAssignTo"));
    MIShareState = PopupMenuRights->addAction(QStringLiteral("共享/取消共享"));
    MIShareState->setObjectName(QStringLiteral("MIShareState"));
    connectGuarded(MITransTo, &QAction::triggered, this, &TWListFm::MITransToClick);
    connectGuarded(MIAssignTo, &QAction::triggered, this, &TWListFm::MIAssignToClick);
    connectGuarded(MIShareState, &QAction::triggered, this, &TWListFm::MIShareStateClick);

    ListPanel = new TListPanel(this);
    KELDBGridList = ListPanel->Grid;
    DataSetList = &ListPanel->rows();
    addAction(ListPanel->FindAction);
    BodyLayout()->addWidget(ListPanel, 1);
    connectGuarded(ListPanel, &TListPanel::currentRowChanged, this, &TWListFm::DataSetListAfterScroll);
    connectGuarded(ListPanel, &TListPanel::rowDoubleClicked, this, &TWListFm::KELDBGridListDblClick);
    connect(ListPanel, &TListPanel::countChanged, this, &TWListFm::updateStatus);
    // Every list form listens to the shared notifier and reloads when its own table is reported
    // changed.
    connect(&TFormNotifier::instance(), &TFormNotifier::recordChanged, this, &TWListFm::onRecordChanged);
}

TWListFm::~TWListFm() = default;

// InitData runs first in RunSetup, before the defaults are applied; any ListTable or ListKey set
// there takes precedence, because the defaults only fill empty values.
void TWListFm::InitData()
{
}

void TWListFm::RunSetup()
{
    InitData();
    const DocKindInfo kind = DataEnvironment().GetDocKind(DocKind);
    if (ListTable.isEmpty())
        ListTable = kind.listTable.isEmpty() ? kind.table : kind.listTable;
    if (ListKey.isEmpty())
        ListKey = kind.keyField;
    m_dataTable = kind.table;
    if (windowTitle().isEmpty() && !kind.caption.isEmpty())
        setWindowTitle(kind.caption);
    ListPanel->setSource(GetConnection(), &DataEnvironment(), ListTable, ListKey, ListCondition, ListParams);
    RefreshData();
}

void TWListFm::RefreshData()
{
    if (ListTable.isEmpty())
        return;
    // The model source is set again on each refresh, so changes to ListCondition or ListParams
    // take effect here.
    ListPanel->Model->setSource(GetConnection(), ListTable, ListKey, ListCondition, ListParams);
    // The rows shown always answer what the search box says.
    ListPanel->Model->setSearchText(ListPanel->EditSearch->text());
    // The previous current key is passed back so the selection survives the reload. The buttons
    // are then re-evaluated, since the row may not have changed.
    ListPanel->refresh(ListPanel->currentKey());
    DataSetListAfterScroll();
}

void TWListFm::updateStatus()
{
    SetStatusText(0, ListPanel->countText());
}

void TWListFm::DataSetListAfterScroll()
{
    // A null key, or one whose text is empty, counts as no row and disables edit, view and delete.
    const bool hasRow = !CurrentKey().isEmpty();
    BtnEdit->setEnabled(hasRow);
    BtnDetail->setEnabled(hasRow);
    BtnDelete->setEnabled(hasRow);
}

QString TWListFm::CurrentKey() const
{
    const QVariant key = ListPanel->currentKey();
    return key.isNull() ? QString() : key.toString();
}

QString TWListFm::DataTable()
{
    // Writes go to the kind's table when there is one. For a list read from a listTable L over
    // table T, deletes and updates hit T; with no kind table they hit the list table.
    return m_dataTable.isEmpty() ? ListTable : m_dataTable;
}

void TWListFm::openEditor(const QString &action, const QString &key)
{
    if (EditorApplink.isEmpty())
        return;
    QString url = QStringLiteral("app://") + EditorApplink + QLatin1Char('?');
    if (!key.isEmpty())
        url += QStringLiteral("KeyField=") + key + QLatin1Char('&');
    url += QStringLiteral("Action=") + action;
    OpenApplink(url);
}

void TWListFm::BtnNewClick()
{
    // Action case varies between callers. The list-edit form's ApplinkInit upper-cases it, so
    // "insert" still matches there, while "Open" takes its row-selecting path.
    openEditor(QStringLiteral("insert"), QString());
}

void TWListFm::BtnEditClick()
{
    const QString key = CurrentKey();
    if (!key.isEmpty())
        openEditor(QStringLiteral("EDIT"), key);
}

void TWListFm::BtnDetailClick()
{
    const QString key = CurrentKey();
    if (!key.isEmpty())
        openEditor(QStringLiteral("Open"), key);
}

void TWListFm::KELDBGridListDblClick()
{
    BtnDetailClick();
}

void TWListFm::BtnDeleteClick()
{
    const QString key = CurrentKey();
    if (key.isEmpty())
        return;
    if (!EditorApplink.isEmpty()) {
        // The editor knows its own checks (CheckCanDelete) and asks the question itself.
        openEditor(QStringLiteral("Delete"), key);
        // The list is reloaded as soon as the editor link has been opened.
        RefreshData();
        return;
    }
    // With no editor, a key column and the user's confirmation are both required. The row is
    // deleted from DataTable with the key bound as a parameter.
    if (ListKey.isEmpty() || !Dialogs::instance().question(DeleteQuestion(ListPanel->currentKey())))
        return;
    const Dialect &dialect = Connection().dialect();
    Connection().ExecSQL(QStringLiteral("DELETE FROM ") + dialect.quoteIdentifier(DataTable()) + QStringLiteral(" WHERE ")
                             + dialect.quoteIdentifier(ListKey) + QStringLiteral(" = :key"),
                         {{QStringLiteral("key"), ListPanel->currentKey()}});
    RefreshData();
}

void TWListFm::BtnRefreshClick()
{
    RefreshData();
}

void TWListFm::BtnExportClick()
{
    const TListModel &model = *ListPanel->Model;
    const QString statement = model.statementText();
    // No statement means no export.
    if (statement.isEmpty())
        return;
    if (HasApplink(QStringLiteral("XLSExport"))) {
        // A link value cannot hold "&", and the export reads "$" and "##" in it as its own marks: a
        // statement holding them, or what the user typed to search, is run here with bound values
        // rather than handed over as text that reads differently there.
        if (model.isSearching() || statement.contains(QLatin1Char('&')) || statement.contains(QLatin1Char('$'))
            || statement.contains(QLatin1String("##"))) {
            exportToFile(model.boundStatement(), model.boundValues());
            return;
        }
        // The trailing comment line carries the table name to the export's log without
        // changing the statement ("##" becomes a line break there).
        OpenApplink(QStringLiteral("app://XLSExport?SQLExport=") + statement + QStringLiteral("##--$Table=")
                    + ListTable);
        return;
    }
    // Without an XLSExport link, the CSV export is always used.
    exportToFile(model.boundStatement(), model.boundValues());
}

void TWListFm::exportToFile(const QString &statement, const QVariantMap &values)
{
    // The suggested file name is the window title plus ".csv"; cancelling the dialog ends the
    // export before any query runs.
    QString path = Dialogs::instance().getSaveFileName(QStringLiteral("导出"), windowTitle() + QStringLiteral(".csv"),
                                                       QStringLiteral("CSV文件(*.csv)"));
    if (path.isEmpty())
        return;
    // The query runs before the file is opened, so a file that cannot be written still costs one
    // query.
    auto rows = Connection().OpenQuery(statement, values);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        Dialogs::instance().warning(QStringLiteral("无法写入文件：") + path);
        return;
    }
    QTextStream out(&file);
    out.setEncoding(QStringConverter::Utf8);
    out.setGenerateByteOrderMark(true); // spreadsheet programs read UTF-8 CSV only with the mark
    // A cell containing a comma, quote or newline is wrapped in quotes with inner quotes doubled:
    // a"b becomes "a""b" and 1,2 becomes "1,2".
    auto cell = [](QString text) {
        if (text.contains(QLatin1Char(',')) || text.contains(QLatin1Char('"')) || text.contains(QLatin1Char('\n')))
            text = QLatin1Char('"') + text.replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
        return text;
    };
    QStringList header;
    QList<int> columns;
    for (Field *f : rows->Fields()) {
        // Fields hidden for ListTable in the data environment, and blob fields, are left out. The
        // header uses display captions, and column indexes are kept so each row reads the same
        // fields.
        if (!DataEnvironment().IsFieldVisible(ListTable, f->FieldName()) || f->DataType() == FieldType::Blob)
            continue;
        columns << f->Index();
        header << cell(DataEnvironment().DisplayCaption(ListTable, f->FieldName()));
    }
    // Lines end with CRLF, header first, then one line per record.
    out << header.join(QLatin1Char(',')) << "\r\n";
    for (int r = 0; r < rows->RecordCount(); ++r) {
        QStringList line;
        for (int c : columns)
            line << cell(rows->Value(r, c).toString());
        out << line.join(QLatin1Char(',')) << "\r\n";
    }
    file.close();
    Dialogs::instance().information(QStringLiteral("已导出 %1 条记录。").arg(rows->RecordCount()));
}

void TWListFm::BtnRightsClick()
{
    bool anyVisible = false;
    // The button's behaviour depends on whether any menu entry is visible, not on whether it is
    // enabled.
    for (QAction *a : PopupMenuRights->actions())
        anyVisible = anyVisible || a->isVisible();
    // With every rights entry hidden the button serves as the export (as the centre uses it).
    if (!anyVisible) {
        BtnExportClick();
        return;
    }
    // In batch mode no menu pops up.
    if (Dialogs::instance().isBatch())
        return;
    QWidget *button = ToolBar->widgetForAction(BtnRights);
    // The menu opens under the toolbar button, or at the cursor if the toolbar has no widget for
    // the action.
    PopupMenuRights->popup(button ? button->mapToGlobal(QPoint(0, button->height())) : QCursor::pos());
}

bool TWListFm::updateCurrentRow(const QString &column, const QVariant &value)
{
    // The column must exist in DataTable, compared case-insensitively, and a key column must be
    // set; otherwise the user is told and false is returned.
    if (ListKey.isEmpty() || !Connection().tableColumns(DataTable()).contains(column, Qt::CaseInsensitive)) {
        Dialogs::instance().information(QStringLiteral("当前列表不支持此操作。"));
        return false;
    }
    const Dialect &dialect = Connection().dialect();
    Connection().ExecSQL(QStringLiteral("UPDATE ") + dialect.quoteIdentifier(DataTable()) + QStringLiteral(" SET ")
                             + dialect.quoteIdentifier(column) + QStringLiteral(" = :v WHERE ") + dialect.quoteIdentifier(ListKey)
                             + QStringLiteral(" = :key"),
                         {{QStringLiteral("v"), value}, {QStringLiteral("key"), ListPanel->currentKey()}});
    RefreshData();
    return true;
}

void TWListFm::assignCurrentRow(const QString &column)
{
    if (CurrentKey().isEmpty())
        return;
    // The current value pre-fills the picker; when the field is absent from the rows, the picker
    // starts empty.
    const Field *field = DataSetList->FindField(column);
    QString users = field ? field->AsString() : QString();
    // A cancelled picker or a blank answer changes nothing. For an answer "u01|Name", "u01" is
    // written.
    if (!TUtils_SearchDlg::GetUsers(this, false, users) || users.trimmed().isEmpty())
        return;
    // The picker answers "login|name": the record keeps the login.
    updateCurrentRow(column, users.section(QLatin1Char('|'), 0, 0).trimmed());
}

void TWListFm::MITransToClick()
{
    assignCurrentRow(TransToField);
}

void TWListFm::MIAssignToClick()
{
    assignCurrentRow(AssignToField);
}

void TWListFm::MIShareStateClick()
{
    if (CurrentKey().isEmpty())
        return;
    const Field *share = DataSetList->FindField(ShareField);
    // This toggles the value: a true share flag writes 0, while false or a missing field writes 1.
    updateCurrentRow(ShareField, share && share->AsBoolean() ? 0 : 1);
}

void TWListFm::onRecordChanged(const QString &table, const QVariant &key)
{
    // The key is ignored: any change to the table reloads the whole list.
    Q_UNUSED(key);
    // Notifications arriving before setup, or for a form with no list table, are ignored.
    if (!IsInitialized() || ListTable.isEmpty())
        return;
    if (table.compare(DataTable(), Qt::CaseInsensitive) == 0 || table.compare(ListTable, Qt::CaseInsensitive) == 0)
        guarded([this] { RefreshData(); });
}

} // namespace tavro
