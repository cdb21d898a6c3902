#pragma once

#include "tavro/frame/interfaces.h"

namespace tavro {

// What every report runner answers to QueryInterface: the report executor (also as the base
// interface) and the link target.
template <class Runner>
HResult queryRunnerInterface(Runner *runner, const TGuid &iid, void **out)
{
    if (iid == IID_IReportExecutor || iid == IID_IInterface)
        *out = static_cast<IReportExecutor *>(runner);
    else if (iid == IID_IApplinkTarget)
        *out = static_cast<IApplinkTarget *>(runner);
    else {
        *out = nullptr;
        return E_NoInterface;
    }
    runner->AddRef();
    return S_Ok;
}

} // namespace tavro
