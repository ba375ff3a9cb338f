/*
 * Builds and changes records databases for tests on either engine: a keyed file, or a database on
 * the test server reached through libpq. TestDb makes the tables at a path or in a fresh server
 * database, and adds rows by field name through the program's own connection. Its destructor
 * queues server databases, and a later newServerDatabase drops those that no client holds. session
 * holds the one shared run, which openRun, newProgramFolder and newRecordsRun replace. execSql,
 * failWrites and damageDatabase change a database behind the program's back; server statements
 * pass through quoteRecordsNames so bare record names keep their case.
 */
#include "testdb.h"

#include "admin/provisioning.h"
#include "data/engines/file/keyedfile.h"
#include "data/engines/file/sqlcipherconnection.h"
#include "data/engines/server/pgconnection.h"
#include "data/stock/journal.h"
#include "data/stock/locations.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QTest>

#include <libpq-fe.h>
#include <unistd.h>

namespace testing {

namespace {

using Server = std::unique_ptr<PGconn, void (*)(PGconn *)>;

Server connectServer(const QString &location)
{
    // A failed connection ends the whole test process through qFatal; the handle closes the
    // connection with PQfinish when it goes out of scope.
    Server conn(PQconnectdb(location.toUtf8().constData()), PQfinish);
    if (PQstatus(conn.get()) != CONNECTION_OK)
        qFatal("cannot connect to the test server: %s", PQerrorMessage(conn.get()));
    return conn;
}

// Runs statements on a connection of its own; the server's error, or empty.
QString runOnServer(const QString &location, const QString &statement)
{
    Server conn = connectServer(location);
    PGresult *result = PQexec(conn.get(), statement.toUtf8().constData());
    const ExecStatusType status = PQresultStatus(result);
    PQclear(result);
    // Statements that return rows count as success too; for any other status the error is read
    // from the connection before the handle closes it.
    if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK)
        return QString();
    return QString::fromUtf8(PQerrorMessage(conn.get())).trimmed();
}

// The records tables' and fields' names written bare in a statement, quoted
// (the server folds bare names to lower case); rowid stands for "ID".
// Texts in quotes are left alone.
QString quoteRecordsNames(const QString &sql)
{
    // Built once per process from the schema, holding every table and field name; a field name is
    // quoted wherever it appears bare, even outside its own table.
    static const QSet<QString> names = [] {
        QSet<QString> set;
        for (const inv::TableDef &table : inv::recordsTables()) {
            set << QString::fromLatin1(table.name);
            for (const inv::FieldDef &field : table.fields)
                set << QString::fromLatin1(field.name);
        }
        return set;
    }();
    // The alternatives in order are a single-quoted text, a double-quoted name and a bare word,
    // and only the third group is rewritten. For example, SELECT item_no FROM Items WHERE Status =
    // 'Items' becomes SELECT "item_no" FROM "Items" WHERE "Status" = 'Items' when those are schema
    // names.
    static const QRegularExpression pieces(QStringLiteral("('[^']*')|(\"[^\"]*\")|([A-Za-z_][A-Za-z0-9_]*)"));
    QString out;
    qsizetype at = 0;
    for (auto it = pieces.globalMatch(sql); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        // Copies the text between the previous match and this one unchanged: spaces, operators and
        // standalone digits.
        out += sql.mid(at, m.capturedStart() - at);
        const QString word = m.captured(3);
        if (word == QLatin1String("rowid"))
            out += QStringLiteral("\"ID\"");
        else if (!word.isEmpty() && names.contains(word))
            out += QLatin1Char('"') + word + QLatin1Char('"');
        else
            out += m.captured(0);
        at = m.capturedEnd();
    }
    // The tail after the last match is appended as it is.
    return out + sql.mid(at);
}

} // namespace

bool onServer()
{
    // Any other value, or none, means the file engine.
    return qgetenv("INVENTORY_TEST_ENGINE") == "server";
}

QString serverLocation(const QString &database)
{
    // Read once per process from the host file; if the folder or the file cannot be read, the test
    // process ends.
    static const QString host = [] {
        QFile file(QDir(QString::fromLocal8Bit(qgetenv("INVENTORY_TEST_PGSERVER"))).filePath(QStringLiteral("host")));
        if (!file.open(QIODevice::ReadOnly))
            qFatal("no test server: INVENTORY_TEST_PGSERVER must name the folder of tests/pgserver.sh start");
        return QString::fromLocal8Bit(file.readAll()).trimmed();
    }();
    return QStringLiteral("postgresql:///%1?host=%2").arg(database, host);
}

