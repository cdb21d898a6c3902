#include "tavro/frame/applink.h"

namespace tavro {

ApplinkParams::ApplinkParams(const QString &text)
{
    const QStringList lines = text.split(QLatin1Char('&'));
    for (const QString &line : lines) {
        if (line.isEmpty())
            continue;
        // Only the first "=" splits a pair, so "a=b=c" gives name "a" with value "b=c".
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq < 0)
            m_pairs.append({line, QString()});
        else
            m_pairs.append({line.left(eq), line.mid(eq + 1)});
    }
}

bool ApplinkParams::contains(const QString &name) const
{
    for (const auto &p : m_pairs)
        if (p.first.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

QString ApplinkParams::value(const QString &name, const QString &defaultValue) const
{
    for (const auto &p : m_pairs)
        if (p.first.compare(name, Qt::CaseInsensitive) == 0)
            return p.second;
    return defaultValue;
}

ApplinkUrl ApplinkUrl::parse(const QString &url)
{
    ApplinkUrl result;
    static const QString scheme = QStringLiteral("app://");
    if (!url.startsWith(scheme, Qt::CaseInsensitive))
        return result;
    const QString rest = url.mid(scheme.size());
    const qsizetype q = rest.indexOf(QLatin1Char('?'));
    // Only the name is trimmed; the parameter text keeps its spaces.
    result.name = (q < 0 ? rest : rest.left(q)).trimmed();
    result.params = q < 0 ? QString() : rest.mid(q + 1);
    result.valid = !result.name.isEmpty();
    return result;
}

} // namespace tavro
