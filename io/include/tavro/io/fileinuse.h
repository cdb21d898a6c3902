#pragma once

#include <QString>

namespace tavro {

// Whether another program holds the file, as far as the system lets us tell:
// - it cannot be opened for reading and writing by us;
// - another process holds a POSIX (fcntl) or flock lock on it;
// - a spreadsheet program left its lock file ".~lock.NAME#" beside it;
// - another process keeps it open for writing (Linux: /proc/PID/fd with fdinfo flags).
// A file that does not exist is not in use.
bool fileInUse(const QString &path);

} // namespace tavro
