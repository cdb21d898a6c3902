// The library exports of the call-centre module.

#include "tavro/telephony/ccclient.h"

TAVRO_MODULE_EXPORTS(tavro::TCCClient)
