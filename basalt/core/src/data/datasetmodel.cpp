/*
 * Shows a DataSet as a Qt table model. Columns are the dataset's visible fields, mapped to field
 * indexes through m_columns, which is rebuilt on each reset; rows are the dataset's visible rows.
 * A listener added in attach turns RecordChanged into dataChanged for one row, and inserts,
 * deletes and resets into a full model reset. Cell edits go back through SetValueAt and sorting
 * through DataSet::Sort, whose events then refresh the views.
 */
#include "basalt/datasetmodel.h"

#include "basalt/dataset.h"
#include "basalt/dberror.h"
#include "fieldvalue.h"

namespace tavro {

DataSetModel::DataSetModel(QObject *parent)
    : QAbstractTableModel(parent)
{
}

DataSetModel::DataSetModel(DataSet *dataSet, QObject *parent)
    : QAbstractTableModel(parent)
{
    setDataSet(dataSet);
}

// Removing the listener keeps the dataset from calling into a destroyed model.
DataSetModel::~DataSetModel() { detach(); }

void DataSetModel::setDataSet(DataSet *dataSet)
{
    beginResetModel();
    // The old dataset's listener is removed before switching, all inside one model reset.
    detach();
    m_dataSet = dataSet;
    attach();
    rebuildColumns();
    endResetModel();
}

void DataSetModel::attach()
{
    if (!m_dataSet)
        return;
    m_listener = m_dataSet->AddListener([this](DataSet::Event event, int row) {
        switch (event) {
        // Cursor moves don't change what the table shows.
        case DataSet::Event::Scrolled:
            break;
        case DataSet::Event::RecordChanged:
            if (row >= 0 && !m_columns.isEmpty())
                emit dataChanged(index(row, 0), index(row, int(m_columns.size()) - 1));
            break;
        case DataSet::Event::RowInserted:
        case DataSet::Event::RowDeleted:
        // Any change in row count rebuilds the columns and resets the whole model rather than
        // inserting or removing single rows.
        case DataSet::Event::Reset:
            beginResetModel();
            rebuildColumns();
            endResetModel();
            break;
        }
    });
}

void DataSetModel::detach()
{
    // A listener id of 0 counts as none.
    if (m_dataSet && m_listener)
        m_dataSet->RemoveListener(m_listener);
    m_listener = 0;
}

void DataSetModel::rebuildColumns()
{
    m_columns.clear();
    if (!m_dataSet)
        return;
    for (const Field *f : m_dataSet->Fields())
        if (f->Visible())
            m_columns << f->Index();
}

void DataSetModel::setCaption(const QString &fieldName, const QString &caption)
{
    // Captions are keyed by lowercased field name, so they survive a change of dataset and match
    // any casing.
    m_captions.insert(fieldName.toLower(), caption);
    if (!m_columns.isEmpty())
        emit headerDataChanged(Qt::Horizontal, 0, int(m_columns.size()) - 1);
}

// Maps a column to its field index through the visible-field list; out-of-range columns give -1.
int DataSetModel::fieldIndex(int column) const { return column >= 0 && column < m_columns.size() ? m_columns[column] : -1; }

int DataSetModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() || !m_dataSet ? 0 : m_dataSet->RecordCount();
}

int DataSetModel::columnCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : int(m_columns.size()); }

QVariant DataSetModel::data(const QModelIndex &index, int role) const
{
    const int field = fieldIndex(index.column());
    if (!m_dataSet || field < 0)
        return {};
    const QVariant value = m_dataSet->Value(index.row(), field);
    switch (role) {
    case Qt::DisplayRole:
        // Blob cells show a fixed marker instead of their bytes; a date-time at midnight shows
        // only its date as yyyy-MM-dd.
        if (m_dataSet->FieldAt(field).DataType() == FieldType::Blob)
            return value.isNull() ? QVariant() : QVariant(QStringLiteral("(BLOB)"));
        if (m_dataSet->FieldAt(field).DataType() == FieldType::DateTime && value.typeId() == QMetaType::QDateTime
            && value.toDateTime().time() == QTime(0, 0))
            return value.toDateTime().date().toString(QStringLiteral("yyyy-MM-dd"));
        return fieldvalue::toText(value);
    case Qt::EditRole:
        return value;
    case Qt::TextAlignmentRole: {
        const FieldType t = m_dataSet->FieldAt(field).DataType();
        // Numeric types are right-aligned.
        if (t == FieldType::Integer || t == FieldType::Float || t == FieldType::Currency)
            return int(Qt::AlignRight | Qt::AlignVCenter);
        return {};
    }
    default:
        return {};
    }
}

bool DataSetModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    const int field = fieldIndex(index.column());
    // Only EditRole writes on an editable model are accepted.
    if (!m_editable || !m_dataSet || field < 0 || role != Qt::EditRole)
        return false;
    try {
        // Each cell edit posts at once as its own Edit and Post on that row.
        m_dataSet->SetValueAt(index.row(), field, value);
    } catch (const DbError &) {
        return false; // a value the field cannot hold leaves the cell as it was
    }
    return true;
}

QVariant DataSetModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Vertical)
        return section + 1;
    const int field = fieldIndex(section);
    if (!m_dataSet || field < 0)
        return {};
    const Field &f = m_dataSet->FieldAt(field);
    // A caption from setCaption overrides the field's display label.
    return m_captions.value(f.FieldName().toLower(), f.DisplayLabel());
}

Qt::ItemFlags DataSetModel::flags(const QModelIndex &index) const
{
    Qt::ItemFlags flags = QAbstractTableModel::flags(index);
    if (m_editable && index.isValid())
        flags |= Qt::ItemIsEditable;
    return flags;
}

void DataSetModel::sort(int column, Qt::SortOrder order)
{
    const int field = fieldIndex(column);
    if (!m_dataSet || field < 0)
        return;
    // The dataset announces the new order with a reset.
    m_dataSet->Sort(field, order == Qt::AscendingOrder);
}

} // namespace tavro