namespace {

// The server databases of tests that have ended, not dropped yet.
QStringList &endedDatabases()
{
    // ~TestDb adds names here, and newServerDatabase removes them once dropped.
    static QStringList names;
    return names;
}

QString databaseName(const QString &location)
{
    return location.section(QLatin1Char('/'), 3).section(QLatin1Char('?'), 0, 0);
}

} // namespace

QString newServerDatabase()
{
    // The databases of tests that have ended are dropped once nothing holds
    // them any more (the server would wait for their clients); the rest go
    // with the test server.
    static int counter = 0;
    const QString admin = serverLocation(QStringLiteral("postgres"));
    QStringList &ended = endedDatabases();
    if (!ended.isEmpty()) {
        Server conn = connectServer(admin);
        // One query gathers every database that has a session right now, and the loop below drops
        // the others.
        PGresult *inUse = PQexec(conn.get(), "SELECT DISTINCT datname FROM pg_stat_activity WHERE datname IS NOT NULL");
        QSet<QString> held;
        for (int r = 0; r < PQntuples(inUse); ++r)
            held << QString::fromUtf8(PQgetvalue(inUse, r, 0));
        PQclear(inUse);
        for (auto it = ended.begin(); it != ended.end();) {
            if (held.contains(*it)) {
                ++it;
                continue;
            }
            // The drop's result is cleared unread, and the name leaves the list either way, so
            // each ended database is tried once.
            PQclear(PQexec(conn.get(), QStringLiteral("DROP DATABASE IF EXISTS %1").arg(*it).toUtf8().constData()));
            it = ended.erase(it);
        }
    }
    // The counter keeps names unique within this process and the pid keeps processes apart. For
    // example, application Item-Tests with pid 4321 on the third call gives item_tests_4321_3: the
    // name is lower-cased and every character outside a-z, 0-9 and _ becomes _, so CREATE DATABASE
    // needs no quoting.
    const QString name =
        QStringLiteral("%1_%2_%3")
            .arg(QCoreApplication::applicationName().isEmpty() ? QStringLiteral("test")
                                                               : QCoreApplication::applicationName().toLower())
            .arg(::getpid())
            .arg(++counter)
            .replace(QRegularExpression(QStringLiteral("[^a-z0-9_]")), QStringLiteral("_"));
    // Created through the admin connection to the postgres database; a failure ends the test
    // process.
    const QString error = runOnServer(admin, QStringLiteral("CREATE DATABASE %1").arg(name));
    if (!error.isEmpty())
        qFatal("cannot create a test database on the server: %s", qPrintable(error));
    return serverLocation(name);
}

std::shared_ptr<inv::Connection> openLocation(const QString &location)
{
    // The address picks the engine, whatever onServer says.
    if (inv::isServerLocation(location))
        return inv::PgConnection::open(location);
    return inv::SqlCipherConnection::open(location);
}

TestDb::TestDb(const QString &dir, const QString &name) : m_path(QDir(dir).filePath(name))
{
    // m_path becomes the new server database, where the tables below are made; the file path is
    // kept aside in file.
    if (onServer()) {
        const QString file = m_path;
        m_path = newServerDatabase();
        // Only the default name also gets a file: a records database whose Misc row holds admin,
        // pw and the server address at field indexes 1, 2 and 4.
        if (name == QLatin1String("Records.mdb")) {
            if (auto error = inv::createRecordsDatabase(file, {}))
                qFatal("cannot create a test database: %s", qPrintable(*error));
            inv::SqlCipherConnection::open(file)->insert(QStringLiteral("Misc"),
                                                         {{1, "admin"}, {2, "pw"}, {4, m_path}});
        }
    }
    // On the file engine this makes dir/name; on the server, the tables in the new database.
    if (auto error = inv::createRecordsDatabase(m_path, {}))
        qFatal("cannot create a test database: %s", qPrintable(*error));
}

TestDb::TestDb(OnServer) : m_path(newServerDatabase())
{
    if (auto error = inv::createRecordsDatabase(m_path, {}))
        qFatal("cannot create a test database: %s", qPrintable(*error));
}

TestDb::~TestDb()
{
    // The contains check keeps a name from being queued twice.
    if (inv::isServerLocation(m_path) && !endedDatabases().contains(databaseName(m_path)))
        endedDatabases() << databaseName(m_path);
}

std::shared_ptr<inv::Connection> TestDb::connection() const
{
    // Each call opens a new connection, so every helper below works on a connection of its own.
    return openLocation(m_path);
}

