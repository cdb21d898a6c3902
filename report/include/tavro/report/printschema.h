#pragma once

namespace tavro {

// Adds the report module's part of the company database to the schema registry: the Excel
// report table (sys_ExcelReports, its list view view_EXCELReports and, on a case-sensitive
// MariaDB, the other spellings the module's queries use), the FastReport table sys_FrReports,
// the grid captions and the demo reports. Call it before Schema::install; calling it again does
// nothing.
void registerPrintSchema();

} // namespace tavro
