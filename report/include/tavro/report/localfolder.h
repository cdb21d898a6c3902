#pragma once

#include <QString>

namespace tavro {

// The "Local" folder of a client folder (which ends with its separator): templates written for a
// run and the filled reports.
QString localFolder(const QString &clientFolder);

// A report name or document type becomes part of a file name there; one that names a path could
// write anywhere, so it is refused.
bool isPlainFileName(const QString &name);

} // namespace tavro
