// The server engine under the Connection interface: keys and stored order,
// exact look-ups, dates and nulls, changes that are whole or nothing, the
// writers' lock, the version other writers move, and a server that goes away.

#include "admin/provisioning.h"
#include "data/core/connection.h"
#include "data/core/recordset.h"
#include "data/core/waits.h"
#include "data/engines/server/pgconnection.h"
#include "data/stock/journal.h"
#include "data/stock/locations.h"
#include "data/stock/passwords.h"
#include "support/testdb.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QScopeGuard>
#include <QTest>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <libpq-fe.h>
#include <thread>

using namespace inv;
using testing::execSql;
using testing::openLocation;
using testing::snapshot;

namespace {

constexpr int kItemNo = 1, kItemName = 2, kRemaining = 5, kDateUpdated = 8;

// A second server connection of its own to the same database: the registry
// shares connections by address, so the address differs by its name.
QString otherClient(const QString &location, const QString &name = QStringLiteral("other"))
{
    return location + QStringLiteral("&application_name=") + name;
}

// Ends the server side of every connection to the database but the caller's.
void terminateBackends(const QString &location)
{
    execSql(location, "SELECT pg_terminate_backend(pid) FROM pg_stat_activity "
                      "WHERE datname = current_database() AND pid <> pg_backend_pid()");
}

} // namespace

class TestPgEngine : public QObject {
    Q_OBJECT

private:
    // inventory-admin's exit status and standard error.
    static std::pair<int, QString> admin(const QStringList &args, const QString &folder = {})
    {
        QProcess run;
        run.setWorkingDirectory(folder);
        run.start(INVENTORY_ADMIN, args);
        run.closeWriteChannel();
        if (!run.waitForFinished(30000))
            return {-1, QString()};
        return {run.exitCode(), QString::fromUtf8(run.readAllStandardError())};
    }

private slots:
    void initTestCase()
    {
        if (!testing::onServer())
            QSKIP("runs on the test server (INVENTORY_TEST_ENGINE=server)");
    }

    void cleanup() { testing::session().reset(); }

    void keysFollowStoredOrder()
    {
        QTemporaryDir dir;
        testing::TestDb db(dir.path(), "Keys");
        db.item("A-1", "Alpha", 1, 5).item("B-2", "Beta", 2, 5).item("C-3", "Gamma", 3, 5).item("D-4", "Delta", 4, 5);
        auto cn = PgConnection::open(db.path());
        QCOMPARE(cn->fields("Items").first(), QStringLiteral("ID"));
        QCOMPARE(cn->count("Items"), 4);
        const qint64 first = *cn->firstKey("Items");
        QCOMPARE(cn->keyAtOffset("Items", first, 3), cn->lastKey("Items"));
        QCOMPARE(cn->read("Items", first)->values.value(0).toLongLong(), first); // the key is the ID field

        // A row deleted from the middle: the keys step over it.
        const qint64 second = *cn->nextKey("Items", first);
        cn->remove("Items", second);
        QCOMPARE(cn->nextKey("Items", first), cn->keyAtOffset("Items", *cn->lastKey("Items"), -1));
        QCOMPARE(cn->columnText("Items", kItemName), QStringList({"Alpha", "Gamma", "Delta"}));
        QVERIFY(!cn->keyAtOffset("Items", first, -1));

        // Pages from a key, after it and before it.
        const qint64 last = *cn->lastKey("Items");
        const auto names = [](const QVector<TextRow> &rows) {
            QStringList texts;
            for (const TextRow &row : rows)
                texts << row.texts.join(QLatin1Char('/'));
            return texts;
        };
        QCOMPARE(names(cn->readTextsFrom("Items", {kItemNo, kItemName}, first, 0, 2)),
                 QStringList({"A-1/Alpha", "C-3/Gamma"}));
        QCOMPARE(names(cn->readTextsFrom("Items", {kItemName}, first, 1, 5)), QStringList({"Gamma", "Delta"}));
        QCOMPARE(names(cn->readTextsFrom("Items", {kItemName}, last, -2, 5)), QStringList({"Alpha", "Gamma", "Delta"}));
        QCOMPARE(names(cn->readTextsFrom("Items", {kItemName}, first, -1, 5)), QStringList());

        // A new row comes last, and a deleted number is never used again.
        const qint64 added = cn->insert("Items", {{kItemName, QStringLiteral("Epsilon")}});
        QVERIFY(added > last);
        QCOMPARE(cn->lastKey("Items"), added);
    }

