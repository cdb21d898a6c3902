/*
 * Shows a warning that the named feature is not yet available and keeps the form hidden by setting
 * show to false in ApplinkInit.
 */
#include "tavro/hr/hrpendingfm.h"

#include "basalt/dialogs.h"

namespace tavro {

THRPendingFm::THRPendingFm(const QString &feature, QWidget *parent)
    : TApplinkForm(parent)
    , m_feature(feature)
{
}

QString THRPendingFm::messageFor(const QString &feature)
{
    return QStringLiteral("“%1”功能尚未提供，请等待行政模块的后续版本。").arg(feature);
}

void THRPendingFm::ApplinkInit(const QString &, bool &show)
{
    Dialogs::instance().warning(messageFor(m_feature));
    show = false;
}

} // namespace tavro
