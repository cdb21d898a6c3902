#include "basalt/connection.h"

#include "basalt/dberror.h"

namespace tavro {

namespace {

// Rows of datasets read one after the other: a whole result, or consecutive pages of one.
class DataSetCursor final : public RowCursor {
public:
    // Without a keyField the dataset holds the whole result; with one, the next page is read when the
    // rows of the one before are gone through.
    DataSetCursor(IConnection &connection, std::unique_ptr<DataSet> rows, QString sql = {}, QString keyField = {},
                  QVariantMap params = {})
        : m_connection(connection), m_rows(std::move(rows)), m_sql(std::move(sql)), m_keyField(std::move(keyField)),
          m_params(std::move(params))
    {
        for (const Field *f : m_rows->Fields())
            m_fields.append(f->Def());
        m_last = m_rows->RecordCount();
    }

    const QList<FieldDef> &fields() const override { return m_fields; }

    bool next() override
    {
        if (++m_row < m_last)
            return true;
        if (m_keyField.isEmpty() || m_last < PageRows)
            return false;
        m_read += m_last;
        m_connection.OpenPage(*m_rows, m_sql, m_keyField, m_read, PageRows, m_params);
        m_last = m_rows->RecordCount();
        m_row = 0;
        return m_last > 0;
    }

    QVariant value(int column) const override { return m_rows->Value(m_row, column); }

    static constexpr int PageRows = 5000;

private:
    IConnection &m_connection;
    std::unique_ptr<DataSet> m_rows;
    const QString m_sql;
    const QString m_keyField;
    const QVariantMap m_params;
    QList<FieldDef> m_fields;
    qint64 m_read = 0; // rows of the pages before the one held
    int m_row = -1;
    int m_last = 0;
};

} // namespace

RowCursor::~RowCursor() = default;

void RowCursor::cell(int, Cell &cell) const
{
    cell.kind = Cell::Kind::Other;
}

std::unique_ptr<RowCursor> IConnection::OpenCursor(const QString &sql, const QString &keyField, const QVariantMap &params)
{
    if (keyField.isEmpty())
        return std::make_unique<DataSetCursor>(*this, OpenQuery(sql, params));
    auto page = NewDataSet();
    OpenPage(*page, sql, keyField, 0, DataSetCursor::PageRows, params);
    return std::make_unique<DataSetCursor>(*this, std::move(page), sql, keyField, params);
}

std::unique_ptr<RowCursor> IConnection::OpenReadOnlyCursor(const QString &sql, const QVariantMap &params)
{
    return std::make_unique<DataSetCursor>(*this, OpenReadOnlyQuery(sql, params));
}

} // namespace tavro
