/*
 * Puts a list of staged files into the client folder as one unit and records progress in an
 * UpdateJournal, so that an interrupted run can be finished or undone. apply checks every target,
 * saves the journal in Prepare state, and copies each new file and a backup of each existing
 * target beside it. It then saves the Replace state, and replaceAll swaps the files in; files that
 * cannot be swapped are marked Queued and the journal is left Pending. recover, run at a later
 * start, loads the journal and, by its state, discards, rolls back, resumes or commits. The
 * journal is saved before each phase that touches targets.
 */
#include "replacementset.h"

#include "filereplace.h"
#include "safepath.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <algorithm>
#include <cstdio>

namespace tavro {

namespace {

using State = UpdateJournal::State;
using Status = UpdateJournal::Status;

// Staged and backup files sit beside their targets under these suffixes, e.g. bin/a.exe gets
// bin/a.exe.wupdate-new and bin/a.exe.wupdate-bak.
const QString stagedSuffix = QStringLiteral(".wupdate-new");
const QString backupSuffix = QStringLiteral(".wupdate-bak");

// Lets the tests kill a run after a given number of replacements; no real run sets it.
void pauseForTests(qsizetype done)
{
    bool set = false;
    const int after = qEnvironmentVariableIntValue("TAVRO_TEST_PAUSE_AFTER_FILES", &set);
    // replaceAll calls this with 0 before the first file and with i+1 after each one, so a value
    // of 2 pauses once the second file has been handled.
    if (!set || after != done)
        return;
    std::fputs("TAVRO_TEST_PAUSED\n", stderr);
    std::fflush(stderr);
    QThread::sleep(60);
}

} // namespace

ReplacementSet::ReplacementSet(const QString &clientFolder, const QString &journalPath, Log log, SetAside setAside)
    : m_clientFolder(clientFolder)
    , m_journalPath(journalPath)
    , m_log(std::move(log))
    , m_setAside(std::move(setAside))
{
}

QString ReplacementSet::absolute(const QString &relative) const
{
    return QDir(m_clientFolder).filePath(relative);
}

// The folder is checked as well as the file: a link that leaves the client folder and points
// back into it still means the rename would happen outside.
bool ReplacementSet::inside(const QString &relative) const
{
    const QString path = absolute(relative);
    return staysInside(m_clientFolder, path) && staysInside(m_clientFolder, QFileInfo(path).path());
}

bool ReplacementSet::isOpen() const
{
    // Only the presence of the journal file is checked, not whether it loads; recover deletes an
    // unreadable one.
    return QFileInfo::exists(m_journalPath);
}

bool ReplacementSet::save(const UpdateJournal &journal) const
{
    if (journal.save(m_journalPath))
        return true;
    m_log(QStringLiteral("无法写入升级记录 %1").arg(QDir(m_clientFolder).relativeFilePath(m_journalPath)));
    return false;
}

bool ReplacementSet::apply(const QList<File> &listed, int *replaced)
{
    *replaced = 0;
    // A target listed twice gets the file listed last, as if each were put in place in turn.
    QList<File> files;
    // The later entry takes the earlier one's position: listed A(x), B(y), A(z) becomes A(z),
    // B(y).
    for (const File &file : listed) {
        const auto same = std::find_if(files.begin(), files.end(), [&](const File &f) { return f.target == file.target; });
        if (same != files.end())
            *same = file;
        else
            files.append(file);
    }
    // Every target is checked before any journal exists, so a refusal here leaves nothing for
    // recover and *replaced stays 0.
    for (const File &file : files) {
        if (!inside(file.target)) {
            m_log(QStringLiteral("拒绝写入客户端目录以外: %1").arg(file.target));
            return false;
        }
    }
    // An empty list writes no journal and counts as success.
    if (files.isEmpty())
        return true;
    UpdateJournal journal;
    for (const File &file : files) {
        // A backup is planned only for a target that is a regular file now; an empty backup later
        // tells rollBack to delete the target instead of restoring it.
        const bool old = QFileInfo(absolute(file.target)).isFile();
        journal.entries.append({file.target, file.target + stagedSuffix, old ? file.target + backupSuffix : QString(), file.sha256});
    }
    // The Prepare journal is on disk before any staged or backup file is written, so a kill during
    // preparation leads recover to discard them.
    if (!save(journal))
        return false;
    for (qsizetype i = 0; i < files.size(); ++i) {
        // files and journal.entries share indices because both were built from files in the same
        // order.
        if (!prepare(files.at(i), journal.entries.at(i))) {
            discard(journal);
            return false;
        }
    }
    // Replace must be on disk before the first target changes; otherwise recover would take a
    // half-replaced set for one still preparing and only discard its files.
    journal.state = State::Replace;
    if (!save(journal)) {
        discard(journal);
        return false;
    }
    // apply returns true from here even when some files were queued for a later start.
    replaceAll(&journal, replaced);
    return true;
}

bool ReplacementSet::prepare(const File &file, const UpdateJournal::Entry &entry) const
{
    const QString target = absolute(entry.target);
    const QString staged = absolute(entry.staged);
    // mkpath creates the missing folders of a new target; its result is not checked, and a failure
    // shows up as the copy failing.
    QDir().mkpath(QFileInfo(target).path());
    // A staged file left from an earlier run is removed first because QFile::copy does not
    // overwrite an existing destination.
    QFile::remove(staged);
    if (!QFile::copy(file.path, staged)) {
        m_log(QStringLiteral("无法写入 %1").arg(entry.target));
        return false;
    }
    // A new file keeps the permissions the copy gave it, a replacement takes the old target's, and
    // executable adds every execute bit to either.
    QFile::Permissions permissions = QFile::permissions(entry.backup.isEmpty() ? staged : target);
    if (file.executable)
        permissions |= QFile::ExeOwner | QFile::ExeUser | QFile::ExeGroup | QFile::ExeOther;
    QFile::setPermissions(staged, permissions);
    if (entry.backup.isEmpty())
        return true;
    const QString backup = absolute(entry.backup);
    QFile::remove(backup);
    if (QFile::copy(target, backup))
        return true;
    m_log(QStringLiteral("无法备份 %1").arg(entry.target));
    return false;
}

void ReplacementSet::replaceAll(UpdateJournal *journal, int *replaced)
{
    // Per-file statuses stay in memory until the loop ends: if the run dies inside it, the journal
    // on disk still says Replace and recover rolls back the whole set.
    bool waiting = false;
    pauseForTests(0);
    for (qsizetype i = 0; i < journal->entries.size(); ++i) {
        UpdateJournal::Entry &entry = journal->entries[i];
        QString error;
        QString aside;
        if (replaceFile(absolute(entry.staged), absolute(entry.target), &aside, &error)) {
            entry.status = Status::Replaced;
            ++*replaced;
            m_log(QStringLiteral("已更新 %1").arg(entry.target));
            if (!aside.isEmpty())
                m_setAside(QDir(m_clientFolder).relativeFilePath(aside));
        } else {
            entry.status = Status::Queued;
            waiting = true;
            m_log(QStringLiteral("文件 %1 无法替换（%2），将在下次启动时替换").arg(entry.target, error));
        }
        pauseForTests(i + 1);
    }
    // When every file went in, the set is committed; otherwise Pending is saved so that recover
    // resumes the queued files, and a failed save is only logged.
    if (!waiting) {
        commit(journal);
        return;
    }
    journal->state = State::Pending;
    save(*journal);
}

void ReplacementSet::recover()
{
    if (!isOpen())
        return;
    UpdateJournal journal;
    QString error;
    // After a successful load, any entry whose path leads outside the client folder invalidates
    // the whole journal; the first such entry gives the error.
    bool valid = journal.load(m_journalPath, &error);
    for (const UpdateJournal::Entry &e : std::as_const(journal.entries)) {
        if (valid && !(inside(e.target) && inside(e.staged) && (e.backup.isEmpty() || inside(e.backup)))) {
            error = QStringLiteral("路径不在客户端目录内: %1").arg(e.target);
            valid = false;
        }
    }
    // An invalid journal is deleted without touching staged or backup files, since its paths
    // cannot be relied on.
    if (!valid) {
        m_log(QStringLiteral("升级记录无效（%1），已删除").arg(error));
        QFile::remove(m_journalPath);
        return;
    }
    switch (journal.state) {
    case State::Prepare:
        discard(journal);
        m_log(QStringLiteral("上次升级在准备替换文件时中断，未替换任何文件"));
        break;
    case State::Replace: {
        const qsizetype count = journal.entries.size();
        // count is taken before rollBack, which shrinks entries to those it could not restore.
        m_log(rollBack(&journal) ? QStringLiteral("上次升级在替换文件时中断，已撤销该次升级，%1 个文件恢复为升级前的状态").arg(count)
                                 : QStringLiteral("上次升级在替换文件时中断，撤销未能完成，将在下次启动时继续"));
        break;
    }
    case State::Pending:
        resume(&journal);
        break;
    // A Commit journal means every target already holds its new file, so only leftovers and
    // backups are removed.
    case State::Commit:
        commit(&journal);
        m_log(QStringLiteral("上次升级已完成，已删除其备份文件"));
        break;
    }
}

void ReplacementSet::resume(UpdateJournal *journal)
{
    // Every waiting file is checked again before the first of them is put in place: it lay in
    // the client folder since the last run, where anything could have changed it.
    for (const UpdateJournal::Entry &entry : std::as_const(journal->entries)) {
        // A single mismatch rolls back the whole set, including the files already replaced by the
        // earlier run.
        if (entry.status == Status::Queued && sha256Of(absolute(entry.staged)) != entry.sha256) {
            const QString target = entry.target;
            const qsizetype count = journal->entries.size();
            const bool done = rollBack(journal);
            m_log(QStringLiteral("等待替换的文件 %1 与其 SHA-256 不符，已撤销该次升级").arg(target)
                  + (done ? QStringLiteral("，%1 个文件恢复为升级前的状态").arg(count)
                          : QStringLiteral("，撤销未能完成，将在下次启动时继续")));
            return;
        }
    }
    // Entries replaced by the earlier run are left alone; only Queued ones are tried again.
    bool waiting = false;
    for (UpdateJournal::Entry &entry : journal->entries) {
        if (entry.status != Status::Queued)
            continue;
        QString error;
        QString aside;
        if (replaceFile(absolute(entry.staged), absolute(entry.target), &aside, &error)) {
            entry.status = Status::Replaced;
            if (!aside.isEmpty())
                m_setAside(QDir(m_clientFolder).relativeFilePath(aside));
            m_log(QStringLiteral("已替换上次未能替换的文件 %1").arg(entry.target));
        } else {
            waiting = true;
            m_log(QStringLiteral("文件 %1 仍无法替换: %2").arg(entry.target, error));
        }
    }
    // While any file still waits, the journal stays Pending with its updated statuses; once none
    // wait, commit removes the backups and the journal.
    if (waiting)
        save(*journal);
    else
        commit(journal);
}

bool ReplacementSet::rollBack(UpdateJournal *journal) const
{
    QList<UpdateJournal::Entry> left;
    for (const UpdateJournal::Entry &entry : std::as_const(journal->entries)) {
        const QString target = absolute(entry.target);
        const QString backup = entry.backup.isEmpty() ? QString() : absolute(entry.backup);
        // The staged copy is removed for every entry, whatever then happens to its target. Planned
        // entries, as read from a journal saved in Replace state, are restored like Replaced ones.
        QFile::remove(absolute(entry.staged));
        if (entry.status == Status::Queued) { // its target was never touched
            if (!backup.isEmpty())
                QFile::remove(backup);
            continue;
        }
        QString error;
        QString aside;
        if (backup.isEmpty()) {
            // The target did not exist before: the file there now is the new one.
            QFile added(target);
            // A missing target counts as already restored; only a failed removal of an existing
            // file keeps the entry.
            if (!QFileInfo(target).isFile() || added.remove())
                continue;
            error = added.errorString();
        } else if (!QFileInfo::exists(backup) || replaceFile(backup, target, &aside, &error)) {
            // This is reached when the backup is gone or was put back over the target; either way
            // the entry counts as done, and a file moved aside is handed on.
            if (!aside.isEmpty())
                m_setAside(QDir(m_clientFolder).relativeFilePath(aside));
            continue;
        }
        m_log(QStringLiteral("文件 %1 无法恢复: %2").arg(entry.target, error));
        left.append(entry);
    }
    // entries now holds only the failed entries, so the next start retries just those.
    journal->entries = left;
    if (left.isEmpty()) {
        QFile::remove(m_journalPath);
        return true;
    }
    // What is left is tried again at the next start, as a run killed while replacing.
    journal->state = State::Replace;
    save(*journal);
    return false;
}

void ReplacementSet::discard(const UpdateJournal &journal) const
{
    for (const UpdateJournal::Entry &entry : journal.entries) {
        QFile::remove(absolute(entry.staged));
        if (!entry.backup.isEmpty())
            QFile::remove(absolute(entry.backup));
    }
    // No target is touched here; only staged files, backups and the journal are removed.
    QFile::remove(m_journalPath);
}

void ReplacementSet::commit(UpdateJournal *journal) const
{
    journal->state = State::Commit;
    // Should the record not be written, it must still not survive: a stale one would undo a
    // complete set at the next start.
    if (!journal->save(m_journalPath))
        QFile::remove(m_journalPath);
    // Commit is written, or the journal removed, before the backups go, so a kill in between
    // leaves a Commit journal that recover finishes by deleting the remaining backups.
    discard(*journal);
}

} // namespace tavro
