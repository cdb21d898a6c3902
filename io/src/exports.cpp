/*
 * Declares TTabuloClient and registerTabuloSchema as this module's exports.
 */
#include "tavro/io/tabuloclient.h"
#include "tavro/io/tabuloschema.h"

TAVRO_MODULE_EXPORTS(tavro::TTabuloClient)
TAVRO_MODULE_SCHEMA(tavro::registerTabuloSchema)
