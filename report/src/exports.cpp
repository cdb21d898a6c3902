// The library exports of the report module.

#include "tavro/report/xlreportclient.h"

TAVRO_MODULE_EXPORTS(tavro::TXLReportClient)
