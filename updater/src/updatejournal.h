#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

namespace tavro {

// The record of one set of files being put in place ("wupdate.journal" in the temporary folder).
// It exists from before the first file is replaced until the whole set is in place, so that a
// run killed half-way leaves enough behind for the next start to undo it. Paths are relative to
// the client folder.
class UpdateJournal {
public:
    enum class State {
        Prepare, // new files and backups are being written beside the targets; no target touched
        Replace, // targets are being replaced; any of them may already hold its new file
        Pending, // the run ended with files in use; those wait beside their targets
        Commit,  // every file is in place; only the backups remain to be removed
    };
    enum class Status { Planned, Replaced, Queued };

    struct Entry {
        QString target;
        QString staged;      // the new file, beside the target
        QString backup;      // a copy of the old file; empty when the target did not exist
        QByteArray sha256;   // of the new file, 32 raw bytes
        Status status = Status::Planned;
    };

    State state = State::Prepare;
    QList<Entry> entries;

    // Written to a temporary file that is then renamed over path: a kill leaves the previous
    // record or this one, never a part.
    bool save(const QString &path) const;
    // False with *error set when the record cannot be read or names a path that is not a clean
    // relative one.
    bool load(const QString &path, QString *error);
};

} // namespace tavro
