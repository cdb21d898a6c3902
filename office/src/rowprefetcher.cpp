#include "tavro/office/rowprefetcher.h"

namespace tavro::office {

// The rows of the reader itself are made here once; other row types where they are used.
template class BasicRowPrefetcher<SheetRowReader::Row>;
template class BasicRowPrefetcher<SheetRowReader::RawRow>;

} // namespace tavro::office
