#pragma once

#include "tavro/report/reporttypes.h"

#include <QString>

#include <memory>
#include <vector>

class QIODevice;

namespace tavro {

class DataSet;
class IConnection;

// An Excel template report: its definition (properties, parameters, record sets, cell
// definitions), the record sets opened on a connection, and the filling of its workbook template.
// Every report object stands alone, so several may be loaded and run side by side.
//
// The datasets of the record sets come from the connection (NewDataSet) and belong to their
// TBaseQuery; CloseQueries and the destructor release them, and the report keeps only plain
// pointers to them elsewhere (MasterSet, CurrentListSet).
//
// Calling order: LoadFromStream, set DirectPrint and the parameter values, OpenQueries,
// ExportToExcel, CloseQueries. Failures that end a run throw ReportError (DbError for failing
// statements whose errors are not caught); messages that let the run go on go through Dialogs.
class TExReport {
public:
    // connection, when given, is the one OpenQueries will get: its dialect decides how values of
    // the user macros are escaped in statements already while loading.
    explicit TExReport(IConnection *connection = nullptr);
    ~TExReport();
    TExReport(const TExReport &) = delete;
    TExReport &operator=(const TExReport &) = delete;

    // Reads the whole definition (UTF-8 when it is valid UTF-8, else GBK) and parses it.
    // Throws ReportError "文件格式错误！" for a parameter line without a blank, and for a
    // property that must be an integer and is not.
    void LoadFromStream(QIODevice &stream);

    int ParamCount() const { return int(Params.size()); }
    // Index checks throw ReportError "非法引用参数".
    TReportParam GetParam(int index) const;
    void SetParamValue(int index, const QString &text);
    QString GetParamDefault(int index) const;

    // Gives the parameters their values: from paras (NAME=value entries separated by ";") when
    // it has one entry per parameter, else from the parameter dialog. False when the user
    // cancelled; the report must not run then.
    bool AskParams(const QString &paras);

    // Keeps the connection and opens the record sets (the detail one is opened per master record
    // while filling).
    void OpenQueries(IConnection &connection);
    void CloseQueries();

    // text with "[%用户名%]", "[%用户代码%]", "[%用户姓名%]" and "[%用户名称%]" replaced, the values
    // escaped as inside an SQL text literal.
    QString ReplaceUserMacros(const QString &text, IConnection *connection) const;

    // Writes the template (an .xlsx, or a legacy .xls that LibreOffice converts) to targetPath,
    // fills its first sheet and hands the file to the Shell: printed when DirectPrint, else opened.
    void ExportToExcel(QIODevice &templateStream, const QString &targetPath);

    int Width = 0;
    int Height = 0;
    int ReportKind = 0;
    QString MasterAlias;
    QString MasterField;
    QString DetailAlias;
    QString DetailField;
    QString ConnectString;

    tavro::DataSet *MasterSet = nullptr;       // found on first use
    std::unique_ptr<tavro::DataSet> DetailSet; // re-opened for every master record
    IConnection *Connection = nullptr;
    std::vector<TReportParam> Params;
    std::vector<TBaseQuery> InputSets;
    std::vector<TBaseQuery> OutputSets;
    std::vector<TCellDefine> CellDefines;
    tavro::DataSet *CurrentListSet = nullptr;
    bool DirectPrint = false;

private:
    QString replaceMacros(const QString &text, IConnection *connection, bool inStatement) const;
    void checkIndex(int index) const;
};

} // namespace tavro
