#pragma once

#include "basalt/connection.h"
#include "basalt/dataset.h"
#include "basalt/dberror.h"
#include "tavro/frame/gbk.h"

#include <QByteArray>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <functional>

namespace tavro::test {

// The first column of the first row, or null when there is none.
inline QVariant scalar(IConnection &c, const QString &sql, const QVariantMap &params = {})
{
    const auto rows = c.OpenQuery(sql, params);
    return rows->IsEmpty() ? QVariant() : rows->FieldAt(0).Value();
}

// A text a module client hands out through its (buffer, length) getters, in the host's code page.
template <class Client>
QString clientText(void (Client::*get)(char *, int *), Client *client)
{
    char buffer[256] = {};
    int length = 0;
    (client->*get)(buffer, &length);
    return gbk::decode(QByteArray(buffer, length));
}

// The message of the DbError the action throws, or "(no failure)".
inline QString failureOf(const std::function<void()> &action)
{
    try {
        action();
    } catch (const DbError &e) {
        return e.message();
    }
    return QStringLiteral("(no failure)");
}

} // namespace tavro::test
