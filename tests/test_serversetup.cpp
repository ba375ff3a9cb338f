// A server database's set-up beside the records tables: its version, the
// upgrade of an older one (only where the run may write), and the refusal
// of a set-up whose triggers, lock row or version are missing, disabled or
// doubled, by the program's opening and by inventory-admin check alike.

#include "admin/maintenance.h"
#include "data/core/connection.h"
#include "data/engines/server/pgconnection.h"
#include "data/schema/schema.h"
#include "data/stock/journal.h"
#include "data/stock/locations.h"
#include "data/stock/session.h"
#include "support/testdb.h"

#include <QProcess>
#include <QTest>

#include <libpq-fe.h>

using namespace inv;
using testing::execSql;
using testing::snapshot;
using testing::TestDb;

namespace {

// A connection of its own (the registry shares one per address, so the
// address differs by its name): its opening looks at the set-up again.
QString freshAddress(const QString &location)
{
    static int n = 0;
    return location + QStringLiteral("&application_name=setup%1").arg(++n);
}

// The first value of a query, on a libpq connection of its own; the error
// text when it fails.
QString valueOf(const QString &location, const QString &sql)
{
    PGconn *conn = PQconnectdb(location.toUtf8().constData());
    QString value;
    if (PQstatus(conn) == CONNECTION_OK) {
        PGresult *result = PQexec(conn, sql.toUtf8().constData());
        if (PQresultStatus(result) == PGRES_TUPLES_OK)
            value = PQntuples(result) > 0 ? QString::fromUtf8(PQgetvalue(result, 0, 0)) : QStringLiteral("(none)");
        else
            value = QString::fromUtf8(PQresultErrorMessage(result));
        PQclear(result);
    } else {
        value = QString::fromUtf8(PQerrorMessage(conn));
    }
    PQfinish(conn);
    return value;
}

QString storedVersion(const QString &location)
{
    if (valueOf(location, QStringLiteral("SELECT to_regclass('inventory_schema') IS NULL")) == QLatin1String("t"))
        return QStringLiteral("none");
    return valueOf(location,
                   QStringLiteral("SELECT coalesce(string_agg(version::text, ','), 'empty') FROM inventory_schema"));
}

struct Run {
    int exitCode = -1;
    QString out, err;
};

Run admin(const QStringList &args)
{
    QProcess process;
    process.start(QStringLiteral(INVENTORY_ADMIN), args);
    process.closeWriteChannel();
    Run run;
    if (!process.waitForFinished(60000))
        return run;
    run.exitCode = process.exitCode();
    run.out = QString::fromUtf8(process.readAllStandardOutput());
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}

// The reason the engine gives for not opening location; empty when it opens.
QString openingRefusal(const QString &location)
{
    try {
        PgConnection::open(freshAddress(location));
    } catch (const RecordsError &e) {
        return e.reason();
    }
    return {};
}

} // namespace

