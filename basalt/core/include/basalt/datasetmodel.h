#pragma once

#include "basalt/export.h"

#include <QAbstractTableModel>
#include <QHash>

namespace tavro {

class DataSet;

// A table model over a DataSet for grids: one column per visible field, captions from the
// fields' display labels (or set here), optional editing through the dataset (tracked as edits),
// sorting by reordering the dataset's rows. The dataset must outlive the model or be detached.
class BASALT_CORE_EXPORT DataSetModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit DataSetModel(QObject *parent = nullptr);
    explicit DataSetModel(DataSet *dataSet, QObject *parent = nullptr);
    ~DataSetModel() override;

    void setDataSet(DataSet *dataSet);
    DataSet *dataSet() const { return m_dataSet; }
    void setEditable(bool editable) { m_editable = editable; }
    bool isEditable() const { return m_editable; }
    // Caption of a field by name; overrides the field's display label.
    void setCaption(const QString &fieldName, const QString &caption);
    // Field index of a model column (-1 when out of range).
    int fieldIndex(int column) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

private:
    void attach();
    void detach();
    void rebuildColumns();

    DataSet *m_dataSet = nullptr;
    int m_listener = 0;
    bool m_editable = false;
    QList<int> m_columns; // visible field indexes
    QHash<QString, QString> m_captions; // lower-case field name -> caption
};

} // namespace tavro
