#pragma once

namespace tavro {

class SeedWriter;

// Demo Excel reports of the report module, runnable on the demo company: a list report with
// parameters ("人事.员工花名册"), a master/detail report ("人事.部门员工") and a list without
// parameters ("客户.客户清单"). Definitions are stored in GBK, as the client writes them; the
// workbook templates are generated at install time.
class DemoReports {
public:
    static void install(const SeedWriter &writer);
};

} // namespace tavro
