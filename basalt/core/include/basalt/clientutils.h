#pragma once

#include "basalt/export.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace tavro {

class IConnection;
class IServicesInterface;

// Helpers every module uses. Functions taking the services object use the framework's default
// connection (TGlobal::DefaultConnection), else the services' connection for the empty key.
class BASALT_CORE_EXPORT TClientUtils {
public:
    // The value of a system option (Sys_Options), defaultValue when absent or empty.
    static QString GetOptionValue(IServicesInterface *services, const QString &name, const QString &defaultValue = {});
    static QString GetOptionValue(IConnection &connection, const QString &name, const QString &defaultValue = {});

    // Next document number of kind from Sys_Numbering: prefix + date part + zero-padded counter.
    // Distinct and increasing even when several processes ask at the same moment.
    static QString GetReceiptNo(IServicesInterface *services, const QString &kind);
    static QString GetReceiptNo(IConnection &connection, const QString &kind);

    // Signed-in user (from TGlobal); the connection is accepted for the callers' convenience.
    // The login of the signed-in user.
    static QString GetCurrentUserCode(IConnection *connection = nullptr);
    // The person's name of the signed-in user ("系统管理员" for an administrator without one; the
    // login for a user without one).
    static QString GetCurrentUserName(IConnection *connection = nullptr);

    // Replaces items with the first column (or the named column) of the statement's rows.
    static void SetItemsBySQL(QStringList &items, IConnection &connection, const QString &sql,
                              const QVariantMap &params = {}, const QString &column = {});
    // The combo-box form of this helper is on the widget side (basalt/comboboxitems.h).

    // name=value pairs of a link's parameter text (names compared without case by the caller).
    static QList<QPair<QString, QString>> GetAppLinkListValue(const QString &text);

    // True when the two lists (items separated by "," or ";", blanks trimmed, empty items
    // ignored) share an item.
    static bool IntersectStr(const QString &a, const QString &b);
    static bool IntersectStr(const QStringList &a, const QString &b);

    // Normalised phone number: spaces and "-" removed, a leading "+86"/"0086" dropped.
    static QString ConvertPhone(const QString &phone);
    // Dialling form: prefix + number, where a local fixed-line number (no leading 0 or 1, 7-8
    // digits) gets areaCode in front; kind is reserved (0).
    static QString ConvertPhone(const QString &prefix, const QString &areaCode, const QString &phone, int kind);
};

} // namespace tavro