    void findIsExact_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("found"); // item_no of the row found, empty: none
        QTest::addRow("exact, first of two in stored order") << "Toner"
                                                             << "T-1";
        QTest::addRow("other case") << "toner"
                                    << "";
        QTest::addRow("trailing space is not trimmed") << "Toner "
                                                       << "";
        QTest::addRow("a space of its own") << "Ink "
                                            << "I-1";
        QTest::addRow("a prefix") << "Ton"
                                  << "";
        QTest::addRow("accents compare as written") << "Café"
                                                    << "C-1";
        QTest::addRow("empty text never matches a null") << ""
                                                         << "";
    }

    void findIsExact()
    {
        QFETCH(QString, text);
        QFETCH(QString, found);
        QTemporaryDir dir;
        testing::TestDb db(dir.path(), "Find");
        db.item("T-1", "Toner", 1, 5).item("T-2", "Toner", 1, 5).item("I-1", "Ink ", 1, 5).item("C-1", "Café", 1, 5);
        db.row("Items", {{"item_no", "N-1"}});
        auto cn = PgConnection::open(db.path());
        const std::optional<Row> row = cn->findFirst("Items", kItemName, text);
        QCOMPARE(row ? row->values.value(kItemNo).toString() : QString(), found);
        if (row)
            QCOMPARE(cn->read("Items", row->key)->values, row->values);
    }

    // The history's ordered reads, made by the server through its indexes,
    // give what the interface's plain walk over every row gives: the same
    // rows, order, bounds, places and steps.
    void orderedReadsAgreeWithTheWalk()
    {
        QTemporaryDir dir;
        testing::TestDb db(dir.path(), "Ordered");
        auto cn = PgConnection::open(db.path());
        {
            Transaction transaction(cn);
            // 30 rows over 10 seconds, three to a second (ties broken by key),
            // on two item numbers and rows without one.
            for (int i = 0; i < 30; ++i) {
                const QString at = QDateTime(QDate(2026, 3, 9 + i / 10), QTime(23, 59, 50 + i % 10))
                                       .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
                cn->insert("Journal", {{1, at},
                                       {4, QStringLiteral("removal")},
                                       {5, i % 3 == 2 ? QVariant() : QVariant(i % 3 ? "P-1" : "T-2")},
                                       {7, -1},
                                       {8, i}});
            }
            transaction.commit();
        }
        // The history's indexes are made with the table.
        QStringList indexes;
        {
            std::unique_ptr<PGconn, void (*)(PGconn *)> conn(PQconnectdb(db.path().toUtf8().constData()), PQfinish);
            std::unique_ptr<PGresult, void (*)(PGresult *)> result(
                PQexec(conn.get(), "SELECT indexname FROM pg_indexes WHERE tablename = 'Journal' ORDER BY 1"), PQclear);
            for (int r = 0; r < PQntuples(result.get()); ++r)
                indexes << QString::fromUtf8(PQgetvalue(result.get(), r, 0));
        }
        QCOMPARE(indexes, (QStringList{"Journal_entered_at", "Journal_item_no", "Journal_pkey"}));

        const QVector<Row> all =
            cn->Connection::readOrdered("Journal", {1}, OrderedRead{1, true, -1, {}, {}, {}, {}, false, 0, 100});
        QCOMPARE(all.size(), 30);
        const std::pair<QVariant, qint64> tie{all[13].values[0], all[13].key}; // the middle one of three
        struct Case {
            const char *name;
            OrderedRead how;
        };
        const Case cases[] = {
            {"all, newest first", {1, true, -1, {}, {}, {}, {}, false, 0, 100}},
            {"all, oldest first", {1, false, -1, {}, {}, {}, {}, false, 0, 100}},
            {"a page", {1, true, -1, {}, {}, {}, {}, false, 0, 7}},
            {"a page, three stepped over", {1, true, -1, {}, {}, {}, {}, false, 3, 7}},
            {"one item", {1, true, 5, QStringLiteral("P-1"), {}, {}, {}, false, 0, 100}},
            {"an item no row has", {1, true, 5, QStringLiteral("X"), {}, {}, {}, false, 0, 100}},
            {"no item number matches no value", {1, true, 5, QVariant(), {}, {}, {}, false, 0, 100}},
            {"from a day", {1, true, -1, {}, QStringLiteral("2026-03-10"), {}, {}, false, 0, 100}},
            {"until a day", {1, false, -1, {}, {}, QStringLiteral("2026-03-10"), {}, false, 0, 100}},
            {"past a tie", {1, true, -1, {}, {}, {}, tie, false, 0, 100}},
            {"from a tie", {1, true, -1, {}, {}, {}, tie, true, 0, 100}},
            {"past a tie, oldest first", {1, false, -1, {}, {}, {}, tie, false, 0, 100}},
            {"from a tie, oldest first, stepped", {1, false, -1, {}, {}, {}, tie, true, 2, 4}},
            {"every bound",
             {1, true, 5, QStringLiteral("T-2"), QStringLiteral("2026-03-09"), QStringLiteral("2026-03-11"), tie, false,
              1, 3}},
        };
        for (const Case &c : cases) {
            const QVector<Row> walked = cn->Connection::readOrdered("Journal", {5, 1, 8}, c.how);
            const QVector<Row> read = cn->readOrdered("Journal", {5, 1, 8}, c.how);
            const auto texts = [](const QVector<Row> &rows) {
                QStringList out;
                for (const Row &row : rows)
                    out << QString::number(row.key) + QLatin1Char(':') + fieldText(row.values.value(0)) + '/'
                               + row.values.value(2).toString();
                return out;
            };
            QVERIFY2(
                texts(walked) == texts(read),
                qPrintable(
                    QStringLiteral("%1: %2 against %3").arg(c.name, texts(read).join(' '), texts(walked).join(' '))));
            for (int i = 0; i < read.size(); ++i)
                QVERIFY2(read[i].values == walked[i].values, c.name);
            // The same rows as text, as the history's list shows them.
            const QVector<TextRow> shown = cn->readOrderedTexts("Journal", {5, 1, 8}, c.how);
            QCOMPARE(shown.size(), walked.size());
            for (int i = 0; i < shown.size(); ++i) {
                QCOMPARE(shown[i].key, walked[i].key);
                for (int f = 0; f < 3; ++f)
                    QCOMPARE(shown[i].texts.value(f), fieldText(walked[i].values.value(f)));
            }
        }
    }

    // Dates read back as dates, numbers as whole numbers, a field without a
    // value as a null, on every read path.
    void valuesKeepTheirKind()
    {
        QTemporaryDir dir;
        testing::TestDb db(dir.path(), "Values");
        auto cn = PgConnection::open(db.path());
        const qint64 key = cn->insert(
            "Items", {{kItemName, QStringLiteral("Toner")}, {kRemaining, 7}, {kDateUpdated, QDate(2026, 2, 28)}});
        const Row row = *cn->read("Items", key);
        QCOMPARE(row.values.value(kDateUpdated).typeId(), QMetaType::QDate);
        QCOMPARE(row.values.value(kDateUpdated).toDate(), QDate(2026, 2, 28));
        QCOMPARE(row.values.value(kRemaining).typeId(), QMetaType::LongLong);
        QVERIFY(row.values.value(kItemNo).isNull());

        Recordset rs(cn, "Items");
        QCOMPARE(rs.text("date_updated"), fieldText(QDate(2026, 2, 28)));
        QCOMPARE(rs.text("remaining_quantity"), QStringLiteral("7"));
        QCOMPARE(rs.text("item_no"), QString());
        QCOMPARE(cn->readTextsFrom("Items", {kItemNo, kRemaining, kDateUpdated}, key, 0, 1).value(0).texts,
                 QStringList({QString(), "7", fieldText(QDate(2026, 2, 28))}));
        QVariant seen = QStringLiteral("unset");
        cn->forEachValue("Items", kItemNo, [&](qint64, const QVariant &value) { seen = value; });
        QVERIFY(seen.isNull());

        // A field set back to no value.
        cn->update("Items", key, {{kDateUpdated, QVariant()}});
        QVERIFY(cn->read("Items", key)->values.value(kDateUpdated).isNull());
    }

    void failedChangeWritesNothing()
    {
        QTemporaryDir dir;
        testing::TestDb db(dir.path(), "Rollback");
        db.item("T-1", "Toner", 5, 10);
        const QStringList before = snapshot(db.path());
        auto cn = PgConnection::open(db.path());
        const qint64 key = *cn->firstKey("Items");
        try {
            Transaction change(cn);
            cn->update("Items", key, {{kRemaining, 4}});
            cn->insert("Itemsout", {{kItemName, QStringLiteral("Toner")}});
            cn->update("Items", key, {{kRemaining, QStringLiteral("not a number")}}); // refused by the server
            change.commit();
            QFAIL("a bad value was written");
        } catch (const RecordsError &e) {
            QVERIFY2(e.reason().contains("bigint"), qPrintable(e.reason()));
        }
        QCOMPARE(snapshot(db.path()), before);
        // The connection is ready for the next change.
        cn->update("Items", key, {{kRemaining, 4}});
        QCOMPARE(cn->read("Items", key)->values.value(kRemaining).toInt(), 4);
    }

    // A second writer's change starts only once the first has committed, so
    // what each reads before it writes is still true when it writes.
    void writersQueue()
    {
        QTemporaryDir dir;
        testing::TestDb db(dir.path(), "Queue");
        db.item("T-1", "Toner", 0, 10);
        auto first = PgConnection::open(db.path());
        auto second = PgConnection::open(otherClient(db.path()));
        const qint64 key = *first->firstKey("Items");

        first->begin();
        std::atomic<bool> started{false};
        std::thread other([&] {
            second->begin();
            started = true;
            second->rollback();
        });
        QTest::qWait(300);
        const bool startedAlongside = started;
        first->commit();
        other.join();
        QVERIFY(!startedAlongside);
        QVERIFY(started);

        // Read-then-write increments from two clients at once lose nothing.
        constexpr int kRounds = 40;
        const auto increment = [key](const std::shared_ptr<Connection> &cn) {
            for (int i = 0; i < kRounds; ++i) {
                Transaction change(cn);
                const qint64 was = cn->read("Items", key)->values.value(kRemaining).toLongLong();
                cn->update("Items", key, {{kRemaining, was + 1}});
                change.commit();
            }
        };
        std::thread a([&] { increment(first); });
        std::thread b([&] { increment(second); });
        a.join();
        b.join();
        QCOMPARE(first->read("Items", key)->values.value(kRemaining).toInt(), 2 * kRounds);
    }

    // A change that waits for another program's lock says so while it
    // waits, and gives up after the limit with nothing written; a lock let
    // go within it lets the change go on.
    void aWaitForTheLockIsToldAndEnds()
    {
        QTemporaryDir dir;
        testing::TestDb db(dir.path(), "Wait");
        db.item("T-1", "Toner", 3, 10);
        auto holder = PgConnection::open(otherClient(db.path()));
        auto waiter = PgConnection::open(db.path());
        QStringList waits;
        Waits::setListener([&](const QString &what) { waits << what; });
        PgConnection::setLockWait(1500);
        const auto restore = qScopeGuard([] {
            PgConnection::setLockWait(20000);
            Waits::setListener(nullptr);
        });

        holder->begin();
        QElapsedTimer waited;
        waited.start();
        QString refusal;
        try {
            waiter->begin();
            waiter->rollback();
        } catch (const RecordsError &e) {
            refusal = e.reason();
        }
        QVERIFY2(refusal.contains("another program's change has held it") && refusal.contains("nothing was written"),
                 qPrintable(refusal));
        QVERIFY(waited.elapsed() >= 1500);
        QVERIFY(!waits.isEmpty() && waits.first().startsWith("Waiting for another clerk's change"));

        waits.clear();
        std::thread release([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(600));
            holder->rollback();
        });
        {
            Transaction change(waiter);
            const qint64 key = *waiter->firstKey("Items");
            waiter->update("Items", key, {{kRemaining, 2}});
            change.commit();
        }
        release.join();
        QVERIFY(!waits.isEmpty());
        QCOMPARE(db.value("Items", 0, "remaining_quantity").toInt(), 2);
    }

    void versionFollowsEveryWriter()
    {
        QTemporaryDir dir;
        testing::TestDb db(dir.path(), "Version");
        db.item("T-1", "Toner", 5, 10);
        auto cn = PgConnection::open(db.path());
        auto other = PgConnection::open(otherClient(db.path()));
        const qint64 key = *cn->firstKey("Items");

        const DataVersion idle = cn->dataVersion();
        QVERIFY(idle.known());
        QCOMPARE(cn->dataVersion(), idle);
        other->update("Items", key, {{kRemaining, 4}});
        const DataVersion afterOther = cn->dataVersion();
        QVERIFY(afterOther != idle);
        execSql(db.path(), "UPDATE Itemsout SET quantity = 1 WHERE item_name = 'nobody'"); // any writer
        QVERIFY(cn->dataVersion() != afterOther);

        // Within a change: before and after its writes, read under its lock.
        Transaction change(cn);
        const DataVersion before = cn->dataVersion();
        QCOMPARE(cn->dataVersion(), before);
        cn->update("Items", key, {{kRemaining, 3}});
        QVERIFY(cn->dataVersion() != before);
        cn->insert("Itemsout", {{kItemName, QStringLiteral("Toner")}});
        const DataVersion after = cn->dataVersion();
        change.commit();
        QCOMPARE(cn->dataVersion(), after); // exact: what the server holds now

        // A read group sees one state of the database throughout.
        {
            ReadGroup group(cn);
            const DataVersion seen = cn->dataVersion();
            other->update("Items", key, {{kRemaining, 2}});
            QCOMPARE(cn->dataVersion(), seen);
            QCOMPARE(cn->read("Items", key)->values.value(kRemaining).toInt(), 3);
            QVERIFY_THROWS_EXCEPTION(RecordsError, cn->update("Items", key, {{kRemaining, 1}}));
        }
        QCOMPARE(cn->read("Items", key)->values.value(kRemaining).toInt(), 2);
    }

    // Each notice says which rows of which table another program changed,
    // and whether an item number or name may have changed: a change of
    // stock or of a tally count names no name, so no item list is read for
    // it. A statement that writes no row tells nothing.
    void noticesNameTheRows_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QStringList>("rows"); // item numbers of the rows named; "*" any row
        QTest::addColumn<bool>("names");
        QTest::addRow("stock") << "UPDATE Items SET remaining_quantity = 1 WHERE item_no = 'T-1'" << "Items"
                               << QStringList{"T-1"} << false;
        QTest::addRow("stock of two") << "UPDATE Items SET remaining_quantity = 1" << "Items"
                                      << QStringList{"T-1", "S-1"} << false;
        QTest::addRow("rename") << "UPDATE Items SET item_name = 'Toner, black' WHERE item_no = 'T-1'" << "Items"
                                << QStringList{"T-1"} << true;
        QTest::addRow("renumber") << "UPDATE Items SET item_no = 'T-2' WHERE item_no = 'T-1'" << "Items"
                                  << QStringList{"T-2"} << true;
        QTest::addRow("add") << "INSERT INTO Items (item_no, item_name) VALUES ('A-1', 'Adhesive tape')" << "Items"
                             << QStringList{"A-1"} << true;
        QTest::addRow("delete") << "DELETE FROM Items WHERE item_no = 'S-1'" << "Items" << QStringList{"S-1"} << true;
        QTest::addRow("tally count") << "UPDATE Itemsout SET quantity = 5" << "Itemsout" << QStringList{"T-1"}
                                     << false;
        QTest::addRow("many rows") << "INSERT INTO Items (item_no, item_name) SELECT 'M-' || i, 'Many ' || i FROM "
                                      "generate_series(1, 70) i"
                                   << "Items" << QStringList{"*"} << true;
        QTest::addRow("emptied") << "TRUNCATE Itemsout" << "Itemsout" << QStringList{"*"} << true;
        QTest::addRow("no row written") << "UPDATE Items SET remaining_quantity = 1 WHERE item_no = 'nobody'" << ""
                                        << QStringList{} << false;
    }

    void noticesNameTheRows()
    {
        QFETCH(QString, sql);
        QFETCH(QString, table);
        QFETCH(QStringList, rows);
        QFETCH(bool, names);
        QTemporaryDir dir;
        testing::TestDb db(dir.path(), "Notices");
        db.item("T-1", "Toner", 5, 10).item("S-1", "Stapler", 5, 10).tally("T-1", "Toner", 1);
        auto cn = PgConnection::open(db.path());
        cn->takeTableChanges(); // what a new connection reports
        // The keys of the rows by their numbers, before and after.
        QMap<QString, qint64> keys;
        const auto noteKeys = [&] {
            for (const QString &t : {QStringLiteral("Items"), QStringLiteral("Itemsout")})
                cn->forEach(t, [&](const Row &row) {
                    if (t == table)
                        keys[row.values.value(kItemNo).toString()] = row.key;
                });
        };
        noteKeys();
        execSql(db.path(), sql);
        noteKeys();

        QVector<TableChange> changes;
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < (table.isEmpty() ? 300 : 5000) && changes.isEmpty()) {
            QTest::qWait(20);
            changes = cn->takeTableChanges();
        }
        if (table.isEmpty()) {
            QCOMPARE(changes.size(), 0);
            return;
        }
        QCOMPARE(changes.size(), 1);
        const TableChange &change = changes.first();
        QCOMPARE(change.table, table);
        QCOMPARE(change.names, names);
        if (rows == QStringList{"*"}) {
            QVERIFY(change.whole);
            return;
        }
        QVERIFY(!change.whole);
        QVector<qint64> expected;
        for (const QString &number : rows)
            expected << keys.value(number);
        QVector<qint64> told = change.keys;
        std::sort(expected.begin(), expected.end());
        std::sort(told.begin(), told.end());
        QCOMPARE(told, expected);
    }

    // A database made when every change queued on the one row of
    // inventory_state (each statement rewriting its version) is upgraded
    // when its owner's program opens it for writing: its notices then name rows, its versions go on
    // from the old one, and changes of rows stand beside each other. Until
    // then a program works the older way, its version that row's.
    void olderLockDesignIsUpgraded()
    {
        QTemporaryDir dir;
        testing::TestDb db(dir.path(), "Older");
        db.item("T-1", "Toner", 5, 10).item("I-1", "Ink", 5, 10);
        testing::toOneLockRowLayout(db.path(), 4);
        execSql(db.path(), "UPDATE inventory_state SET version = 4000");

        // A clerk's role, which may not change the tables, works the older way.
        const QString clerk = QStringLiteral("older_clerk_%1").arg(QCoreApplication::applicationPid());
        execSql(db.path(), QStringLiteral("CREATE ROLE %1 LOGIN; GRANT USAGE ON SCHEMA public TO %1; "
                                          "GRANT SELECT, INSERT, UPDATE, DELETE ON Items, Itemsout, Misc TO %1; "
                                          "GRANT SELECT, INSERT ON Journal TO %1; "
                                          "GRANT USAGE ON ALL SEQUENCES IN SCHEMA public TO %1; "
                                          "GRANT SELECT, UPDATE ON inventory_state TO %1")
                                   .arg(clerk));
        const auto dropRole = qScopeGuard([&] {
            execSql(db.path(), QStringLiteral("DROP OWNED BY %1; DROP ROLE %1").arg(clerk));
        });
        {
            auto asClerk = PgConnection::open(db.path() + "&user=" + clerk);
            QCOMPARE(asClerk->dataVersion().others, qint64(4000));
            Transaction click(asClerk, Transaction::Scope::Rows);
            QVERIFY(!asClerk->locksRows()); // the one lock row is every change's
            const std::optional<Row> toner = asClerk->findFirst("Items", kItemName, "Toner");
            asClerk->update("Items", toner->key, {{kRemaining, 4}});
            click.commit();
            QCOMPARE(asClerk->dataVersion().others, qint64(4001));
        }

        // Opened as it is by its owner, it is still worked the older way;
        // the program's opening for writing upgrades it.
        auto owner = PgConnection::open(db.path());
        QCOMPARE(owner->dataVersion().others, qint64(4001));
        QVERIFY(Journal::upgrade(owner));
        QVERIFY(owner->dataVersion().others > 4001);
        // A wait for a lock would end the change below with an error.
        PgConnection::setLockWait(2000);
        const auto restore = qScopeGuard([] { PgConnection::setLockWait(20000); });
        auto other = PgConnection::open(otherClient(db.path()));
        other->takeTableChanges();
        const DataVersion before = other->dataVersion();
        // Two changes of rows on two items, side by side.
        Transaction toner(owner, Transaction::Scope::Rows);
        QVERIFY(owner->locksRows());
        const qint64 tonerKey = owner->findFirst("Items", kItemName, "Toner")->key;
        owner->update("Items", tonerKey, {{kRemaining, 3}});
        {
            Transaction ink(other, Transaction::Scope::Rows);
            const qint64 inkKey = other->findFirst("Items", kItemName, "Ink")->key;
            other->update("Items", inkKey, {{kRemaining, 3}});
            ink.commit();
        }
        toner.commit();
        QVERIFY(other->dataVersion() != before);
        QVector<TableChange> told;
        QElapsedTimer waited;
        waited.start();
        while (told.isEmpty() && waited.elapsed() < 5000) {
            QTest::qWait(20);
            told = other->takeTableChanges();
        }
        QCOMPARE(told.size(), 1);
        QCOMPARE(told.first().keys, QVector<qint64>{tonerKey});
        QVERIFY(!told.first().names);
        QCOMPARE(db.value("Items", 0, "remaining_quantity").toInt(), 3);
        QCOMPARE(db.value("Items", 1, "remaining_quantity").toInt(), 3);
    }

    void lostServer()
    {
        QTemporaryDir dir;
        testing::TestDb db(dir.path(), "Lost");
        db.item("T-1", "Toner", 5, 10);
        auto cn = PgConnection::open(otherClient(db.path(), "clerk"));
        const qint64 key = *cn->firstKey("Items");
        const QStringList before = snapshot(db.path());

        // Lost while idle: the next read connects again by itself.
        terminateBackends(db.path());
        QCOMPARE(cn->count("Items"), 1);

        // Lost in the middle of a change: one plain sentence, nothing written.
        {
            Transaction change(cn);
            cn->update("Items", key, {{kRemaining, 4}});
            terminateBackends(db.path());
            try {
                cn->insert("Itemsout", {{kItemName, QStringLiteral("Toner")}});
                QFAIL("a write on a lost connection went through");
            } catch (const RecordsError &e) {
                QCOMPARE(e.kind(), RecordsError::Kind::Unreachable);
                QCOMPARE(e.description(), QStringLiteral("The database server cannot be reached; nothing was "
                                                         "written. Try again when it is back."));
            }
        }
        QCOMPARE(snapshot(db.path()), before);

        // Lost before the commit went out: its outcome is not known to the
        // program, which says so and does not try it again.
        {
            Transaction change(cn);
            cn->update("Items", key, {{kRemaining, 4}});
            cn->read("Items", key); // the write has reached the server
            terminateBackends(db.path());
            try {
                change.commit();
                QFAIL("a commit on a lost connection was reported as done");
            } catch (const RecordsError &e) {
                QCOMPARE(e.kind(), RecordsError::Kind::OutcomeUnknown);
                QVERIFY2(e.message().contains("may or may not have been written"), qPrintable(e.message()));
            }
        }
        QCOMPARE(snapshot(db.path()), before);

        // The next change works on a new connection.
        cn->update("Items", key, {{kRemaining, 4}});
        QCOMPARE(testing::TestDb(dir.path(), "Unused").count("Items"), 0);
        QCOMPARE(PgConnection::open(db.path())->read("Items", key)->values.value(kRemaining).toInt(), 4);
    }

    void openRefusals()
    {
        QTemporaryDir dir;
        // No server at that address.
        try {
            PgConnection::open(QStringLiteral("postgresql:///records?host=%1").arg(dir.path()));
            QFAIL("opened a server that is not there");
        } catch (const RecordsError &e) {
            QCOMPARE(e.kind(), RecordsError::Kind::Unreachable);
        }
        // A server that answers, without such a database.
        try {
            PgConnection::open(testing::serverLocation("no_such_database"));
            QFAIL("opened a database that is not there");
        } catch (const RecordsError &e) {
            QCOMPARE(e.kind(), RecordsError::Kind::Other);
            QVERIFY2(e.reason().contains("no_such_database"), qPrintable(e.reason()));
        }
        // An empty database, and one that holds the tables already.
        const QString empty = testing::newServerDatabase();
        try {
            PgConnection::open(empty);
            QFAIL("opened a database without the records tables");
        } catch (const RecordsError &e) {
            QVERIFY2(e.reason().contains("inventory-admin create"), qPrintable(e.reason()));
        }
        QVERIFY(!createRecordsDatabase(empty, {QStringLiteral("admin"), QStringLiteral("pw"), {}, true}));
        const std::optional<QString> again = createRecordsDatabase(empty, {});
        QVERIFY(again);
        QVERIFY2(again->contains("already holds records tables"), qPrintable(*again));
        QCOMPARE(PgConnection::open(empty)->count("Items"), 6);
    }

    // The rights docs/server.md gives the clerk role are all a clerk's changes
    // need, and the owner's tables are made by inventory-admin create.
    void clerkRoleSuffices()
    {
        const QString owner = QStringLiteral("owner_%1").arg(QCoreApplication::applicationPid());
        const QString clerk = QStringLiteral("clerk_%1").arg(QCoreApplication::applicationPid());
        const QString database = QStringLiteral("stock_%1").arg(QCoreApplication::applicationPid());
        const QString admin = testing::serverLocation("postgres");
        execSql(admin, QStringLiteral("CREATE ROLE %1 LOGIN").arg(owner));
        execSql(admin, QStringLiteral("CREATE ROLE %1 LOGIN").arg(clerk));
        execSql(admin, QStringLiteral("CREATE DATABASE %1 OWNER %2").arg(database, owner));
        const QString asOwner = testing::serverLocation(database) + "&user=" + owner;
        QVERIFY(!createRecordsDatabase(asOwner, {QStringLiteral("admin"), QStringLiteral("pw"), {}, true}));
        for (const char *grant :
             {"GRANT CONNECT ON DATABASE %1 TO %2", "GRANT USAGE ON SCHEMA public TO %2",
              "GRANT SELECT, INSERT, UPDATE, DELETE ON \"Items\", \"Itemsout\", \"Misc\" TO %2",
              "GRANT USAGE ON ALL SEQUENCES IN SCHEMA public TO %2",
              "GRANT SELECT ON inventory_state TO %2", "GRANT EXECUTE ON FUNCTION inventory_lock(boolean) TO %2"})
            execSql(asOwner, QString::fromLatin1(grant).replace("%1", database).replace("%2", clerk));

        auto cn = PgConnection::open(testing::serverLocation(database) + "&user=" + clerk);
        const DataVersion before = cn->dataVersion();
        {
            Transaction click(cn);
            const std::optional<Row> toner = cn->findFirst("Items", kItemName, "Toner");
            QVERIFY(toner);
            cn->update("Items", toner->key, {{kRemaining, toner->values.value(kRemaining).toInt() - 1}});
            const qint64 tally = cn->insert("Itemsout", {{kItemName, QStringLiteral("Toner")}});
            cn->remove("Itemsout", tally);
            click.commit();
        }
        QVERIFY(cn->dataVersion() != before);
    }

    // inventory-admin on a server: create (refused the second time), company,
    // and connect, which points a program's folder at the server and never
    // keeps a password.
    void adminCommands()
    {
        const QString location = testing::newServerDatabase();
        QProcess create;
        create.start(INVENTORY_ADMIN,
                     {"create", location, "--user", "admin", "--password", "-", "--company", "Acme", "--demo"});
        create.write("s3cret\n");
        create.closeWriteChannel();
        QVERIFY(create.waitForFinished(30000));
        QCOMPARE(create.exitCode(), 0);
        auto cn = PgConnection::open(location);
        QCOMPARE(cn->count("Items"), 6);
        const Row account = *cn->read("Misc", *cn->firstKey("Misc"));
        QVERIFY(checkPassword(account.values.value(2).toString(), "s3cret"));
        QCOMPARE(account.values.value(3).toString(), QStringLiteral("Acme"));
        QCOMPARE(admin({"create", location}).first, 1);
        QVERIFY(admin({"create", location}).second.contains("already holds records tables"));
        QCOMPARE(admin({"company", location, "Beta"}).first, 0);
        QCOMPARE(cn->read("Misc", account.key)->values.value(3).toString(), QStringLiteral("Beta"));

        QTemporaryDir program;
        QVERIFY(
            !createRecordsDatabase(program.filePath("Records.mdb"), {QStringLiteral("admin"), QStringLiteral("pw")}));
        const auto pat = [&] {
            auto file = openLocation(program.filePath("Records.mdb"));
            return file->read("Misc", *file->firstKey("Misc"))->values.value(4);
        };
        const QString withPassword = location + "&password=secret";
        const auto refused = admin({"connect", program.path(), withPassword});
        QCOMPARE(refused.first, 1);
        QVERIFY2(refused.second.contains("never stored") && !refused.second.contains("secret"),
                 qPrintable(refused.second));
        QCOMPARE(admin({"connect", program.path(), testing::newServerDatabase()}).first, 1); // no tables there
        QVERIFY(pat().isNull());
        const auto done = admin({"connect", program.filePath("inventory"), location});
        QCOMPARE(done.first, 0);
        QCOMPARE(pat().toString(), location);

        // Pointed back at a file given relative to where the command ran: the
        // full path is kept, so a program started elsewhere finds the same file.
        QTemporaryDir elsewhere;
        QVERIFY(
            !createRecordsDatabase(elsewhere.filePath("Other.mdb"), {QStringLiteral("admin"), QStringLiteral("pw")}));
        QCOMPARE(admin({"connect", program.path(), "Other.mdb"}, elsewhere.path()).first, 0);
        QCOMPARE(pat().toString(), QFileInfo(elsewhere.filePath("Other.mdb")).absoluteFilePath());
    }

    void passwordsInAddresses_data()
    {
        QTest::addColumn<QString>("location");
        QTest::addColumn<bool>("hasPassword");
        QTest::addRow("none") << "postgresql://clerk@db.example/stock" << false;
        QTest::addRow("in the user part") << "postgresql://clerk:secret@db.example/stock" << true;
        QTest::addRow("as a parameter") << "postgres://db.example/stock?sslmode=require&password=secret" << true;
        QTest::addRow("a file") << "/srv/clerk:secret@/Records.mdb" << false;
    }

    void passwordsInAddresses()
    {
        QFETCH(QString, location);
        QFETCH(bool, hasPassword);
        QCOMPARE(locationHasPassword(location), hasPassword);
    }
};

QTEST_GUILESS_MAIN(TestPgEngine)
#include "test_pgengine.moc"
