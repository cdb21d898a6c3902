// The library exports of the call-centre module.

#include "tavro/telephony/ccclient.h"
#include "tavro/telephony/dialoraschema.h"

TAVRO_MODULE_EXPORTS(tavro::TCCClient)
TAVRO_MODULE_SCHEMA(tavro::registerDialoraSchema)
