#pragma once

// The data side of one print-form request ("app://FastReport?..."): the parameters, the stored
// form in sys_FrReports, the local file in "ZHIni", the document's header and lines, and writing
// an edited form back. No window: the runner shows the preview or the designer around it.

#include "tavro/report/printform.h"

#include <QString>

#include <memory>

namespace tavro {

class ApplinkParams;
class DataSet;
class IConnection;

class PrintFormJob {
public:
    explicit PrintFormJob(IConnection &connection);
    ~PrintFormJob();

    // Texts of the link; each is taken only when present and not empty, except Action.
    QString ReceiptType;
    QString FrNo = QStringLiteral("1");
    QString Action;
    QString MainTable;
    QString DetailTable;
    QString KeyField;
    QString DetailKeyField;
    QString DocId = QStringLiteral("0");

    bool TemplateMissing = true;
    QString LocalFile;

    void readParams(const ApplinkParams &params);
    // The form's name: document type and form number.
    QString name() const { return ReceiptType + FrNo; }
    bool designRequested() const { return Action.toUpper() == QLatin1String("EDIT"); }

    // Looks the form up; a name seen for the first time gets its row. Sets TemplateMissing.
    void checkTemplate();
    // Writes the local file (from "Blank.fr3" when the form is missing, else from the database),
    // reads it and opens the document's header and lines. Throws ReportError (a damaged or
    // missing file, a name that cannot be a file name) or DbError (unknown tables or columns).
    printform::PrintForm load(const QString &clientFolder);
    // Writes the local file's content back into the form's row.
    void storeBack();

    // "frxdbm" and "frxdbd"; null when the link names no such table.
    const DataSet *master() const { return m_master.get(); }
    const DataSet *detail() const { return m_detail.get(); }

    // The folder of the local forms, created when missing.
    static QString formFolder(const QString &clientFolder);
    // Puts the empty form "Blank.fr3" into the folder unless one is there; false when it cannot.
    static bool installBlank(const QString &clientFolder);

private:
    void openData(std::unique_ptr<DataSet> &set, const QString &table, const QString &keyField);

    IConnection &m_connection;
    std::unique_ptr<DataSet> m_master;
    std::unique_ptr<DataSet> m_detail;
};

} // namespace tavro
