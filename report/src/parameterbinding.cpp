#include "parameterbinding.h"

namespace tavro {

BoundStatement bindParameters(const QString &sql, const std::vector<TReportParam> &params)
{
    BoundStatement bound{sql, {}};
    for (size_t i = 0; i < params.size(); ++i) {
        const TReportParam &p = params[i];
        // ": " alone would match every colon followed by a blank.
        if (p.Name.isEmpty())
            continue;
        const QString written = QLatin1Char(':') + p.Name + QLatin1Char(' ');
        int occurrence = 0;
        qsizetype from = 0;
        qsizetype at;
        while ((at = bound.sql.indexOf(written, from, Qt::CaseInsensitive)) >= 0) {
            // One placeholder per occurrence: not every driver accepts a named placeholder twice.
            const QString name = QStringLiteral("tavro_rp%1_%2").arg(i).arg(occurrence++);
            const QString holder = QLatin1Char(':') + name + QLatin1Char(' ');
            bound.sql.replace(at, written.size(), holder);
            bound.params.insert(name, p.Value);
            from = at + holder.size();
        }
    }
    return bound;
}

} // namespace tavro
