#include "tavro/io/tabuloclient.h"

TAVRO_MODULE_EXPORTS(tavro::TTabuloClient)
