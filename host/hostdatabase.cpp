#include "hostdatabase.h"

#include "basalt/connection.h"
#include "basalt/dberror.h"
#include "basalt/schema.h"
#include "tavro/net/maskedurl.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>

namespace tavro {

QString HostDatabase::defaultClientDir()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
}

QString HostDatabase::defaultUrl()
{
    return QStringLiteral("sqlite:") + defaultClientDir() + QStringLiteral("/tavro-demo.sqlite");
}

std::unique_ptr<SqlConnection> HostDatabase::open(const QString &url, bool isDefault, bool creating)
{
    const bool sqlite = url.startsWith(QLatin1String("sqlite:"), Qt::CaseInsensitive);
    if (sqlite) {
        const QFileInfo file(url.mid(int(qstrlen("sqlite:"))));
        if (isDefault)
            QDir().mkpath(file.absolutePath());
        else if (!creating && !file.exists())
            throw DbError(QStringLiteral("数据库文件不存在: %1（请先用 --init 创建）").arg(file.filePath()));
    }
    std::unique_ptr<SqlConnection> connection = SqlConnection::open(url);
    if (isDefault && !creating && !Schema::isInstalled(*connection))
        Schema::install(*connection, true);
    if (sqlite)
        Schema::registerProcedures(*connection);
    // A message about a refused value names the column as the grids caption it.
    SqlConnection *named = connection.get();
    connection->setColumnCaptions([named](const QString &column) {
        try {
            const auto rows = named->OpenQuery(QStringLiteral("SELECT vCaption FROM Sys_FieldCaption WHERE LOWER(vField) = "
                                                              "LOWER(:f) AND vCaption <> '' ORDER BY vTable"),
                                               {{QStringLiteral("f"), column}});
            return rows->IsEmpty() ? QString() : rows->FieldAt(0).AsString().trimmed();
        } catch (const DbError &) {
            return QString(); // no caption table: the column's own name is shown
        }
    });
    return connection;
}

QString HostDatabase::displayUrl(const QString &url)
{
    // Server addresses: user name, password and query values (a socket path, options) are hidden.
    if (url.contains(QLatin1String("://")))
        return net::maskedUrl(url);
    // ODBC connection strings carry PWD=...; a file path is shown as it is.
    static const QRegularExpression odbcSecret(QStringLiteral("(PWD|Password)=[^;]*"),
                                               QRegularExpression::CaseInsensitiveOption);
    QString shown = url;
    shown.replace(odbcSecret, QStringLiteral("\\1=***"));
    return shown;
}

} // namespace tavro
