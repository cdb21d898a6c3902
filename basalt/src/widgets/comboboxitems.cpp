/*
 * Replaces a combo box's items with those TClientUtils::SetItemsBySQL collects from a query; the
 * query runs even when the combo is null.
 */
#include "basalt/comboboxitems.h"

#include "basalt/clientutils.h"

#include <QComboBox>

namespace tavro {

void SetComboboxItemsBySQL(QComboBox *combo, IConnection &connection, const QString &sql, const QVariantMap &params,
                           const QString &column)
{
    QStringList items;
    TClientUtils::SetItemsBySQL(items, connection, sql, params, column);
    if (!combo)
        return;
    combo->clear();
    combo->addItems(items);
}

} // namespace tavro
