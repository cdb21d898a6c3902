/*
 * Holds the rules for notices. They cover GBK length limits, who may publish or sign, which notice
 * kinds a user is offered, and a newline-separated reader list kept on each HR_Notice row.
 * markReader reads that list and appends the user with a compare-and-set update, retrying when
 * another writer got there first.
 */
#include "tavro/hr/noticerules.h"

#include "basalt/connection.h"
#include "basalt/dataset.h"
#include "basalt/dberror.h"
#include "tavro/frame/gbk.h"

#include <QRegularExpression>

namespace tavro::noticerules {

QString tooLongMessage(const QString &text, int maxBytes)
{
    // The count is in GBK bytes, so the limit and the reported number are in bytes too.
    const int bytes = gbk::byteLength(text);
    if (bytes <= maxBytes)
        return QString();
    return QStringLiteral("内容共") + QString::number(bytes) + QStringLiteral("字符，已超过最大长度限制！");
}

bool isSigner(const QString &signer, const QString &user)
{
    return signer.compare(user, Qt::CaseInsensitive) == 0;
}

bool mayPublish(const QString &userNames, const QString &signer, const QString &user)
{
    // Both sides are wrapped in ';' so only a whole name matches. For example, "li;wang" becomes
    // ";LI;WANG;" and user "Wang" matches ";WANG;".
    const QString list = QLatin1Char(';') + userNames.toUpper() + QLatin1Char(';');
    if (list.contains(QLatin1Char(';') + user.toUpper() + QLatin1Char(';')))
        return true;
    return isSigner(signer, user);
}

QStringList offeredKinds(IConnection &connection, const QString &user)
{
    // Filtered here rather than in the statement: the user's name never becomes part of SQL.
    const auto rows = connection.OpenQuery(QStringLiteral(" SELECT vKind, vUserName FROM HR_NoticeSetup ORDER BY iNo "));
    QStringList kinds;
    for (rows->First(); !rows->Eof(); rows->Next()) {
        const QString names = rows->FieldByName(QStringLiteral("vUserName")).AsString();
        // A kind with a blank name list is offered to everyone. Otherwise the user must appear
        // anywhere in the list, case ignored, and an empty user gets only the unrestricted kinds.
        if (names.trimmed().isEmpty() || (!user.isEmpty() && names.contains(user, Qt::CaseInsensitive)))
            kinds << rows->FieldByName(QStringLiteral("vKind")).AsString();
    }
    return kinds;
}

QStringList readerLines(const QString &readers)
{
    static const QRegularExpression breaks(QStringLiteral("[\r\n]+"));
    QStringList lines;
    // Runs of CR and LF split the text, and lines of only spaces are dropped. Lines that remain
    // are kept untrimmed.
    for (const QString &line : readers.split(breaks, Qt::SkipEmptyParts))
        if (!line.trimmed().isEmpty())
            lines << line;
    return lines;
}

bool hasReader(const QString &readers, const QString &user)
{
    const QStringList lines = readerLines(readers);
    return std::any_of(lines.begin(), lines.end(),
                       [&](const QString &line) { return line.compare(user, Qt::CaseInsensitive) == 0; });
}

QString markReader(IConnection &connection, qint64 notice, const QString &user)
{
    const QVariantMap key{{QStringLiteral("no"), notice}};
    // Compare and set: another reader's write between the read and ours makes ours change no
    // row, and we read again.
    for (int attempt = 0; attempt < 100; ++attempt) {
        const auto rows = connection.OpenQuery(QStringLiteral("SELECT vReader FROM HR_Notice WHERE iNo = :no"), key);
        // An unknown notice gives empty text and writes nothing.
        if (rows->IsEmpty())
            return QString();
        const QVariant stored = rows->FieldAt(0).Value();
        const QString readers = stored.toString();
        // An empty user, or one already listed, returns the stored list unchanged.
        if (user.isEmpty() || hasReader(readers, user))
            return readers;
        // The rewritten list also drops blank lines and joins with a single LF.
        const QString updated = (readerLines(readers) << user).join(QLatin1Char('\n'));
        QVariantMap params = key;
        params.insert(QStringLiteral("readers"), updated);
        int changed = 0;
        // A NULL column needs IS NULL, because the SQL comparison "= :before" never matches NULL.
        if (stored.isNull()) {
            changed = connection.ExecSQL(
                QStringLiteral("UPDATE HR_Notice SET vReader = :readers WHERE iNo = :no AND vReader IS NULL"), params);
        } else {
            params.insert(QStringLiteral("before"), readers);
            changed = connection.ExecSQL(
                QStringLiteral("UPDATE HR_Notice SET vReader = :readers WHERE iNo = :no AND vReader = :before"), params);
        }
        if (changed > 0)
            return updated;
    }
    // Reached only after 100 attempts that each changed no row.
    throw DbError(QStringLiteral("阅读记录保存失败：公告%1的已阅人员一直在被他人修改").arg(notice));
}

} // namespace tavro::noticerules
