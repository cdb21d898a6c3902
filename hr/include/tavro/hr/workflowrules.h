#pragma once

#include <QDateTime>
#include <QString>

namespace tavro::workflowrules {

// The span of a work-flow record in days, with fractions (12 hours give 0.5).
double spanDays(const QDateTime &start, const QDateTime &end);

// A record may be changed or deleted only by its creator, the name compared letter for letter
// (case counts); a record without a creator by nobody.
bool isCreator(const QString &creator, const QString &user);

} // namespace tavro::workflowrules
