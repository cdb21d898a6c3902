#include "tavro/office/rowprefetcher.h"

namespace tavro::office {

// The rows of the reader itself are made here once; other row types where they are used.
template class BasicRowPrefetcher<SheetRowReader::Row>;

} // namespace tavro::office
