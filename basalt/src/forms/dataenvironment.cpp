/*
 * Reads field captions, visibility flags, document kinds and dictionaries from framework tables
 * through one connection. Each lookup is cached by its lower-cased name for the life of the
 * object. A missing framework table or missing row yields an empty result, which is cached too, so
 * each name is queried at most once. ApplyCaptions() passes the caption data to a DataSet's fields
 * for the list views.
 */
#include "basalt/forms/dataenvironment.h"

#include "basalt/connection.h"
#include "basalt/dataset.h"
#include "basalt/dberror.h"

namespace tavro {

namespace {

// Framework tables are optional: a database without them simply has no captions or kinds.
std::unique_ptr<DataSet> openOptional(IConnection *connection, const QString &table, const QString &sql,
                                      const QVariantMap &params)
{
    // With no connection or no such table the caller gets null and treats it as no rows.
    if (!connection || !connection->tableExists(table))
        return nullptr;
    return connection->OpenQuery(sql, params);
}

} // namespace

TDataEnvironment::TDataEnvironment(IConnection *connection)
    : m_connection(connection)
{
}

const QHash<QString, TDataEnvironment::Caption> &TDataEnvironment::captions(const QString &table)
{
    const QString key = table.toLower();
    auto it = m_captions.find(key);
    if (it != m_captions.end())
        return *it;
    QHash<QString, Caption> map;
    auto rows = openOptional(m_connection, QStringLiteral("Sys_FieldCaption"),
                             QStringLiteral("SELECT vField, vCaption, bVisible FROM Sys_FieldCaption "
                                            "WHERE LOWER(vTable) = LOWER(:t)"),
                             {{QStringLiteral("t"), table}});
    if (rows) {
        Field &field = rows->FieldByName(QStringLiteral("vField"));
        Field &caption = rows->FieldByName(QStringLiteral("vCaption"));
        Field &visible = rows->FieldByName(QStringLiteral("bVisible"));
        // Field names are stored lower-cased so that lookups ignore case; a null bVisible counts
        // as visible.
        for (rows->First(); !rows->Eof(); rows->Next())
            map.insert(field.AsString().toLower(),
                       Caption{caption.AsString().trimmed(), visible.IsNull() || visible.AsBoolean()});
    }
    // The returned reference points into the cache and stays valid only until another table is
    // added to it.
    return *m_captions.insert(key, map);
}

QString TDataEnvironment::GetTitleCaption(const QString &table, const QString &field)
{
    const auto &map = captions(table);
    const auto it = map.find(field.toLower());
    if (it == map.end())
        return QString();
    // Three outcomes: an empty string when the field has no row, the NotVisible marker when its
    // row hides it, otherwise its caption text.
    return it->visible ? it->text : NotVisible;
}

QString TDataEnvironment::DisplayCaption(const QString &table, const QString &field)
{
    const QString caption = GetTitleCaption(table, field);
    // Falls back to the field name when there is no caption or the field is hidden.
    return caption.isEmpty() || caption == NotVisible ? field : caption;
}

QString TDataEnvironment::CaptionText(const QString &table, const QString &field)
{
    const auto &map = captions(table);
    const auto it = map.find(field.toLower());
    // Older rows hide a field by writing "NotVisible" as its caption: that is no text to show.
    if (it == map.end() || it->text == NotVisible)
        return QString();
    return it->text;
}

bool TDataEnvironment::IsFieldVisible(const QString &table, const QString &field)
{
    // A field with no caption row counts as visible.
    return GetTitleCaption(table, field) != NotVisible;
}

void TDataEnvironment::ApplyCaptions(DataSet &dataSet, const QString &table)
{
    // Every field gets a label, which is its own name where no caption exists.
    for (Field *field : dataSet.Fields()) {
        field->SetDisplayLabel(DisplayCaption(table, field->FieldName()));
        // A file's content means nothing in a cell of a list.
        field->SetVisible(field->DataType() != FieldType::Blob && IsFieldVisible(table, field->FieldName()));
    }
}

DocKindInfo TDataEnvironment::GetDocKind(const QString &docKind)
{
    const QString key = docKind.toLower();
    auto it = m_docKinds.find(key);
    if (it != m_docKinds.end())
        return *it;
    // An empty docKind is not queried, and a not-found info is cached for it.
    DocKindInfo info;
    if (!docKind.isEmpty()) {
        auto rows = openOptional(m_connection, QStringLiteral("Sys_DocKind"),
                                 QStringLiteral("SELECT vTable, vKeyField, vListTable, vCaption FROM Sys_DocKind "
                                                "WHERE vDocKind = :k"),
                                 {{QStringLiteral("k"), docKind}});
        // Only the first matching row is used; found stays false when there is none.
        if (rows && !rows->IsEmpty()) {
            info.table = rows->FieldByName(QStringLiteral("vTable")).AsString().trimmed();
            info.keyField = rows->FieldByName(QStringLiteral("vKeyField")).AsString().trimmed();
            info.listTable = rows->FieldByName(QStringLiteral("vListTable")).AsString().trimmed();
            info.caption = rows->FieldByName(QStringLiteral("vCaption")).AsString().trimmed();
            info.found = true;
        }
    }
    m_docKinds.insert(key, info);
    return info;
}

const QList<QPair<QString, QString>> &TDataEnvironment::dict(const QString &dictName)
{
    const QString key = dictName.toLower();
    auto it = m_dicts.find(key);
    if (it != m_dicts.end())
        return *it;
    QList<QPair<QString, QString>> items;
    // Items come in iOrder order, then iNo order, each as a code and name pair.
    auto rows = openOptional(m_connection, QStringLiteral("Sys_Dictionary"),
                             QStringLiteral("SELECT vCode, vName FROM Sys_Dictionary WHERE vDictName = :d ORDER BY iOrder, iNo"),
                             {{QStringLiteral("d"), dictName}});
    if (rows) {
        Field &code = rows->FieldByName(QStringLiteral("vCode"));
        Field &name = rows->FieldByName(QStringLiteral("vName"));
        for (rows->First(); !rows->Eof(); rows->Next())
            items.append({code.AsString(), name.AsString()});
    }
    return *m_dicts.insert(key, items);
}

QStringList TDataEnvironment::GetDictItems(const QString &dictName)
{
    QStringList names;
    // Only the names are returned, in dictionary order.
    for (const auto &item : dict(dictName))
        names << item.second;
    return names;
}

QList<QPair<QString, QString>> TDataEnvironment::GetDictPairs(const QString &dictName)
{
    return dict(dictName);
}

} // namespace tavro
