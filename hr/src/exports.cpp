// The library exports of the human-resources module.

#include "tavro/hr/hrclient.h"
#include "tavro/hr/staffioschema.h"

TAVRO_MODULE_EXPORTS(tavro::THRClient)
TAVRO_MODULE_SCHEMA(tavro::registerStaffioSchema)
