#pragma once

#include <QtGlobal>

#include <functional>

namespace tavro::net {

// Called while a transfer runs with the bytes moved so far and the expected total (0 while the
// total is unknown). Returning false aborts the transfer; the operation then fails.
using ProgressCallback = std::function<bool(qint64 done, qint64 total)>;

} // namespace tavro::net
