/*
 * Stores an UpdateJournal as text: a header line, the state name, then one tab-separated line per
 * entry holding the status, the hex SHA-256, and the target, staged and backup paths. save writes
 * the whole text through QSaveFile. load reads it back, maps names to enum values by their index
 * in the name lists, and refuses the file at the first malformed line.
 */
#include "updatejournal.h"

#include "safepath.h"

#include <QFile>
#include <QSaveFile>

namespace tavro {

namespace {

const QByteArray header = "TavroUpdateJournal 1";

// The order of each list must match its enum declaration, since save and load convert by index.
const QList<QByteArray> stateNames{"prepare", "replace", "pending", "commit"};
const QList<QByteArray> statusNames{"planned", "replaced", "queued"};

// Paths never hold a tab or a line break: cleanRelativePath refuses control characters.
bool readPath(const QByteArray &field, bool allowEmpty, QString *path)
{
    if (field.isEmpty() && allowEmpty) {
        path->clear();
        return true;
    }
    return cleanRelativePath(QString::fromUtf8(field), path);
}

} // namespace

bool UpdateJournal::save(const QString &path) const
{
    // An entry line looks like: replaced, 64 hex digits, bin/a.exe, bin/a.exe.wupdate-new,
    // bin/a.exe.wupdate-bak, separated by tabs.
    QByteArray text = header + '\n' + stateNames.at(int(state)) + '\n';
    for (const Entry &e : entries) {
        text += statusNames.at(int(e.status)) + '\t' + e.sha256.toHex() + '\t' + e.target.toUtf8() + '\t'
            + e.staged.toUtf8() + '\t' + e.backup.toUtf8() + '\n';
    }
    QSaveFile file(path);
    // The file at path is replaced only if every byte was written and commit succeeds.
    return file.open(QIODevice::WriteOnly) && file.write(text) == text.size() && file.commit();
}

bool UpdateJournal::load(const QString &path, QString *error)
{
    entries.clear();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = file.errorString();
        return false;
    }
    const QList<QByteArray> lines = file.readAll().split('\n');
    // A file with fewer than two lines, a wrong header or an unknown state name is refused as a
    // format error.
    const qsizetype stateIndex = lines.size() > 1 ? stateNames.indexOf(lines.at(1)) : -1;
    if (lines.first() != header || stateIndex < 0) {
        *error = QStringLiteral("格式无效");
        return false;
    }
    state = State(stateIndex);
    for (qsizetype i = 2; i < lines.size(); ++i) {
        // Empty lines, including the one after the final newline, are skipped.
        if (lines.at(i).isEmpty())
            continue;
        const QList<QByteArray> fields = lines.at(i).split('\t');
        Entry e;
        // value(1) returns an empty array for a missing field, so the hash check fails instead of
        // reading out of range; status < 0 is tested first, which keeps fields.at from being
        // reached unless there are five fields.
        const qsizetype status = fields.size() == 5 ? statusNames.indexOf(fields.at(0)) : -1;
        e.sha256 = QByteArray::fromHex(fields.value(1));
        // Paths go through cleanRelativePath again, so an edited record cannot name an absolute or
        // ".." path; only backup may be empty.
        if (status < 0 || e.sha256.size() != 32 || !readPath(fields.at(2), false, &e.target)
            || !readPath(fields.at(3), false, &e.staged) || !readPath(fields.at(4), true, &e.backup)) {
            *error = QStringLiteral("第 %1 行无效").arg(i + 1);
            return false;
        }
        e.status = Status(status);
        entries.append(e);
    }
    return true;
}

} // namespace tavro
