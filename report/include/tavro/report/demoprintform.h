#pragma once

#include "tavro/report/printform.h"

namespace tavro::printform {

// The demo's finished print form of a sales order: title, the order's header fields, a table of
// its lines with a column that wraps, the total and line count under the table, a page header
// repeated on every page and a page footer with the page's amount and "page k of n". It reads
// the header table's vOrderNo, vCustomer, dOrderDate, vRemark and the lines' vGoods, vSpec, fQty,
// fPrice, fAmount.
PrintForm salesOrderForm();

} // namespace tavro::printform
