#pragma once

#include "basalt/export.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QVariant>

#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

namespace tavro {

enum class FieldType { String, Memo, Integer, Float, Currency, Date, Time, DateTime, Boolean, Blob };
enum class DataSetState { Inactive, Browse, Edit, Insert };

struct FieldDef {
    FieldDef() = default;
    FieldDef(const QString &name, FieldType type, int size = 0) : name(name), type(type), size(size) {}

    QString name;
    FieldType type = FieldType::String;
    int size = 0;              // characters for String, 0 when unknown
    QString displayLabel;      // caption shown in grids; the name when empty
    bool autoValue = false;    // filled by the database (auto-increment key)
    bool visible = true;
};

class DataSet;

// A handle on one column of a dataset. Reads and writes go to the current record (or to the
// record being edited). Handles stay valid until the dataset's fields are redefined.
class BASALT_CORE_EXPORT Field {
public:
    const QString &FieldName() const { return m_def.name; }
    FieldType DataType() const { return m_def.type; }
    int Size() const { return m_def.size; }
    int Index() const { return m_index; }
    const FieldDef &Def() const { return m_def; }
    QString DisplayLabel() const { return m_def.displayLabel.isEmpty() ? m_def.name : m_def.displayLabel; }
    void SetDisplayLabel(const QString &label) { m_def.displayLabel = label; }
    bool Visible() const { return m_def.visible; }
    void SetVisible(bool visible) { m_def.visible = visible; }

    QVariant Value() const;
    bool IsNull() const;
    QString AsString() const;
    qint64 AsInteger() const;
    double AsFloat() const;
    QDateTime AsDateTime() const;
    QDate AsDate() const { return AsDateTime().date(); }
    bool AsBoolean() const;
    QByteArray AsBytes() const;

    // Writes into the current record; in browse state this starts editing it first.
    void SetValue(const QVariant &value);
    void Clear() { SetValue(QVariant()); }

private:
    friend class DataSet;
    Field(DataSet *owner, int index, FieldDef def) : m_owner(owner), m_index(index), m_def(std::move(def)) {}

    DataSet *m_owner;
    int m_index;
    FieldDef m_def;
};

// In-memory record set: typed fields, rows of values, a cursor, and change tracking that the
// connection writes back (SaveDataSet). Rows live in one flat value vector; the visible order
// is a separate index list so that deleting, inserting and sorting move row numbers, not values.
class BASALT_CORE_EXPORT DataSet {
public:
    enum class RowState : quint8 { Unchanged, Inserted, Modified, Deleted };
    enum class Event { Scrolled, RecordChanged, RowInserted, RowDeleted, Reset };
    // row is the 0-based visible row concerned (-1 for Reset).
    using Listener = std::function<void(Event event, int row)>;

    DataSet();
    ~DataSet();
    DataSet(const DataSet &) = delete;
    DataSet &operator=(const DataSet &) = delete;

    // ---- structure
    void AddField(const QString &name, FieldType type, int size = 0);
    void SetFields(const QList<FieldDef> &defs); // drops all rows
    int FieldCount() const { return int(m_fields.size()); }
    const std::vector<Field *> &Fields() const { return m_fieldPtrs; }
    Field &FieldAt(int index) const;
    // Case-insensitive; throws DbError "字段不存在: NAME" when there is no such field.
    Field &FieldByName(const QString &name) const;
    Field *FindField(const QString &name) const;
    int FieldIndex(const QString &name) const; // -1 when absent

    // ---- life cycle
    bool Active() const { return m_state != DataSetState::Inactive; }
    // Makes a dataset with fields but no rows usable (AddField datasets open themselves on first use).
    void Open();
    // Drops rows and fields.
    void Close();
    // Drops all rows and change tracking, keeps the fields.
    void EmptyDataSet();
    void Clear() { Close(); }

    // ---- cursor (RecNo is 1-based, 0 when empty)
    void First();
    void Last();
    void Next();
    void Prior();
    int MoveBy(int distance);
    bool Eof() const { return m_eof; }
    bool Bof() const { return m_bof; }
    bool IsEmpty() const { return m_order.empty(); }
    int RecordCount() const { return int(m_order.size()); }
    int RecNo() const { return m_order.empty() ? 0 : m_cur + 1; }
    void SetRecNo(int recNo);
    bool Locate(const QString &field, const QVariant &value, bool caseInsensitive = false);

    // ---- editing
    DataSetState State() const { return m_state; }
    void Append();
    void Insert();
    void Edit();
    void Post();
    void Cancel();
    void Delete();
    // Appends one finished row in one step (values in field order).
    void AppendRecord(const QVariantList &values);
    // Appends all rows of other, matching fields by name; rows count as inserted when asInserted.
    void AppendFrom(const DataSet &other, bool asInserted = false);

    // ---- direct access by visible row (0-based) and field index; no state change
    QVariant Value(int row, int field) const;
    void SetValueAt(int row, int field, const QVariant &value); // tracked like an edit+post
    RowState RowStatus(int row) const;

    // ---- change tracking used by the connection
    bool HasPendingChanges() const;
    struct PendingRow {
        RowState state;
        int row;            // visible row, -1 for deleted rows
        QVariantList values;
        QVariantList original; // values as loaded (Modified, Deleted)
    };
    QList<PendingRow> PendingChanges() const;
    // After a successful save: forget deleted rows and mark every row unchanged.
    void CommitChanges();
    // Writes a value into a row without tracking it (new keys after an insert).
    void StoreLoadedValue(int row, int field, const QVariant &value);

    // ---- loading, used by the connection: no tracking, no notifications per row
    void BeginLoad(const QList<FieldDef> &defs);
    void LoadRow(QVariantList &&values);
    void EndLoad();

    // ---- ordering
    void Sort(int field, bool ascending = true);

    // ---- listeners (grids, forms)
    int AddListener(Listener listener);
    void RemoveListener(int id);
    void DisableControls();
    void EnableControls();

    // Free text that callers may use to name the dataset (registration, messages).
    QString Name;

private:
    friend class Field;
    int slotOf(int row) const { return m_order[size_t(row)]; }
    QVariant currentValue(int field) const;
    void setCurrentValue(int field, const QVariant &value);
    int newSlot(const QVariantList &values);
    void autoPost();
    void notify(Event event, int row);
    void requireActive();

    std::vector<std::unique_ptr<Field>> m_fields;
    std::vector<Field *> m_fieldPtrs;
    QHash<QString, int> m_fieldIndex; // lower-case name -> index
    // Loops ask for the same field by the same text row after row; skip the lower-casing then.
    mutable QString m_lastLookup;
    mutable int m_lastLookupIndex = -1;

    QList<QVariant> m_cells;          // slot * FieldCount() + field
    std::vector<RowState> m_rowState; // per slot
    std::vector<int> m_order;         // visible row -> slot
    std::vector<int> m_deleted;       // slots of deleted rows until CommitChanges
    std::unordered_map<int, QVariantList> m_original; // slot -> values before the first change

    DataSetState m_state = DataSetState::Inactive;
    int m_cur = 0;
    bool m_eof = true;
    bool m_bof = true;
    QVariantList m_buffer;     // record being edited or inserted
    int m_insertAt = -1;       // visible position of a pending insert

    std::vector<std::pair<int, Listener>> m_listeners;
    int m_nextListener = 1;
    int m_disabled = 0;
    bool m_missedEvent = false;
};

} // namespace tavro
