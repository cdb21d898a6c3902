#pragma once

#include "basalt/uiexport.h"

#include <QString>
#include <QVariantMap>

class QComboBox;

namespace tavro {

class IConnection;

// TClientUtils' combo-box helper, on the widget side: replaces the items of combo with the first
// column (or the named column) of the statement's rows (see TClientUtils::SetItemsBySQL).
BASALT_EXPORT void SetComboboxItemsBySQL(QComboBox *combo, IConnection &connection, const QString &sql,
                                         const QVariantMap &params = {}, const QString &column = {});

} // namespace tavro
