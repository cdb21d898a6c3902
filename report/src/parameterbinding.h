#pragma once

#include "tavro/report/reporttypes.h"

#include <QString>
#include <QVariantMap>

#include <vector>

namespace tavro {

struct BoundStatement {
    QString sql;
    QVariantMap params;
};

// Every ":NAME " of a parameter (the blank included, name without case) becomes a placeholder of
// its own that carries the parameter's value as text; the blank stays in the statement. Parameters
// are taken in the order given, so a name that begins a longer one never takes the longer one's
// place. The values never become part of the statement text.
BoundStatement bindParameters(const QString &sql, const std::vector<TReportParam> &params);

} // namespace tavro
