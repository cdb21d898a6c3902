#pragma once

#include "tavro/io/jobprogress.h"

#include <QString>

#include <functional>

namespace tavro {

class IConnection;

// Everything an export needs; a job reads nothing else of the session.
struct ExportRequest {
    QString fileName; // the workbook written (replaced when it exists and the export succeeds)
    // By definition: the whole table in keyField order. By SQL text: the table only names
    // the captions and the log entry, and may be empty.
    QString table;
    QString keyField;
    // The statement of an export by SQL text (its "$" notes already taken off); empty for an export by
    // definition.
    QString sql;
    QString typeName; // the run log's name of the export
    QString userName;
    // The caption written under a field's name; an empty answer (or no function) shows the name.
    std::function<QString(const QString &table, const QString &field)> caption;
};

struct ExportResult {
    bool ok = false;
    int rows = 0; // data rows as logged (1 for an empty result)
    JobMessages messages;
};

// The export of a table or of an SQL text's result into a workbook the import reads back: field
// names in row 0, captions in row 1, data from row 2; then the run log. The rows are written as they
// are read, never held all at once; every full page of rows is a progress step, and by definition
// the last short page too. The workbook is written
// beside the file chosen and takes its place only when complete: a failure or a stop on request
// leaves that file as it was and no log entry.
class ExportJob {
public:
    // Rows per progress step, and per page handed from the reading to the writing thread.
    static constexpr int PageSize = 1000;

    // A file name without an extension becomes an .xlsx workbook; a name ending in ".xls" gets an
    // Excel 97 workbook, any other name the .xlsx content it names.
    static QString targetFileName(const QString &chosen);

    static ExportResult run(IConnection &connection, const ExportRequest &request, JobProgress &progress);
};

} // namespace tavro
