#pragma once

#include "tavro/frame/interfaces.h"
#include "tavro/frame/refcount.h"

#include "tavro/report/wordreportjob.h"

#include <QString>

#include <memory>

namespace tavro {

// Makes a Word document of a record from the stored template of its document type, for one link
// ("app://WordReport?FReceiptType=TYPE[&WordNo=N][&ID=DATASET|&SQL=STATEMENT]"). The record is the
// current one of the dataset the caller registered under ID, else the first of the statement's
// result (one statement that only reads). A flow editor that opens the link lends its attached
// files (DataSetFTP): pictures among them fill the picture markers. The host creates one object
// per request; ApplinkInit does the whole job.
class TWordReport : public IReportExecutor, public IApplinkTarget {
public:
    TWordReport() = default;

    HResult QueryInterface(const TGuid &iid, void **out) override;
    uint32_t AddRef() override { return m_refs.addRef(); }
    uint32_t Release() override { return m_refs.release(this); }

    // Failures reach the framework's error display (nothing is thrown across the host boundary).
    void ApplinkInit(IInterface *sender, const char *params, bool *show) override;
    void ApplinkInit(IInterface *sender, const QString &params);
    // Fills the downloaded template from DataSet; throws on failures of the fill.
    void Execute() override;

    QString ReceiptType;
    QString WordNo = QStringLiteral("1");
    // The record's dataset; owned when the statement of the link opened it.
    DataSet *Data = nullptr;
    bool OwnsDataSet = false;
    QList<WordAttachment> Attachments;
    // The filled document of the last Execute (empty when none was made).
    QString ResultFile;

private:
    friend class RefCount<RefPolicy::DeleteAtZero>;
    virtual ~TWordReport();

    std::unique_ptr<WordReportJob> m_job;
    RefCount<RefPolicy::DeleteAtZero> m_refs;
};

} // namespace tavro
