#pragma once

#include <QString>

namespace tavro {

// Adds the document module's part of the company database to the schema registry: the FTP
// documents (Doc_FTP, View_Doc_FTP), their kinds (Dic_documentkind), the client update files
// (Sys_ClientUpdate, View_Sys_ClientUpdate), their document kinds and grid captions, and demo
// documents of the demo customers. Call it before Schema::install; calling it again does nothing.
void registerDocumentSchema();

// The registry name of that part.
QString documentSchemaName();

} // namespace tavro
