#pragma once

#include "basalt/tabledef.h"

#include <QList>

namespace tavro {

class SeedWriter;

// The demo's business document for print forms: sales orders (SO_Order) and their lines
// (SO_OrderLine) for demo customers, and the finished print form "SO1" of document type "SO".
namespace DemoOrders {
QList<TableDef> tables();
void install(const SeedWriter &writer);
} // namespace DemoOrders

} // namespace tavro
