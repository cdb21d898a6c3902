// The library exports of the document module.

#include "tavro/document/documentclient.h"
#include "tavro/document/documentschema.h"

TAVRO_MODULE_EXPORTS(tavro::TDocumentClient)
TAVRO_MODULE_SCHEMA(tavro::registerDocumentSchema)
