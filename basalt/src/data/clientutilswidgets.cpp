// The one helper of TClientUtils that touches widgets: kept apart so that the data side of the
// framework builds and tests without them.
#include "basalt/clientutils.h"

#include <QComboBox>

namespace tavro {

void TClientUtils::SetComboboxItemsBySQL(QComboBox *combo, IConnection &connection, const QString &sql,
                                         const QVariantMap &params, const QString &column)
{
    QStringList items;
    SetItemsBySQL(items, connection, sql, params, column);
    if (!combo)
        return;
    combo->clear();
    combo->addItems(items);
}

} // namespace tavro
