#pragma once

namespace tavro {

// Adds the import/export module's part of the company database to the schema registry: the
// import and export definitions (Sys_IO), the run log (Sys_RecordIO) and the demo company's
// definitions. Call it before Schema::install; calling it again does nothing.
void registerTabuloSchema();

} // namespace tavro
