#pragma once

#include "basalt/uiexport.h"

#include <QHash>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

namespace tavro {

class DataSet;
class IConnection;

// Where a document kind lives: its table, key, the table or view its list shows, and caption.
struct DocKindInfo {
    QString table;
    QString keyField;
    QString listTable;
    QString caption;
    bool found = false;
};

// The framework's data environment: what the database says about its own tables — grid captions
// (Sys_FieldCaption), document kinds (Sys_DocKind) and drop-down items (Sys_Dictionary). Answers
// are read once per object; forms keep one for their lifetime so a list of many columns costs
// one query. Missing framework tables are treated as empty, so a bare database still works.
class BASALT_EXPORT TDataEnvironment {
public:
    // The caption text that hides a column.
    static inline const QString NotVisible = QStringLiteral("NotVisible");

    explicit TDataEnvironment(IConnection *connection);

    // The caption of table.field: empty when none is stored, "NotVisible" when the column is
    // hidden (also when its bVisible flag is off).
    QString GetTitleCaption(const QString &table, const QString &field);
    // The caption to show: the stored one, else the field name.
    QString DisplayCaption(const QString &table, const QString &field);
    // The caption's text also for a field that lists hide (a workbook names every column it holds);
    // empty when there is none.
    QString CaptionText(const QString &table, const QString &field);
    bool IsFieldVisible(const QString &table, const QString &field);
    // Sets display labels and visibility of every field of dataSet from the captions of table; blob
    // fields are never visible.
    void ApplyCaptions(DataSet &dataSet, const QString &table);

    DocKindInfo GetDocKind(const QString &docKind);

    // Items of the drop-down list named dictName, in their order.
    QStringList GetDictItems(const QString &dictName);
    // Code and name of each item of the list (for trees that show "code|name").
    QList<QPair<QString, QString>> GetDictPairs(const QString &dictName);

private:
    struct Caption {
        QString text;
        bool visible = true;
    };
    const QHash<QString, Caption> &captions(const QString &table);

    IConnection *m_connection;
    QHash<QString, QHash<QString, Caption>> m_captions; // lower-case table -> lower-case field
    QHash<QString, DocKindInfo> m_docKinds;
    const QList<QPair<QString, QString>> &dict(const QString &dictName);
    QHash<QString, QList<QPair<QString, QString>>> m_dicts;
};

} // namespace tavro
