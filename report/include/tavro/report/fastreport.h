#pragma once

#include "tavro/frame/interfaces.h"
#include "tavro/frame/refcount.h"

#include <QString>

#include <functional>
#include <memory>

class QWidget;

namespace tavro {

class DataSet;
class PrintFormJob;

// Prints one business document through its print form ("app://FastReport?FReceiptType=SO&
// FTBMain=...&KeyField=iNo&FTBDetail=...&FieldDRNo=...&ID=7[&FrNo=2][&Action=EDIT]"). The host
// creates one per request; ApplinkInit runs it at once: the preview, or with Action "EDIT" (any
// case) the designer, after which the local file goes back into sys_FrReports.
class TFastReport : public IReportExecutor, public IApplinkTarget {
public:
    TFastReport();

    HResult QueryInterface(const TGuid &iid, void **out) override;
    uint32_t AddRef() override { return m_refs.addRef(); }
    uint32_t Release() override { return m_refs.release(this); }

    // Failures reach the framework's error display; nothing is thrown across the host boundary.
    void ApplinkInit(IInterface *sender, const char *params, bool *show) override;
    void ApplinkInit(const QString &params);
    // Throws ReportError or DbError.
    void Execute() override;

    // Opens a designer modally on the local form file with the document's data, saving into that
    // file. Without one installed (tests install their own) the module's designer runs.
    using Designer = std::function<void(const QString &localFile, const DataSet *master, const DataSet *detail)>;
    static void setDesigner(Designer designer);

private:
    friend class RefCount<RefPolicy::DeleteAtZero>;
    virtual ~TFastReport();
    void preview();
    void design();

    std::unique_ptr<PrintFormJob> m_job;
    RefCount<RefPolicy::DeleteAtZero> m_refs;
};

} // namespace tavro
