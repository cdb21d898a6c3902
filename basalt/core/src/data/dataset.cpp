/*
 * Keeps a table of rows in memory with a cursor, an edit buffer and change tracking. Cells sit in
 * one flat list with FieldCount() values per slot. m_order maps each visible row to its slot,
 * m_rowState tracks each slot, and deleted rows keep their slots until CommitChanges compacts
 * them. Edit or Insert copies a row into m_buffer, field writes go into that buffer, and Post
 * writes it back; every cursor move posts first through autoPost. Changes reach listeners through
 * notify, which DisableControls can hold back into one later Reset.
 */
#include "basalt/dataset.h"

#include "basalt/dberror.h"
#include "fieldvalue.h"

#include <algorithm>

namespace tavro {

// ---------------------------------------------------------------- Field

QVariant Field::Value() const { return m_owner->currentValue(m_index); }
bool Field::IsNull() const { return Value().isNull(); }
QString Field::AsString() const { return fieldvalue::toText(Value()); }
qint64 Field::AsInteger() const { return fieldvalue::toInteger(Value()); }
double Field::AsFloat() const { return fieldvalue::toFloat(Value()); }
QDateTime Field::AsDateTime() const { return fieldvalue::toDateTime(Value()); }
bool Field::AsBoolean() const { return fieldvalue::toBool(Value()); }
QByteArray Field::AsBytes() const
{
    const QVariant v = Value();
    // Byte-array values come back as they are; any other value yields the UTF-8 bytes of
    // AsString().
    return v.typeId() == QMetaType::QByteArray ? v.toByteArray() : AsString().toUtf8();
}
// Writing a field puts the dataset into Edit if needed and stores the coerced value in the buffer;
// nothing reaches the stored row until Post.
void Field::SetValue(const QVariant &value) { m_owner->setCurrentValue(m_index, value); }

// ---------------------------------------------------------------- structure

DataSet::DataSet() = default;
DataSet::~DataSet() = default;

void DataSet::AddField(const QString &name, FieldType type, int size)
{
    // Lookups go through the lowercased index, so adding "Name" beside "name" throws.
    if (FindField(name))
        throw DbError(QStringLiteral("字段重复: %1").arg(name));
    // A pending edit is dropped, not posted, because its buffer holds one value fewer than the new
    // field count.
    if (m_state == DataSetState::Edit || m_state == DataSetState::Insert)
        Cancel();
    const int oldCount = FieldCount();
    FieldDef def;
    def.name = name;
    def.type = type;
    def.size = size;
    m_fields.push_back(std::unique_ptr<Field>(new Field(this, oldCount, def)));
    m_fieldPtrs.push_back(m_fields.back().get());
    m_fieldIndex.insert(name.toLower(), oldCount);

    // Widen the stored rows (rare: fields are normally defined before rows arrive).
    const int slotCount = oldCount == 0 ? 0 : int(m_cells.size()) / oldCount;
    // Counts stored slots, deleted ones included: 12 cells over 3 fields gives 4 slots, rebuilt as
    // 4 × 4 = 16 cells with a null at the end of each.
    if (slotCount > 0) {
        QList<QVariant> cells;
        cells.reserve(qsizetype(slotCount) * (oldCount + 1));
        for (int s = 0; s < slotCount; ++s) {
            for (int f = 0; f < oldCount; ++f)
                cells.append(std::move(m_cells[qsizetype(s) * oldCount + f]));
            cells.append(QVariant());
        }
        m_cells = std::move(cells);
    }
    // Saved originals are widened the same way, so they keep one value per field.
    for (auto &entry : m_original)
        entry.second.append(QVariant());
    notify(Event::Reset, -1);
}

// BeginLoad closes the dataset and defines the fields; EndLoad puts the cursor at the start and
// sends one Reset.
void DataSet::SetFields(const QList<FieldDef> &defs)
{
    BeginLoad(defs);
    EndLoad();
}

Field &DataSet::FieldAt(int index) const
{
    if (index < 0 || index >= FieldCount())
        throw DbError(QStringLiteral("字段序号越界: %1").arg(index));
    return *m_fields[size_t(index)];
}

int DataSet::FieldIndex(const QString &name) const
{
    // One-entry cache of the last successful lookup, compared with the name exactly as given;
    // misses are not cached, and Close resets it to -1.
    if (m_lastLookupIndex >= 0 && name == m_lastLookup)
        return m_lastLookupIndex;
    const int index = m_fieldIndex.value(name.toLower(), -1);
    if (index >= 0) {
        m_lastLookup = name;
        m_lastLookupIndex = index;
    }
    return index;
}

Field *DataSet::FindField(const QString &name) const
{
    const int i = FieldIndex(name);
    return i < 0 ? nullptr : m_fields[size_t(i)].get();
}

Field &DataSet::FieldByName(const QString &name) const
{
    Field *f = FindField(name);
    if (!f)
        throw DbError(QStringLiteral("字段不存在: %1").arg(name));
    return *f;
}

// ---------------------------------------------------------------- life cycle

void DataSet::Open()
{
    // Opening an active dataset does nothing; otherwise it enters Browse and moves to the first
    // row.
    if (m_state == DataSetState::Inactive) {
        m_state = DataSetState::Browse;
        First();
    }
}

void DataSet::Close()
{
    // The lookup cache must go with the fields it indexes; EmptyDataSet then finds no fields and
    // leaves the dataset Inactive.
    m_lastLookupIndex = -1;
    m_fields.clear();
    m_fieldPtrs.clear();
    m_fieldIndex.clear();
    EmptyDataSet();
}

void DataSet::EmptyDataSet()
{
    // Drops every row, slot, pending change and edit, with one Reset instead of per-row events;
    // with fields still defined the dataset stays in Browse.
    m_cells.clear();
    m_rowState.clear();
    m_order.clear();
    m_deleted.clear();
    m_original.clear();
    m_buffer.clear();
    m_state = m_fields.empty() ? DataSetState::Inactive : DataSetState::Browse;
    m_cur = 0;
    m_eof = m_bof = true;
    notify(Event::Reset, -1);
}

void DataSet::requireActive()
{
    // An inactive dataset that still has fields is reactivated on demand; without fields it
    // throws.
    if (m_state == DataSetState::Inactive) {
        if (m_fields.empty())
            throw DbError(QStringLiteral("数据集未打开"));
        m_state = DataSetState::Browse;
    }
}

// ---------------------------------------------------------------- cursor

void DataSet::First()
{
    // Each cursor move posts a pending edit or insert first, so the buffer belongs to the row the
    // cursor leaves.
    autoPost();
    m_cur = 0;
    m_bof = true;
    // An empty dataset is at both ends at once.
    m_eof = m_order.empty();
    notify(Event::Scrolled, RecNo() - 1);
}

void DataSet::Last()
{
    autoPost();
    // On an empty dataset the cursor stays at 0 with both Bof and Eof set.
    m_cur = m_order.empty() ? 0 : int(m_order.size()) - 1;
    m_eof = true;
    m_bof = m_order.empty();
    notify(Event::Scrolled, RecNo() - 1);
}

void DataSet::Next()
{
    autoPost();
    // At the last row the cursor stays put and only Eof is set; no Scrolled event is sent.
    if (m_cur + 1 < int(m_order.size())) {
        ++m_cur;
        m_bof = false;
        m_eof = false;
        notify(Event::Scrolled, m_cur);
    } else {
        m_eof = true;
    }
}

void DataSet::Prior()
{
    autoPost();
    if (m_cur > 0 && !m_order.empty()) {
        --m_cur;
        m_eof = false;
        m_bof = false;
        notify(Event::Scrolled, m_cur);
    } else {
        m_bof = true;
    }
}

int DataSet::MoveBy(int distance)
{
    autoPost();
    if (m_order.empty()) {
        m_eof = m_bof = true;
        return 0;
    }
    // The target is clamped into the row range, and Eof or Bof records whether the move fell
    // short: from index 2 of 5 rows, MoveBy(10) stops at index 4, returns 2 and sets Eof.
    const int target = std::clamp(m_cur + distance, 0, int(m_order.size()) - 1);
    const int moved = target - m_cur;
    m_eof = distance > 0 && moved < distance;
    m_bof = distance < 0 && moved > distance;
    if (moved != 0) {
        m_cur = target;
        notify(Event::Scrolled, m_cur);
    }
    return moved;
}

void DataSet::SetRecNo(int recNo)
{
    autoPost();
    if (m_order.empty())
        return;
    // recNo is 1-based and clamped: SetRecNo(0) goes to the first row, SetRecNo(99) on 5 rows to
    // the last.
    m_cur = std::clamp(recNo - 1, 0, int(m_order.size()) - 1);
    m_eof = m_bof = false;
    notify(Event::Scrolled, m_cur);
}

bool DataSet::Locate(const QString &field, const QVariant &value, bool caseInsensitive)
{
    // An unknown field throws before anything is posted.
    const Field &f = FieldByName(field);
    autoPost();
    QVariant wanted = value;
    try {
        // The wanted value is converted to the field's type so it compares like stored values; a
        // value the field cannot hold matches nothing.
        wanted = fieldvalue::coerce(f.DataType(), value, f.FieldName());
    } catch (const DbError &) {
        return false; // a value the field cannot hold matches no row
    }
    const int n = FieldCount();
    for (int row = 0; row < int(m_order.size()); ++row) {
        const QVariant &v = m_cells[qsizetype(m_order[size_t(row)]) * n + f.Index()];
        // A null and a non-null never match; rows are scanned in visible order, so the first match
        // wins.
        if (v.isNull() != wanted.isNull())
            continue;
        if (fieldvalue::compare(v, wanted, caseInsensitive) == 0) {
            m_cur = row;
            m_eof = m_bof = false;
            notify(Event::Scrolled, m_cur);
            return true;
        }
    }
    return false;
}

// ---------------------------------------------------------------- values

QVariant DataSet::currentValue(int field) const
{
    // While editing or inserting, fields read the buffer, so unposted values are visible through
    // Field::Value.
    if (m_state == DataSetState::Edit || m_state == DataSetState::Insert)
        return m_buffer.value(field);
    // An empty dataset in Browse reads every field as null.
    if (m_order.empty())
        return {};
    return m_cells[qsizetype(slotOf(m_cur)) * FieldCount() + field];
}

void DataSet::setCurrentValue(int field, const QVariant &value)
{
    if (m_state != DataSetState::Edit && m_state != DataSetState::Insert)
        Edit();
    const Field &f = *m_fields[size_t(field)];
    // If fieldvalue::coerce rejects the value it throws from here, before the assignment, so the
    // buffer keeps its old value.
    m_buffer[field] = fieldvalue::coerce(f.DataType(), value, f.FieldName());
}

QVariant DataSet::Value(int row, int field) const
{
    // Reads by visible row; out-of-range indexes give null instead of throwing.
    if (row < 0 || row >= RecordCount() || field < 0 || field >= FieldCount())
        return {};
    // The row being edited shows its buffered values; other rows show stored cells.
    if (row == m_cur && (m_state == DataSetState::Edit))
        return m_buffer.value(field);
    return m_cells[qsizetype(slotOf(row)) * FieldCount() + field];
}

void DataSet::SetValueAt(int row, int field, const QVariant &value)
{
    if (row < 0 || row >= RecordCount() || field < 0 || field >= FieldCount())
        throw DbError(QStringLiteral("记录序号越界: %1").arg(row + 1));
    autoPost();
    // Edits one row without moving the cursor for good: the cursor points at the row only for
    // Edit, SetValue and Post, then is restored.
    const int keep = m_cur;
    m_cur = row;
    try {
        Edit();
        m_fields[size_t(field)]->SetValue(value);
        Post();
    } catch (...) {
        Cancel();
        m_cur = keep;
        throw;
    }
    m_cur = keep;
}

DataSet::RowState DataSet::RowStatus(int row) const
{
    // Out-of-range rows report Unchanged; Delete takes rows out of m_order, so a visible row never
    // reports Deleted.
    if (row < 0 || row >= RecordCount())
        return RowState::Unchanged;
    return m_rowState[size_t(slotOf(row))];
}

// ---------------------------------------------------------------- editing

void DataSet::autoPost()
{
    if (m_state == DataSetState::Edit || m_state == DataSetState::Insert)
        Post();
}

void DataSet::Append()
{
    requireActive();
    autoPost();
    // A new row starts as all nulls and gets a slot only on Post; Append targets the position
    // after the last row.
    m_buffer = QVariantList(FieldCount());
    m_insertAt = RecordCount();
    m_state = DataSetState::Insert;
    m_eof = m_bof = false;
}

void DataSet::Insert()
{
    requireActive();
    autoPost();
    m_buffer = QVariantList(FieldCount());
    // Insert targets the current row's position, pushing that row down once posted.
    m_insertAt = m_order.empty() ? 0 : m_cur;
    m_state = DataSetState::Insert;
    m_eof = m_bof = false;
}

void DataSet::Edit()
{
    requireActive();
    if (m_state == DataSetState::Edit || m_state == DataSetState::Insert)
        return;
    // Editing an empty dataset becomes an Append, so a field write with no rows starts a new row.
    if (m_order.empty()) {
        Append();
        return;
    }
    const int n = FieldCount();
    const qsizetype base = qsizetype(slotOf(m_cur)) * n;
    // The buffer is a copy of the current row's cells; the stored row stays as it was until Post.
    m_buffer = QVariantList(m_cells.begin() + base, m_cells.begin() + base + n);
    m_state = DataSetState::Edit;
}

int DataSet::newSlot(const QVariantList &values)
{
    // Slots are only ever appended, so the new slot number is the old slot count.
    const int slot = int(m_rowState.size());
    m_cells.append(values);
    m_rowState.push_back(RowState::Inserted);
    return slot;
}

void DataSet::Post()
{
    if (m_state == DataSetState::Insert) {
        const int slot = newSlot(m_buffer);
        // The insert position is clamped to the current row count; the cursor lands on the new
        // row.
        const int at = std::clamp(m_insertAt, 0, int(m_order.size()));
        m_order.insert(m_order.begin() + at, slot);
        m_cur = at;
        m_buffer.clear();
        m_state = DataSetState::Browse;
        notify(Event::RowInserted, at);
        return;
    }
    if (m_state != DataSetState::Edit)
        return;
    const int n = FieldCount();
    const int slot = slotOf(m_cur);
    const qsizetype base = qsizetype(slot) * n;
    bool changed = false;
    // Stops at the first difference; a Post that changes nothing leaves the row state untouched
    // and notifies no one.
    for (int f = 0; f < n && !changed; ++f)
        changed = !fieldvalue::same(m_cells[base + f], m_buffer[f]);
    if (changed) {
        // Originals are saved only on the first change of an Unchanged row; a row already Modified
        // or Inserted keeps its state and its earlier originals.
        if (m_rowState[size_t(slot)] == RowState::Unchanged) {
            m_original[slot] = QVariantList(m_cells.begin() + base, m_cells.begin() + base + n);
            m_rowState[size_t(slot)] = RowState::Modified;
        }
        for (int f = 0; f < n; ++f)
            m_cells[base + f] = std::move(m_buffer[f]);
    }
    m_buffer.clear();
    m_state = DataSetState::Browse;
    if (changed)
        notify(Event::RecordChanged, m_cur);
}

void DataSet::Cancel()
{
    if (m_state != DataSetState::Edit && m_state != DataSetState::Insert)
        return;
    // Cancel only drops the buffer: an insert never made a slot and an edit never touched the
    // cells.
    const bool wasInsert = m_state == DataSetState::Insert;
    m_buffer.clear();
    m_state = DataSetState::Browse;
    m_cur = std::clamp(m_cur, 0, std::max(0, int(m_order.size()) - 1));
    m_eof = m_bof = m_order.empty();
    // After a cancelled edit listeners get RecordChanged so the row is shown from its stored
    // values again; a cancelled insert never showed a row.
    if (!wasInsert)
        notify(Event::RecordChanged, m_cur);
}

void DataSet::Delete()
{
    // Deleting during an insert just abandons the new row.
    if (m_state == DataSetState::Insert) {
        Cancel();
        return;
    }
    if (m_state == DataSetState::Edit)
        Cancel();
    // Deleting with no rows throws.
    if (m_order.empty())
        throw DbError(QStringLiteral("数据集为空，无法删除"));
    const int slot = slotOf(m_cur);
    RowState &state = m_rowState[size_t(slot)];
    // A row inserted since the last commit vanishes without trace; any other row is queued in
    // m_deleted, with its values saved first if it had no originals yet.
    if (state != RowState::Inserted) {
        if (state == RowState::Unchanged) {
            const int n = FieldCount();
            const qsizetype base = qsizetype(slot) * n;
            m_original[slot] = QVariantList(m_cells.begin() + base, m_cells.begin() + base + n);
        }
        m_deleted.push_back(slot);
    }
    state = RowState::Deleted;
    const int row = m_cur;
    m_order.erase(m_order.begin() + row);
    // Deleting index 4 of 5 rows leaves the cursor on index 3 with Eof set; deleting a middle row
    // leaves the cursor on the row that followed.
    if (m_cur >= int(m_order.size()))
        m_cur = std::max(0, int(m_order.size()) - 1);
    m_eof = m_order.empty() || row >= int(m_order.size());
    m_bof = m_order.empty();
    notify(Event::RowDeleted, row);
}

void DataSet::AppendRecord(const QVariantList &values)
{
    // Values beyond FieldCount are ignored and missing ones stay null; a value that fails coercion
    // cancels the whole row.
    Append();
    try {
        for (int f = 0; f < FieldCount() && f < values.size(); ++f)
            setCurrentValue(f, values[f]);
        Post();
    } catch (...) {
        Cancel();
        throw;
    }
}

void DataSet::AppendFrom(const DataSet &other, bool asInserted)
{
    requireActive();
    autoPost();
    const int n = FieldCount();
    // Fields are matched by name, case-insensitively; a field the other dataset lacks gets nulls.
    std::vector<int> map(size_t(n), -1);
    for (int f = 0; f < n; ++f)
        map[size_t(f)] = other.FieldIndex(m_fields[size_t(f)]->FieldName());
    const int on = other.FieldCount();
    // Rows are copied in the other dataset's visible order straight into new slots, bypassing the
    // buffer; asInserted decides whether they count as pending inserts, and one Reset follows.
    for (int row = 0; row < other.RecordCount(); ++row) {
        const qsizetype base = qsizetype(other.slotOf(row)) * on;
        for (int f = 0; f < n; ++f) {
            const int src = map[size_t(f)];
            m_cells.append(src < 0 ? QVariant() : other.m_cells[base + src]);
        }
        m_order.push_back(int(m_rowState.size()));
        m_rowState.push_back(asInserted ? RowState::Inserted : RowState::Unchanged);
    }
    notify(Event::Reset, -1);
}

// ---------------------------------------------------------------- change tracking

bool DataSet::HasPendingChanges() const
{
    // An open insert, a queued delete or any saved original counts as pending.
    if (m_state == DataSetState::Insert || !m_deleted.empty() || !m_original.empty())
        return true;
    // An open edit counts only if its buffer differs from the stored row.
    if (m_state == DataSetState::Edit) {
        const qsizetype base = qsizetype(slotOf(m_cur)) * FieldCount();
        for (int f = 0; f < FieldCount(); ++f)
            if (!fieldvalue::same(m_cells[base + f], m_buffer[f]))
                return true;
    }
    // This catches inserted rows, which have no saved originals.
    for (int slot : m_order)
        if (m_rowState[size_t(slot)] != RowState::Unchanged)
            return true;
    return false;
}

QList<DataSet::PendingRow> DataSet::PendingChanges() const
{
    QList<PendingRow> out;
    const int n = FieldCount();
    // rowValues copies a slot's current cells; original gives the saved values, or an empty list
    // for rows with none, such as inserts.
    auto rowValues = [&](int slot) {
        const qsizetype base = qsizetype(slot) * n;
        return QVariantList(m_cells.begin() + base, m_cells.begin() + base + n);
    };
    auto original = [&](int slot) {
        const auto it = m_original.find(slot);
        return it == m_original.end() ? QVariantList() : it->second;
    };
    // Deletes first, then updates, then inserts: a new row may reuse a unique value that a
    // deleted or changed row gives up.
    for (int slot : m_deleted)
        out.append({RowState::Deleted, -1, rowValues(slot), original(slot)});
    // Modified rows come before inserted ones, each with its visible row index, while deletes
    // carry -1.
    for (RowState wanted : {RowState::Modified, RowState::Inserted})
        for (int row = 0; row < int(m_order.size()); ++row) {
            const int slot = m_order[size_t(row)];
            if (m_rowState[size_t(slot)] == wanted)
                out.append({wanted, row, rowValues(slot), original(slot)});
        }
    return out;
}

void DataSet::CommitChanges()
{
    // Slots outside m_order belong to deleted rows; they are counted before the states are reset.
    const int garbage = int(m_rowState.size()) - int(m_order.size());
    for (int slot : m_order)
        m_rowState[size_t(slot)] = RowState::Unchanged;
    m_deleted.clear();
    m_original.clear();
    // Rows deleted for good still occupy their slots; compact once they are the majority.
    if (garbage > 0 && garbage * 2 > int(m_rowState.size())) {
        // Compaction runs when garbage is the majority: 10 slots with 4 visible rows gives 6
        // garbage and 12 > 10; with 5 visible rows, 10 > 10 fails.
        const int n = FieldCount();
        QList<QVariant> cells;
        cells.reserve(qsizetype(m_order.size()) * n);
        for (int &slot : m_order) {
            const qsizetype base = qsizetype(slot) * n;
            for (int f = 0; f < n; ++f)
                cells.append(std::move(m_cells[base + f]));
            // Each visible row is renumbered to its new slot, keeping m_order's sequence.
            slot = int(cells.size() / std::max(n, 1)) - 1;
        }
        m_cells = std::move(cells);
        m_rowState.assign(m_order.size(), RowState::Unchanged);
        // With no fields nothing was appended and the division above gives -1 for every row, so
        // slots are numbered directly.
        if (n == 0)
            for (size_t i = 0; i < m_order.size(); ++i)
                m_order[i] = int(i);
    }
}

void DataSet::StoreLoadedValue(int row, int field, const QVariant &value)
{
    // Writes straight into the stored cell without touching row state or originals, so the value
    // does not count as a pending change.
    if (row < 0 || row >= RecordCount() || field < 0 || field >= FieldCount())
        return;
    m_cells[qsizetype(slotOf(row)) * FieldCount() + field] = value;
    notify(Event::RecordChanged, row);
}

// ---------------------------------------------------------------- loading

void DataSet::BeginLoad(const QList<FieldDef> &defs)
{
    // Holds listeners off while loading; the Reset from Close is only remembered, and EndLoad
    // drops the hold and sends one Reset.
    ++m_disabled;
    Close();
    for (FieldDef def : defs) {
        const int index = int(m_fields.size());
        // A repeated column name (joins) keeps its place under "name_1", "name_2", ...
        const QString base = def.name;
        // A second "id" becomes "id_1", a third "id_2"; the clash test is case-insensitive like
        // every lookup.
        for (int n = 1; m_fieldIndex.contains(def.name.toLower()); ++n)
            def.name = base + QStringLiteral("_%1").arg(n);
        m_fields.push_back(std::unique_ptr<Field>(new Field(this, index, def)));
        m_fieldPtrs.push_back(m_fields.back().get());
        m_fieldIndex.insert(def.name.toLower(), index);
    }
    m_state = DataSetState::Browse;
}

void DataSet::LoadRow(QVariantList &&values)
{
    // Each row is padded with nulls or cut to exactly FieldCount values so the flat cell layout
    // stays aligned.
    values.resize(FieldCount());
    m_cells.append(std::move(values));
    m_order.push_back(int(m_rowState.size()));
    m_rowState.push_back(RowState::Unchanged);
}

void DataSet::EndLoad()
{
    m_cur = 0;
    m_bof = true;
    m_eof = m_order.empty();
    m_missedEvent = false;
    // Undoes only BeginLoad's hold and never takes the counter below zero.
    if (m_disabled > 0)
        --m_disabled;
    notify(Event::Reset, -1);
}

// ---------------------------------------------------------------- ordering

void DataSet::Sort(int field, bool ascending)
{
    if (field < 0 || field >= FieldCount())
        return;
    autoPost();
    const int n = FieldCount();
    // The current row is remembered by slot so the cursor follows it to its new position.
    const int current = m_order.empty() ? -1 : slotOf(m_cur);
    // A stable sort keeps rows with equal keys in their previous order; deleted slots stay outside
    // m_order and are not sorted.
    std::stable_sort(m_order.begin(), m_order.end(), [&](int a, int b) {
        const int c = fieldvalue::compare(m_cells[qsizetype(a) * n + field], m_cells[qsizetype(b) * n + field]);
        return ascending ? c < 0 : c > 0;
    });
    if (current >= 0)
        m_cur = int(std::find(m_order.begin(), m_order.end(), current) - m_order.begin());
    notify(Event::Reset, -1);
}

// ---------------------------------------------------------------- listeners

int DataSet::AddListener(Listener listener)
{
    // Each call takes the next number from m_nextListener, so RemoveListener removes just the
    // listener it was given.
    m_listeners.emplace_back(m_nextListener, std::move(listener));
    return m_nextListener++;
}

void DataSet::RemoveListener(int id)
{
    std::erase_if(m_listeners, [id](const auto &entry) { return entry.first == id; });
}

void DataSet::DisableControls()
{
    ++m_disabled;
}

void DataSet::EnableControls()
{
    // Calls nest; only the outermost EnableControls replays held-back events, and then as a single
    // Reset.
    if (m_disabled > 0 && --m_disabled == 0 && m_missedEvent) {
        m_missedEvent = false;
        notify(Event::Reset, -1);
    }
}

void DataSet::notify(Event event, int row)
{
    if (m_listeners.empty())
        return;
    // While disabled, events are only remembered as one missed event, which EnableControls turns
    // into a Reset.
    if (m_disabled > 0) {
        m_missedEvent = true;
        return;
    }
    // A listener may remove itself while being called: walk a copy.
    const auto listeners = m_listeners;
    for (const auto &entry : listeners)
        entry.second(event, row);
}

} // namespace tavro
