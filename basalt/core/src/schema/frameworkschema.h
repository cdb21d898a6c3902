#pragma once

#include "basalt/schemaregistry.h"

namespace tavro {

// The framework's own part of the company database: system tables, the SMS outbox, and (until
// its module takes it over) the customer table with the demo company.
class FrameworkSchema {
public:
    static inline const char *const Name = "Tavro";
    static QList<TableDef> tables();
    static SchemaComponent component();
};

} // namespace tavro
