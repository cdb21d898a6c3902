#pragma once

#include "tavro/io/definitions.h"
#include "tavro/io/jobprogress.h"

#include <QList>
#include <QMap>
#include <QString>

#include <memory>

namespace tavro {

class DataSet;
class IConnection;

// Everything an import run needs; a job reads nothing else of the session.
struct ImportRequest {
    // The chosen definition. With a handed-over dataset only its completion script counts, and only
    // to decide whether the run is logged.
    ImportDefinition definition;
    QString typeName; // the definition's name as listed: "[%vType%]" in scripts and the run log
    QString fileName; // the workbook; its first sheet is read
    // Empty vTargetTable (else vTable) before importing, in the import's transaction; already confirmed.
    bool clearFirst = false;
    // Hand-over: the rows go into target, which another form registered, and stay unsaved there; no
    // script runs, nothing is cleared, no check field applies. A hand-over without a target ends the
    // run after the header.
    bool handOver = false;
    DataSet *target = nullptr; // not owned
    // The rows go to the table through a dataset saved a batch at a time, as before the direct writer:
    // slower, kept so that the two ways can be compared. Otherwise they are written straight to the
    // table, a savepoint around each batch and a commit every few thousand rows.
    bool throughDataSet = false;
    QString userName;
};

struct ImportResult {
    enum class Outcome {
        Stopped,           // ended at one of the messages (or on request): nothing more to show
        Imported,          // no completion script: the caller reports the count
        Completed,         // the completion script ran (or belongs to a hand-over) and the run is logged
        CompletedUnlogged, // the same, but writing the run log failed
    };
    Outcome outcome = Outcome::Stopped;
    int imported = 0;        // rows accepted
    int saved = 0;           // rows written to the table (the hand-over saves none)
    QList<int> rejectedRows; // sheet rows (from 0) that left the check field empty or were refused
    // The rejected rows holding a cell that cannot be stored (a formula's error, an integer beyond 64
    // bits, a day beyond the calendar), with the column and why: "iAge 列：整数超出范围 ...".
    QMap<int, QString> refusedRows;
    QString batchNo;
    // The rows the completion script reports as not imported, when it answers with more than one column.
    std::unique_ptr<DataSet> failures;
    JobMessages messages;

    ImportResult();
    ImportResult(ImportResult &&) noexcept;
    ImportResult &operator=(ImportResult &&) noexcept;
    ~ImportResult();
};

// The import of the first sheet of a workbook, row 0 naming the fields, data from row 2: the
// workbook's header checked, the definition's pre-processing script, the optional clearing, rows
// converted to the types of their fields and saved in batches, then the completion and final
// scripts, the marking of the rows the completion script rejects, and the run log. Without the
// clearing no transaction spans a run: batches saved stay saved. With it the clearing and all rows
// are one transaction, so that an import that fails or stops leaves the old rows. A failure while
// the rows are read or saved says how many were saved, from which row on none, and why, and is logged.
class ImportJob {
public:
    static constexpr int BatchSize = 100;
    static constexpr int MaxRejectedInARow = 500;

    // The layout of the workbook the import reads, as the user is told it.
    static QString layoutText();

    static ImportResult run(IConnection &connection, const ImportRequest &request, JobProgress &progress);
};

} // namespace tavro