TestDb &TestDb::row(const QString &table, const QVariantMap &values)
{
    auto cn = connection();
    const QStringList fields = cn->fields(table);
    inv::FieldChanges changes;
    for (auto it = values.begin(); it != values.end(); ++it) {
        // Values are placed by their field's index in the connection's field list; an unknown name
        // ends the test process.
        const int index = fields.indexOf(it.key());
        if (index < 0)
            qFatal("no field %s in %s", qPrintable(it.key()), qPrintable(table));
        changes.append({index, it.value()});
    }
    cn->insert(table, changes);
    return *this;
}

TestDb &TestDb::item(const QString &no, const QString &name, int remaining, int max, const QString &status,
                     const QString &description)
{
    // original_quantity and max_quantity both get max, and both dates get kOldDate.
    return row(QStringLiteral("Items"), {{QStringLiteral("item_no"), no},
                                         {QStringLiteral("item_name"), name},
                                         {QStringLiteral("Description"), description},
                                         {QStringLiteral("original_quantity"), max},
                                         {QStringLiteral("remaining_quantity"), remaining},
                                         {QStringLiteral("max_quantity"), max},
                                         {QStringLiteral("Status"), status},
                                         {QStringLiteral("date_updated"), kOldDate},
                                         {QStringLiteral("tempdate"), kOldDate}});
}

TestDb &TestDb::tally(const QString &no, const QString &name, int quantity, const QString &description)
{
    return row(QStringLiteral("Itemsout"), {{QStringLiteral("item_no"), no},
                                            {QStringLiteral("item_name"), name},
                                            {QStringLiteral("Description"), description},
                                            {QStringLiteral("quantity"), quantity}});
}

TestDb &TestDb::balanced()
{
    auto cn = connection();
    // One transaction spans every opening row, and the field indexes are looked up once before the
    // loop.
    inv::Transaction transaction(cn);
    const int no = cn->fields("Items").indexOf("item_no");
    const int name = cn->fields("Items").indexOf("item_name");
    const int remaining = cn->fields("Items").indexOf("remaining_quantity");
    cn->forEach("Items", [&](const inv::Row &row) {
        // Each Items row's number, name and remaining quantity become its opening entry.
        inv::Journal::opening(*cn, row.values[no], row.values[name], row.values[remaining]);
    });
    transaction.commit();
    return *this;
}

TestDb &TestDb::misc(const QVariant &user, const QVariant &pass, const QVariant &coname, const QVariant &pat)
{
    return row(QStringLiteral("Misc"), {{QStringLiteral("User"), user},
                                        {QStringLiteral("pass"), pass},
                                        {QStringLiteral("coname"), coname},
                                        {QStringLiteral("pat"), pat}});
}

QVariant TestDb::value(const QString &table, int row, const QString &field) const
{
    auto cn = connection();
    const int index = cn->fields(table).indexOf(field);
    QVariant result;
    int n = 0;
    // Counts rows in stored order. A row past the end, or an unknown field (index -1, where
    // QList::value gives a default), yields a null QVariant.
    cn->forEach(table, [&](const inv::Row &r) {
        if (n++ == row)
            result = r.values.value(index);
    });
    return result;
}

int TestDb::count(const QString &table) const
{
    return int(connection()->count(table));
}

std::shared_ptr<inv::Session> &session()
{
    // A function-local static, so every helper and window in the process shares one run; endRun
    // empties it.
    static std::shared_ptr<inv::Session> run;
    return run;
}

std::shared_ptr<inv::Session> openRun(const QString &location)
{
    // Replaces any earlier run; upgrades are let go before openStart opens the records connection,
    // the order a log-in leaves.
    session() = std::make_shared<inv::Session>(location);
    session()->holdUpgrades(false);
    session()->openStart();
    return session();
}

std::unique_ptr<QTemporaryDir> newProgramFolder()
{
    auto dir = std::make_unique<QTemporaryDir>();
    // The folder is removed when the returned pointer is destroyed, so the caller must keep it
    // alive for the whole test.
    if (!dir->isValid())
        qFatal("cannot make a temporary folder");
    inv::setProgramFolder(dir->path());
    session() = std::make_shared<inv::Session>(inv::defaultDatabasePath());
    return dir;
}

std::unique_ptr<TestDb> newRecordsRun(std::unique_ptr<QTemporaryDir> &dir)
{
    dir = newProgramFolder();
    // Made at the default name Records.mdb, so on the server the folder also gets the file that
    // points there.
    auto db = std::make_unique<TestDb>(dir->path());
    db->misc("admin", "pw");
    // openRun gets db->path(), so on the server the run opens the server database directly, not
    // the pointing file.
    openRun(db->path());
    return db;
}

