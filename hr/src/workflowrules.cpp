/*
 * Two small workflow rules: a span in fractional days, where 36 hours gives 1.5 and an end before
 * the start gives a negative span, and a creator check that an empty creator never passes.
 */
#include "tavro/hr/workflowrules.h"

namespace tavro::workflowrules {

double spanDays(const QDateTime &start, const QDateTime &end)
{
    return double(start.msecsTo(end)) / (24.0 * 60 * 60 * 1000);
}

bool isCreator(const QString &creator, const QString &user)
{
    return !creator.isEmpty() && creator == user;
}

} // namespace tavro::workflowrules
