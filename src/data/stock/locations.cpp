#include "data/stock/locations.h"

#include "data/engines/file/sqlcipherconnection.h"
#include "data/engines/server/pgconnection.h"

#include <QCoreApplication>
#include <QDir>

namespace inv {

namespace {

QString g_programFolder;

ConnectionFactory &factory()
{
    static ConnectionFactory f = [](const QString &location) -> std::shared_ptr<Connection> {
        if (isServerLocation(location))
            return PgConnection::open(location);
        return SqlCipherConnection::open(location);
    };
    return f;
}

} // namespace

QString defaultDatabasePath()
{
    const QString folder = g_programFolder.isEmpty() ? QCoreApplication::applicationDirPath() : g_programFolder;
    // Installed, the program's folder is root's alone (nothing there that
    // Qt loads may be changed by a clerk), so the database, which the group
    // writes with its journal beside it, lives in a folder of its own.
    const QString programDir = QStringLiteral(INVENTORY_PROGRAM_DIR);
    QDir root(folder);
    for (int i = 0; i < programDir.count(QLatin1Char('/')) + 1; ++i)
        root.cdUp();
    const QString installed = QDir(root.filePath(programDir)).canonicalPath();
    if (!installed.isEmpty() && installed == QDir(folder).canonicalPath())
        return QDir(root.filePath(QStringLiteral(INVENTORY_DATA_DIR))).filePath(QStringLiteral("Records.mdb"));
    return QDir(folder).filePath(QStringLiteral("Records.mdb"));
}

void setProgramFolder(const QString &folder)
{
    g_programFolder = folder;
}

void setConnectionFactory(ConnectionFactory f)
{
    factory() = std::move(f);
}

std::shared_ptr<Connection> openConnection(const QString &location)
{
    return factory()(location);
}

} // namespace inv
