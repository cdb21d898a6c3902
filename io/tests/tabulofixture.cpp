/*
 * Builds the database pieces that the import and export tests share. These are the framework
 * tables with an empty T_Person, its rows, Sys_IO definitions, Sys_Options values and workbooks
 * written cell by cell. createPersonTable installs the tables, so it must run before the helpers
 * that fill or read them.
 */
#include "tabulofixture.h"

#include "basalt/connection.h"
#include "basalt/schema.h"
#include "tavro/io/tabuloschema.h"
#include "tavro/office/streamingxlsxwriter.h"

namespace tavro::test {

void createPersonTable(IConnection &connection)
{
    registerTabuloSchema();
    Schema::install(connection, false);
    const Dialect &d = connection.dialect();
    // %3, %6 and %7 each appear more than once, so seven arguments type eleven columns.
    connection.ExecSQL(QStringLiteral("CREATE TABLE T_Person (%1, vName %2, iAge %3, fScore %4, dBirth %5, bActive %6, "
                                      "vOwner %7, vCreator %7, vBatchNo %7, bShare %6, iXLSRow %3)")
                           .arg(d.autoKeyColumn(QStringLiteral("iNo")), d.columnType(FieldType::String, 50),
                                d.columnType(FieldType::Integer), d.columnType(FieldType::Float),
                                d.columnType(FieldType::Date), d.columnType(FieldType::Boolean),
                                d.columnType(FieldType::String, 50)));
}

void fillPersons(IConnection &connection, int count)
{
    // The empty structure query gives T_Person's columns with no rows. Every appended row is
    // therefore new, and all of them are saved in one call keyed by iNo.
    auto rows = connection.OpenQuery(connection.dialect().emptyStructureQuery(QStringLiteral("T_Person")));
    // With count 3: ages 1, 2, 3; scores 0.5, 1.0, 1.5; birthdays 2000-01-02 to 2000-01-04;
    // bActive false, true, false.
    for (int i = 1; i <= count; ++i) {
        rows->Append();
        rows->FieldByName(QStringLiteral("vName")).SetValue(QStringLiteral("人员%1").arg(i));
        rows->FieldByName(QStringLiteral("iAge")).SetValue(i);
        rows->FieldByName(QStringLiteral("fScore")).SetValue(i / 2.0);
        rows->FieldByName(QStringLiteral("dBirth")).SetValue(QDate(2000, 1, 1).addDays(i));
        rows->FieldByName(QStringLiteral("bActive")).SetValue(i % 2 == 0);
        rows->Post();
    }
    connection.SaveDataSet(*rows, QStringLiteral("T_Person"), QStringLiteral("iNo"));
}

int countRows(IConnection &connection, const QString &table, const QString &condition)
{
    // The table and condition are spliced into the text, not bound. An empty condition drops the
    // WHERE clause.
    auto rows = connection.OpenQuery(QStringLiteral("SELECT COUNT(*) FROM ") + table
                                     + (condition.isEmpty() ? QString() : QStringLiteral(" WHERE ") + condition));
    return int(rows->FieldAt(0).AsInteger());
}

void addDefinition(IConnection &connection, const QVariantMap &columns)
{
    QVariantMap values{{QStringLiteral("vReceiptType"), QStringLiteral("导入")},
                       {QStringLiteral("vCode"), QStringLiteral("T")},
                       {QStringLiteral("vType"), QStringLiteral("人员导入")},
                       {QStringLiteral("vAllowedGroups"), QStringLiteral("测试组")},
                       {QStringLiteral("vTable"), QStringLiteral("T_Person")},
                       {QStringLiteral("vKeyField"), QStringLiteral("iNo")}};
    // Given columns replace defaults with the same key; passing vTable, for example, replaces
    // T_Person.
    for (auto it = columns.begin(); it != columns.end(); ++it)
        values.insert(it.key(), it.value());
    connection.InsertWithNewKey(QStringLiteral("Sys_IO"), QStringLiteral("iNo"), values);
}

void setOption(IConnection &connection, const QString &name, const QString &value)
{
    // Deleting first keeps one row per option name, even when the option was already set.
    connection.ExecSQL(QStringLiteral("DELETE FROM Sys_Options WHERE vName = :n"), {{QStringLiteral("n"), name}});
    connection.ExecSQL(QStringLiteral("INSERT INTO Sys_Options (vName, vValue) VALUES (:n, :v)"),
                       {{QStringLiteral("n"), name}, {QStringLiteral("v"), value}});
}

QString writeSheet(const QString &path, const QList<QVariantList> &rows)
{
    office::StreamingXlsxWriter writer;
    if (!writer.open(path))
        return writer.errorString();
    for (int r = 0; r < rows.size(); ++r)
        for (int c = 0; c < rows[r].size(); ++c) {
            const QVariant &v = rows[r][c];
            // Only Double and QDate keep their kind, so an int QVariant is written as text. Values
            // whose text is empty leave the cell blank.
            if (v.typeId() == QMetaType::Double)
                writer.writeNumber(r, c, v.toDouble());
            else if (v.typeId() == QMetaType::QDate)
                writer.writeDate(r, c, v.toDate());
            else if (!v.toString().isEmpty())
                writer.writeText(r, c, v.toString());
        }
    // An empty result means success; either failure point returns the writer's error text.
    return writer.close() ? QString() : writer.errorString();
}

} // namespace tavro::test