QString writeFile(const QString &dir, const QString &name, const QByteArray &bytes)
{
    const QString path = QDir(dir).filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        qFatal("cannot write %s", qPrintable(path));
    // The file closes when it goes out of scope; a failed open ends the test process.
    file.write(bytes);
    return path;
}

void makeBadDatabase(const QString &path, const QString &kind)
{
    // plain gets no key, otherkey a different key, and every other kind the records password.
    const char *password = kind == QLatin1String("plain")      ? nullptr
                           : kind == QLatin1String("otherkey") ? "another"
                                                               : inv::kRecordsPassword;
    try {
        inv::KeyedFile db(path, inv::KeyedFile::Mode::Create, password);
        // table is a copy, so removing pat leaves the schema's own definition untouched.
        for (inv::TableDef table : inv::recordsTables()) {
            if (QLatin1String(table.name) == QLatin1String("Misc")) {
                if (kind == QLatin1String("notable"))
                    continue;
                if (kind == QLatin1String("nofield"))
                    table.fields.removeIf([](const inv::FieldDef &f) { return QLatin1String(f.name) == "pat"; });
            }
            db.exec(inv::createTableStatement(table));
        }
    } catch (const inv::RecordsError &e) {
        qFatal("cannot write %s: %s", qPrintable(path), qPrintable(e.message()));
    }
}

void toOneLockRowLayout(const QString &location, int version)
{
    // CASCADE also drops the triggers that use the dropped functions; the new function moves
    // inventory_state's version and notifies once per statement.
    execSql(location, "DROP FUNCTION inventory_writing(), inventory_row_changed(), inventory_told(), "
                      "inventory_lock(boolean), inventory_version() CASCADE; DROP SEQUENCE inventory_version; "
                      "CREATE FUNCTION inventory_changed() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
                      "UPDATE inventory_state SET version = version + 1; "
                      "PERFORM pg_notify('inventory', TG_TABLE_NAME); RETURN NULL; END $$");
    // Table names are written bare here, and execSql quotes them, so each trigger lands on the
    // mixed-case table.
    for (const char *table : {"Items", "Itemsout", "Misc", "Journal"})
        execSql(location, QStringLiteral("CREATE TRIGGER inventory_changed AFTER INSERT OR UPDATE OR DELETE OR "
                                         "TRUNCATE ON %1 FOR EACH STATEMENT EXECUTE FUNCTION inventory_changed()")
                              .arg(QLatin1String(table)));
    // From version 4 the function runs as its definer and the stored schema version is set; below
    // 4, the version table and the history stamp trigger go.
    if (version >= 4)
        execSql(location, QStringLiteral("ALTER FUNCTION inventory_changed() SECURITY DEFINER "
                                         "SET search_path = public, pg_temp; UPDATE inventory_schema SET version = %1")
                              .arg(version));
    else
        execSql(location, "DROP TABLE inventory_schema; DROP TRIGGER inventory_history_stamp ON Journal; "
                          "DROP FUNCTION inventory_history_stamp()");
}

void execSql(const QString &path, const QString &statement)
{
    QString message;
    if (inv::isServerLocation(path)) {
        // Server statements are quoted first and run on a connection of their own; a file path
        // opens a fresh read-write KeyedFile for this one statement.
        message = runOnServer(path, quoteRecordsNames(statement));
        // QVERIFY2 records the failure and returns from execSql only; the calling test goes on
        // unless it checks QTest::currentTestFailed.
        QVERIFY2(message.isEmpty(), qPrintable(message));
        return;
    }
    try {
        inv::KeyedFile(path, inv::KeyedFile::Mode::ReadWrite).exec(statement);
    } catch (const inv::RecordsError &e) {
        // The reason, not the message, is what the failed check shows.
        message = e.reason();
    }
    QVERIFY2(message.isEmpty(), qPrintable(message));
}

