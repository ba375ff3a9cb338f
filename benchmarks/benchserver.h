#pragma once
// What the server benchmarks share: a PostgreSQL server of their own on a
// unix socket (started and stopped by tests/pgserver.sh), or the one whose
// socket folder BENCH_PGHOST names, and a bare libpq connection.

#include "benchrun.h"
#include <QFile>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <libpq-fe.h>

namespace bench {

struct Server {
    QTemporaryDir dir;
    QString host;
    bool own = false;
    Server()
    {
        host = qEnvironmentVariable("BENCH_PGHOST");
        if (!host.isEmpty())
            return;
        own = true;
        run("start");
        QFile file(dir.filePath(QStringLiteral("host")));
        if (!file.open(QIODevice::ReadOnly))
            qFatal("the benchmark's server did not start");
        host = QString::fromLocal8Bit(file.readAll()).trimmed();
    }
    ~Server()
    {
        if (own)
            run("stop");
    }
    void run(const char *action)
    {
        if (QProcess::execute(QStringLiteral("bash"),
                              {QStringLiteral(PGSERVER_SCRIPT), QString::fromLatin1(action), dir.path()})
            != 0)
            qFatal("tests/pgserver.sh %s failed", action);
    }
    QString location(const QString &database) const
    {
        return QStringLiteral("postgresql:///%1?host=%2").arg(database, host);
    }
};

inline Server &server()
{
    static Server s;
    return s;
}

struct Pg {
    PGconn *conn;
    explicit Pg(const QString &location) : conn(PQconnectdb(location.toUtf8().constData()))
    {
        if (PQstatus(conn) != CONNECTION_OK)
            qFatal("%s", PQerrorMessage(conn));
    }
    ~Pg() { PQfinish(conn); }
    Pg(const Pg &) = delete;
    Pg &operator=(const Pg &) = delete;
    void exec(const QString &sql)
    {
        PGresult *r = PQexec(conn, sql.toUtf8().constData());
        const ExecStatusType s = PQresultStatus(r);
        if (s != PGRES_COMMAND_OK && s != PGRES_TUPLES_OK)
            qFatal("%s: %s", qPrintable(sql), PQerrorMessage(conn));
        PQclear(r);
    }
};

// A new, empty database of that name on the server (an old one dropped).
inline QString freshDatabase(const QString &name)
{
    Pg admin(server().location(QStringLiteral("postgres")));
    admin.exec(QStringLiteral("DROP DATABASE IF EXISTS %1").arg(name));
    admin.exec(QStringLiteral("CREATE DATABASE %1").arg(name));
    return server().location(name);
}

} // namespace bench