class TestServerSetUp : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        if (!testing::onServer())
            QSKIP("runs on the test server (INVENTORY_TEST_ENGINE=server)");
    }

    void aNewDatabaseCarriesItsVersion()
    {
        TestDb db(TestDb::OnServer{});
        QCOMPARE(storedVersion(db.path()), QString::number(kServerSchemaVersion));
        QCOMPARE(openingRefusal(db.path()), QString());
        // Anyone may read it; the version is the owner's to change.
        QCOMPARE(valueOf(db.path(), "SELECT has_table_privilege('public', 'inventory_schema', 'SELECT')::text"),
                 QStringLiteral("true"));
        QCOMPARE(valueOf(db.path(), "SELECT has_table_privilege('public', 'inventory_schema', 'UPDATE')::text"),
                 QStringLiteral("false"));
    }

    void aDamagedSetUpIsRefusedAndNamed_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::addColumn<QString>("named");
        QTest::addRow("trigger dropped") << "DROP TRIGGER inventory_writing ON Items"
                                         << "the trigger inventory_writing on Items is missing";
        QTest::addRow("row trigger disabled") << "ALTER TABLE Itemsout DISABLE TRIGGER inventory_row"
                                              << "the trigger inventory_row on Itemsout is disabled";
        QTest::addRow("trigger only on replicas") << "ALTER TABLE Journal ENABLE REPLICA TRIGGER inventory_writing"
                                                  << "the trigger inventory_writing on Journal is disabled";
        QTest::addRow("trigger made again for fewer changes")
            << "DROP TRIGGER inventory_told ON Misc; CREATE TRIGGER inventory_told AFTER INSERT ON Misc "
               "FOR EACH STATEMENT EXECUTE FUNCTION inventory_told()"
            << "the trigger inventory_told on Misc is not the one the program makes";
        QTest::addRow("row trigger made again per statement")
            << "DROP TRIGGER inventory_row ON Items; CREATE TRIGGER inventory_row AFTER INSERT OR UPDATE OR DELETE "
               "ON Items FOR EACH STATEMENT EXECUTE FUNCTION inventory_row_changed()"
            << "the trigger inventory_row on Items is not the one the program makes";
        QTest::addRow("trigger doubled")
            << "CREATE TRIGGER again AFTER INSERT OR UPDATE OR DELETE ON Items FOR EACH ROW "
               "EXECUTE FUNCTION inventory_row_changed()"
            << "the table Items has another trigger besides inventory_row that runs inventory_row_changed (again)";
        QTest::addRow("emptying untold") << "DROP TRIGGER inventory_emptied ON Itemsout"
                                         << "the trigger inventory_emptied on Itemsout is missing";
        // Each version is held to its own triggers: 4 had one per table
        // that moved the lock row.
        QTest::addRow("version said to be older than the set-up")
            << "UPDATE inventory_schema SET version = 4"
            << "the trigger inventory_changed on Items is missing";
        QTest::addRow("lock row deleted") << "DELETE FROM inventory_state"
                                          << "the lock row is missing (the table inventory_state is empty)";
        QTest::addRow("lock row doubled")
            << "ALTER TABLE inventory_state DROP CONSTRAINT inventory_state_pkey, "
               "DROP CONSTRAINT inventory_state_one_check; INSERT INTO inventory_state VALUES (true, 7)"
            << "the table inventory_state holds 2 rows where the lock row is the only one";
        QTest::addRow("lock table dropped") << "DROP TABLE inventory_state CASCADE"
                                            << "the table inventory_state is missing";
        QTest::addRow("history stamp disabled") << "ALTER TABLE Journal DISABLE TRIGGER inventory_history_stamp"
                                                << "the trigger inventory_history_stamp on Journal is disabled";
        QTest::addRow("version table dropped") << "DROP TABLE inventory_schema"
                                               << "the table inventory_schema that holds the schema version is missing";
        QTest::addRow("version row deleted")
            << "DELETE FROM inventory_schema"
            << "the schema version row is missing (the table inventory_schema is empty)";
        QTest::addRow("version newer than the program's")
            << "UPDATE inventory_schema SET version = 99"
            << QStringLiteral(
                   "it was set up by a newer version of the program (layout 99; this program knows up to %1)")
                   .arg(kServerSchemaVersion);
    }

    void aDamagedSetUpIsRefusedAndNamed()
    {
        QFETCH(QString, damage);
        QFETCH(QString, named);
        TestDb db(TestDb::OnServer{});
        db.item("P-100", "Bond paper", 31, 40).balanced();
        const QString rows = QStringLiteral("SELECT (SELECT count(*) FROM \"Items\") || '/' || "
                                            "(SELECT count(*) FROM \"Journal\") || '/' || "
                                            "(SELECT string_agg(remaining_quantity::text, ',') FROM \"Items\")");
        const QString before = valueOf(db.path(), rows);
        execSql(db.path(), damage);

        // The program's opening.
        const QString refusal = openingRefusal(db.path());
        QVERIFY2(refusal.contains(named), qPrintable(refusal));
        // inventory-admin check: one line, naming it, and failure.
        const Run check = admin({"check", db.path()});
        QCOMPARE(check.exitCode, 1);
        QVERIFY2(check.err.contains(named), qPrintable(check.err));
        QCOMPARE(check.err.count('\n'), 1);
        QVERIFY(check.out.isEmpty());
        // Nothing was put right or written behind the owner's back.
        QCOMPARE(valueOf(db.path(), rows), before);
        QVERIFY(openingRefusal(db.path()).contains(named));
    }

    void otherTriggersOfTheOwnerAreNoConcern()
    {
        // A trigger of the owner's own that runs another function.
        TestDb db(TestDb::OnServer{});
        execSql(db.path(), "CREATE FUNCTION audit() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN RETURN NULL; END $$; "
                           "CREATE TRIGGER audit AFTER INSERT ON Items FOR EACH ROW EXECUTE FUNCTION audit()");
        QCOMPARE(openingRefusal(db.path()), QString());
        const Run check = admin({"check", db.path()});
        QVERIFY2(check.exitCode == 0, qPrintable(check.err));
    }

    void theUnversionedLayoutIsUpgradedOnlyWhereTheRunMayWrite()
    {
        // The layout as databases made before the version was stored have
        // it: the same tables, the one lock row and its statement triggers,
        // no version.
        TestDb db(TestDb::OnServer{});
        db.item("P-100", "Bond paper", 31, 40).item("T-200", "Toner", 4, 10).balanced();
        db.tally("P-100", "Bond paper", 2).misc("admin", "hash", "My Store");
        testing::toOneLockRowLayout(db.path(), kServerUnversioned);
        QCOMPARE(storedVersion(db.path()), QStringLiteral("none"));
        const QStringList tables = {"Items", "Itemsout", "Misc", "Journal"};
        const QStringList rows = snapshot(db.path(), tables);

        // Opened as it is, it works; a check and a view-only entry write
        // nothing.
        QCOMPARE(openingRefusal(db.path()), QString());
        const Run check = admin({"check", db.path()});
        QVERIFY2(check.exitCode == 0, qPrintable(check.err));
        QVERIFY2(check.out.contains("the books balance"), qPrintable(check.out));
        {
            Session viewing(freshAddress(db.path()));
            viewing.setViewOnly(true);
            viewing.holdUpgrades(false);
            viewing.openStart();
            QCOMPARE(viewing.records()->count("Items"), 2);
        }
        {
            Session held(freshAddress(db.path())); // upgrades held, as until the welcome window's choice
            held.openStart();
        }
        QCOMPARE(storedVersion(db.path()), QStringLiteral("none"));

        // The program's opening for writing upgrades it, once, in one change.
        {
            Session run(freshAddress(db.path()));
            run.holdUpgrades(false);
            run.openStart();
            QCOMPARE(storedVersion(db.path()), QString::number(kServerSchemaVersion));
            QCOMPARE(valueOf(db.path(), "SELECT string_agg(proname || ':' || prosecdef::text, ',' ORDER BY proname) "
                                        "FROM pg_proc WHERE proname IN ('inventory_changed', 'inventory_lock', "
                                        "'inventory_version', 'inventory_writing')"),
                     QStringLiteral("inventory_lock:true,inventory_version:true,inventory_writing:true"));
            QVERIFY(!Journal::upgrade(PgConnection::open(freshAddress(db.path()))));
        }

        // Every row kept, no history row added, and the books still balance.
        QCOMPARE(snapshot(db.path(), tables), rows);
        QCOMPARE(openingRefusal(db.path()), QString());
        const Run after = admin({"check", db.path()});
        QVERIFY2(after.exitCode == 0, qPrintable(after.err));
        QVERIFY2(after.out.contains("the books balance, 2 history rows"), qPrintable(after.out));
    }

    void aVersionTableWithoutItsRowIsNotTakenForTheOldLayout()
    {
        // Emptied, not missing: nothing is upgraded over it.
        TestDb db(TestDb::OnServer{});
        execSql(db.path(), "DELETE FROM inventory_schema");
        Session run(freshAddress(db.path()));
        run.holdUpgrades(false);
        QVERIFY_THROWS_EXCEPTION(RecordsError, run.openStart());
        QCOMPARE(storedVersion(db.path()), QStringLiteral("empty"));
    }
};

QTEST_GUILESS_MAIN(TestServerSetUp)
#include "test_serversetup.moc"