void failWrites(const QString &path, const QString &name, const QString &timing, const QString &event,
                const QString &table, const QString &message)
{
    if (!inv::isServerLocation(path)) {
        // The file trigger aborts with message; message is pasted inside single quotes, so it must
        // hold no single quote.
        execSql(path, QStringLiteral("CREATE TRIGGER %1 %2 %3 ON %4 BEGIN SELECT RAISE(ABORT, '%5'); END")
                          .arg(name, timing, event, table, message));
        return;
    }
    // On the server a row trigger function raises message, or with lost ends its own backend, so
    // the writer's connection drops.
    const QString body = message == QLatin1String("lost")
                             ? QStringLiteral("PERFORM pg_terminate_backend(pg_backend_pid()); RETURN NULL;")
                             : QStringLiteral("RAISE EXCEPTION '%1';").arg(message);
    // The names are already double-quoted, and execSql's quoting passes double-quoted pieces
    // through unchanged.
    execSql(path, QStringLiteral("CREATE FUNCTION \"%1\"() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN %2 END $$; "
                                 "CREATE TRIGGER \"%1\" %3 %4 ON \"%5\" FOR EACH ROW EXECUTE FUNCTION \"%1\"()")
                      .arg(name, body, timing, event, table));
}

void stopFailing(const QString &path, const QString &name, const QString &table)
{
    if (!inv::isServerLocation(path)) {
        execSql(path, QStringLiteral("DROP TRIGGER %1").arg(name));
        return;
    }
    // Server triggers need their table named and leave a function of the same name behind to drop.
    execSql(path, QStringLiteral("DROP TRIGGER \"%1\" ON \"%2\"; DROP FUNCTION \"%1\"()").arg(name, table));
}

void damageDatabase(const QString &path, const QString &kind)
{
    // Where the pages are: the engine's own view of the file.
    qint64 pageSize = 0, pages = 0, page = 0;
    try {
        inv::KeyedFile db(path, inv::KeyedFile::Mode::ReadOnly);
        // A failing or null query gives -1, which the page check below turns into a fatal error.
        const auto scalar = [&db](const char *sql) {
            try {
                const QVariant value = db.value(QString::fromLatin1(sql));
                return value.isNull() ? qint64(-1) : value.toLongLong();
            } catch (const inv::RecordsError &) {
                return qint64(-1);
            }
        };
        pageSize = scalar("PRAGMA page_size");
        pages = scalar("PRAGMA page_count");
        // last, truncated and any unknown kind take the last page.
        if (kind == QLatin1String("data"))
            page = scalar("SELECT rootpage FROM sqlite_master WHERE type = 'table' AND name = 'Items'");
        else if (kind == QLatin1String("index"))
            page = scalar("SELECT rootpage FROM sqlite_master WHERE type = 'index' AND name = 'Items_item_name'");
        else
            page = pages;
    } catch (const inv::RecordsError &) {
        qFatal("cannot open %s", qPrintable(path));
    }
    // Page 1 is refused, as is any page beyond the count the engine reported.
    if (pageSize <= 0 || page <= 1 || page > pages)
        qFatal("no page to damage in %s", qPrintable(path));
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite))
        qFatal("cannot open %s", qPrintable(path));
    // Pages count from 1, so with 4096-byte pages, page 3 starts at 8192 and the target byte is
    // 8192 + 2048 = 10240.
    const qint64 offset = (page - 1) * pageSize + pageSize / 2;
    if (kind == QLatin1String("truncated")) {
        // Keeps only the bytes before the offset: the file ends halfway through the chosen page.
        file.resize(offset);
        return;
    }
    // Checked before any byte is written, so an unknown kind leaves the file as it was.
    if (kind != QLatin1String("data") && kind != QLatin1String("index") && kind != QLatin1String("last"))
        qFatal("unknown damage %s", qPrintable(kind));
    file.seek(offset);
    char byte = 0;
    file.getChar(&byte);
    file.seek(offset);
    // XOR with a nonzero mask always changes the byte, and writing it back at the same offset
    // keeps the file's length.
    file.putChar(char(byte ^ 0x5A));
}

QStringList snapshot(const QString &path, const QStringList &tables)
{
    auto cn = openLocation(path);
    QStringList rows;
    for (const QString &table : tables) {
        // Tables come in the order given and rows in stored order, so two snapshots are equal only
        // when every value matches in place.
        cn->forEach(table, [&](const inv::Row &row) {
            QStringList values;
            // Null shows as <null>, to tell it apart from an empty text.
            for (const QVariant &v : row.values)
                values << (v.isNull() ? QStringLiteral("<null>") : v.toString());
            rows << table + QLatin1Char(':') + values.join(QLatin1Char('|'));
        });
    }
    return rows;
}

QByteArray fileHash(const QString &path)
{
    QFile file(path);
    // A file that cannot be read gives an empty array rather than a failure; the hex form keeps
    // the hash printable in test messages.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256).toHex();
}

} // namespace testing
