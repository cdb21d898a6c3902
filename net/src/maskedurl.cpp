/*
 * Produces a loggable form of an address from a copy in three passes: it removes the user part
 * that userInfoEnd finds, masks a non-empty fragment, then masks each query value.
 */
#include "tavro/net/maskedurl.h"

#include <QRegularExpression>
#include <QStringList>

namespace tavro::net {

namespace {

const QString Masked = QStringLiteral("***");

// Where the user part ends: the last "@" before the query whose following text is a host (and
// port) closed by the path, query, fragment or the end. -1 when there is none.
qsizetype userInfoEnd(const QString &url, qsizetype start)
{
    // A host is a bracketed IPv6 literal or a run of characters without separators, with an
    // optional port, and must be followed by "/", "?", "#" or the end.
    static const QRegularExpression host(QStringLiteral("\\A(\\[[^\\]]*\\]|[^/?#@:\\s]+)(:\\d*)?(?=[/?#]|\\z)"));
    qsizetype query = url.indexOf(QLatin1Char('?'), start);
    if (query < 0)
        query = url.size();
    qsizetype found = -1;
    for (qsizetype at = url.indexOf(QLatin1Char('@'), start); at >= 0 && at < query; at = url.indexOf(QLatin1Char('@'), at + 1)) {
        if (host.match(url.mid(at + 1)).hasMatch())
            found = at;
    }
    return found;
}

QString maskedQuery(const QString &query)
{
    QStringList parts = query.split(QLatin1Char('&'));
    for (QString &part : parts) {
        // The key and "=" are kept while the value becomes "***"; a bare key becomes "***", and
        // empty parts from "&&" stay empty.
        const qsizetype equals = part.indexOf(QLatin1Char('='));
        if (equals >= 0)
            part = part.left(equals + 1) + Masked;
        else if (!part.isEmpty())
            part = Masked;
    }
    return parts.join(QLatin1Char('&'));
}

} // namespace

QString maskedUrl(const QString &url)
{
    const qsizetype scheme = url.indexOf(QLatin1String("://"));
    const qsizetype start = scheme < 0 ? 0 : scheme + 3;
    QString out = url;
    const qsizetype at = userInfoEnd(out, start);
    if (at >= 0)
        out.remove(start, at + 1 - start);
    QString fragment;
    // The fragment is cut off before the query is masked, so a "?" inside the fragment is not
    // taken for the query.
    const qsizetype hash = out.indexOf(QLatin1Char('#'), start);
    if (hash >= 0) {
        // An empty fragment stays a bare "#".
        fragment = hash + 1 < out.size() ? QStringLiteral("#") + Masked : QStringLiteral("#");
        out.truncate(hash);
    }
    const qsizetype question = out.indexOf(QLatin1Char('?'), start);
    if (question >= 0)
        out = out.left(question + 1) + maskedQuery(out.mid(question + 1));
    return out + fragment;
}

} // namespace tavro::net
