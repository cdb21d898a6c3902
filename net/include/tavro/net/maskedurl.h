#pragma once

#include <QString>

namespace tavro::net {

// The address as it may be logged or shown: the user name and password are dropped, every query
// value and the fragment become "***". Written for addresses typed by hand, so a password holding
// "@", "#" or ":" is recognised as such (the user part ends at the last "@" before the query that
// is followed by a host name).
QString maskedUrl(const QString &url);

} // namespace tavro::net
