#pragma once

#include "tavro/frame/interfaces.h"
#include "tavro/frame/refcount.h"

#include <QString>

namespace tavro {

class IConnection;

// Runs one Excel template report stored in sys_ExcelReports for one link
// ("app://ExecuteReport?ReportName=GROUP.NAME[&Paras=A=1;B=2][&DirectPrint=true]"). The host
// creates one per request; ApplinkInit runs the report at once and leaves the show flag alone.
class TXLReportExecuteObject : public IReportExecutor, public IApplinkTarget {
public:
    TXLReportExecuteObject() = default;

    HResult QueryInterface(const TGuid &iid, void **out) override;
    uint32_t AddRef() override { return m_refs.addRef(); }
    uint32_t Release() override { return m_refs.release(this); }

    // Reads "ReportName", "Paras" and "DirectPrint" and runs Execute; failures reach the
    // framework's error display (nothing is thrown across the host boundary).
    void ApplinkInit(IInterface *sender, const char *params, bool *show) override;
    void ApplinkInit(const QString &params);
    // Throws on failures of loading, asking, opening or filling (ReportError, DbError).
    void Execute() override;

    QString ReportName;
    QString Paras;
    QString DirectPrint;

    // Where filled workbooks go: the client folder's "Local" folder.
    static QString LocalFolder();

private:
    friend class RefCount<RefPolicy::DeleteAtZero>;
    virtual ~TXLReportExecuteObject() = default;
    bool directPrint(IConnection &connection) const;

    RefCount<RefPolicy::DeleteAtZero> m_refs;
};

} // namespace tavro
