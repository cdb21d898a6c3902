#pragma once

// Shared pieces of the report tests: templates generated with libxlsxwriter, a small sample
// database, and the batch dialogs and shell installed so that messages and hand-overs are seen.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>

namespace tavro {
class BatchDialogs;
class BatchShell;
class IConnection;
class SqlConnection;
class TExReport;
} // namespace tavro

namespace tavro::test {

// cells: "B3=text", "C3=n:2.5" (a number), "C4=f:=SUM(C1:C3)" (a formula). Every cell of row r gets
// format r % 3 (three different fills and borders), so a generated row can be told by its format
// from the rows around it.
// merges: "A1:C1". Column A is 11 wide. Returns an empty text or the error.
QString buildTemplate(const QString &path, const QStringList &cells, const QStringList &merges = {});

// Tables of the sample database:
//   Q(id INTEGER, name VARCHAR(20), amount REAL, code VARCHAR(10)): ids 1..rows, name "名称<id>",
//     amount id * 1.5, code "00<id>"
//   E: the same columns, no rows
//   M(mno INTEGER, mname VARCHAR(20)): (1,'甲'), (2,'乙'), (3,'O''Neil')
//   D(mno INTEGER, item VARCHAR(20), qty INTEGER): (1,'a',1), (1,'b',2), (3,'c',3)
void createSampleTables(IConnection &connection, int rows = 10);

// The report definition in text, as a stream would bring it (UTF-8, or GBK when gbk is set).
void loadDefinition(TExReport &report, const QString &text, bool gbk = false);

// Installs batch dialogs and a batch shell that keep their lines in memory.
struct Recorders {
    Recorders();
    BatchDialogs *dialogs;
    BatchShell *shell;
};

} // namespace tavro::test
