// The library exports of the report module.

#include "tavro/report/printschema.h"
#include "tavro/report/xlreportclient.h"

TAVRO_MODULE_EXPORTS(tavro::TXLReportClient)
TAVRO_MODULE_SCHEMA(tavro::registerPrintSchema)
