#pragma once

#include <QString>

namespace tavro {

// Adds the human-resources module's part of the company database to the schema registry: the
// employee, contract, notice, work-flow and address-list tables, their document kinds,
// numbering, pick lists and grid captions, and the demo company's staff. Call it before
// Schema::install; calling it again does nothing.
void registerStaffioSchema();

// The registry name of that part.
QString staffioSchemaName();

} // namespace tavro
