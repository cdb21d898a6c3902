#pragma once

// Shared pieces of the import/export tests: a database with the framework's tables and a small
// person table, definitions in Sys_IO, workbooks written with the streaming writer. Nothing here
// needs a window (the forms' session is in tabulosession.h).

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

namespace tavro {
class IConnection;
} // namespace tavro

namespace tavro::test {

// T_Person(iNo auto key, vName, iAge, fScore, dBirth DATE, bActive, vOwner, vCreator, vBatchNo,
// bShare, iXLSRow), empty. Also installs the framework's tables (Sys_IO, Sys_RecordIO, ...).
void createPersonTable(IConnection &connection);
// Appends rows to T_Person: names "人员<i>", ages i, scores i / 2, birthdays 2000-01-01 + i days.
void fillPersons(IConnection &connection, int count);
int countRows(IConnection &connection, const QString &table, const QString &condition = {});

// One Sys_IO row; columns not given keep their defaults (allowed group "测试组").
void addDefinition(IConnection &connection, const QVariantMap &columns);
void setOption(IConnection &connection, const QString &name, const QString &value);

// A workbook of rows of cells; a QVariant of type double stays a number, a QDate becomes a date
// cell, everything else is written as text. Returns an empty text or the error.
QString writeSheet(const QString &path, const QList<QVariantList> &rows);

} // namespace tavro::test
