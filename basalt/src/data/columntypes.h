#pragma once

#include "basalt/dataset.h"

#include <QList>
#include <QSqlQuery>

namespace tavro {

class Dialect;

// Field definitions of a query's result. SQLite's declared column types ("DATE", "TEXT",
// "MONEY", ...) are read from the statement itself, since the Qt driver folds them into text.
QList<FieldDef> resultFields(const QSqlQuery &query, const Dialect &dialect);

// FieldType of a declared SQL column type; String when the declaration says nothing known.
FieldType fieldTypeFromDeclaration(const QString &declared, int *size = nullptr);

} // namespace tavro
