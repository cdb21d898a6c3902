#pragma once

#include "updatejournal.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>

namespace tavro {

// Puts the checked files of one update source in place as a whole, kept in an UpdateJournal:
// every target is checked before the first one is touched, each new file and a backup of each
// old one are written beside their targets, then the targets are replaced one by one. A run that
// is killed half-way is rolled back at the next start (recover), so the client folder never
// stays a mix of old and new files. Files in use wait for the next start; the set stays open
// (with its backups) until they are in place, and is rolled back as a whole when one of them no
// longer matches its SHA-256 by then.
class ReplacementSet {
public:
    struct File {
        QString path;       // the checked new file, in the staging folder
        QString target;     // relative to the client folder
        QByteArray sha256;  // of the new file, 32 raw bytes
        bool executable = false;
    };
    using Log = std::function<void(const QString &text)>;
    // An old file moved aside while it ran, to be removed at a later start (relative path).
    using SetAside = std::function<void(const QString &relative)>;

    ReplacementSet(const QString &clientFolder, const QString &journalPath, Log log, SetAside setAside);

    // True while a set from an earlier run still waits for files in use.
    bool isOpen() const;
    // Finishes, resumes or rolls back whatever set an earlier run left behind.
    void recover();
    // False when the set was refused before any target was touched (the log says why).
    bool apply(const QList<File> &listed, int *replaced);

private:
    QString absolute(const QString &relative) const;
    bool inside(const QString &relative) const;
    bool save(const UpdateJournal &journal) const;
    bool prepare(const File &file, const UpdateJournal::Entry &entry) const;
    void replaceAll(UpdateJournal *journal, int *replaced);
    void resume(UpdateJournal *journal);
    // Puts the old files back; false when some could not be, and wait in the record for the
    // next start.
    bool rollBack(UpdateJournal *journal) const;
    void discard(const UpdateJournal &journal) const;
    void commit(UpdateJournal *journal) const;

    QString m_clientFolder;
    QString m_journalPath;
    Log m_log;
    SetAside m_setAside;
};

} // namespace tavro
