#pragma once

#include "tavro/report/printform.h"

namespace tavro {
class DataSet;
}

namespace tavro::printform {

// The demo's finished print form of a sales order: title, the order's header fields, a table of
// its lines with a column that wraps, the total and line count under the table, a page header
// repeated on every page and a page footer with the page's amount and "page k of n". It reads
// the header table's vOrderNo, vCustomer, dOrderDate, vRemark and the lines' vGoods, vSpec, fQty,
// fPrice, fAmount.
PrintForm salesOrderForm();

// A made-up order for that form, with `lines` lines of five goods in turn: the header table's
// one row into `master` and the lines into `detail` (both empty datasets). For pictures and
// measurements, where no database is at hand.
void sampleSalesOrder(DataSet &master, DataSet &detail, int lines);

} // namespace tavro::printform
