// The rights of each kind of user on a server, as inventory-admin grant
// sets them, on a database owned by one role with the tables made by
// inventory-admin's routine as that owner: what a clerk, a viewer and an
// admin may and may not do in plain SQL; the whole of a clerk's work
// through the program's routines with a clerk's rights only; the log-in by
// server role, and a viewer's program that writes nothing; and check
// naming rights wider than any user needs.

#include "admin/maintenance.h"
#include "admin/provisioning.h"
#include "admin/rights.h"
#include "data/core/connection.h"
#include "data/schema/schema.h"
#include "data/stock/itemlookup.h"
#include "data/stock/journal.h"
#include "data/stock/locations.h"
#include "data/stock/session.h"
#include "items/itemrecords.h"
#include "items/stockchange.h"
#include "mainwindow/stockdesk.h"
#include "startup/credentials.h"
#include "support/testdb.h"

#include <QDateTime>
#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <libpq-fe.h>

using namespace inv;

namespace {

// Runs statements on a connection of its own; the server's SQLSTATE, or
// empty when they went through.
QString run(const QString &location, const QString &statements)
{
    // Each call opens and closes its own connection as the role named in the location, so rights
    // are never carried over from an earlier statement.
    PGconn *conn = PQconnectdb(location.toUtf8().constData());
    // When the connection fails, the error message is returned instead of a SQLSTATE, so a
    // comparison with empty or kDenied fails and shows it.
    if (PQstatus(conn) != CONNECTION_OK) {
        const QString error = QString::fromUtf8(PQerrorMessage(conn));
        PQfinish(conn);
        return error;
    }
    // Several statements may be sent at once; if one of them fails, the server stops there and
    // that failure's SQLSTATE is returned.
    PGresult *result = PQexec(conn, statements.toUtf8().constData());
    const ExecStatusType status = PQresultStatus(result);
    // Commands and queries both count as having gone through; any other status yields the error's
    // SQLSTATE.
    const QString state = (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK)
                              ? QString()
                              : QString::fromUtf8(PQresultErrorField(result, PG_DIAG_SQLSTATE));
    PQclear(result);
    PQfinish(conn);
    return state;
}

// The first value of a query as the owner sees it.
QString valueOf(const QString &location, const QString &sql)
{
    PGconn *conn = PQconnectdb(location.toUtf8().constData());
    QString value;
    // An empty string comes back when the query fails or returns no rows.
    if (PGresult *result = PQexec(conn, sql.toUtf8().constData())) {
        if (PQresultStatus(result) == PGRES_TUPLES_OK && PQntuples(result) > 0)
            value = QString::fromUtf8(PQgetvalue(result, 0, 0));
        PQclear(result);
    }
    PQfinish(conn);
    return value;
}

// The SQLSTATE that the rights tables below expect for every refusal.
const QString kDenied = QStringLiteral("42501");

// A database owned by stock_owner with demo stock and the account
// admin / pw, and one role of each kind (roles belong to the whole server:
// they are made once). Members of password_login give a password.
struct Store {
    QString location, owner;
    // Appends the user to the query part of the location, so the location must already contain a
    // '?'.
    QString as(const QString &role) const { return location + QStringLiteral("&user=") + role; }
};

Store makeStore()
{
    Store store;
    store.location = testing::newServerDatabase();
    const QString database = store.location.section(QLatin1Char('/'), 3).section(QLatin1Char('?'), 0, 0);
    const QString admin = testing::serverLocation(QStringLiteral("postgres"));
    const char *const roles[] = {"stock_owner", "clerk", "viewer", "keeper", "password_login", "anna"};
    // Roles belong to the whole server and survive from earlier stores and runs, so each is
    // created only when it does not exist yet.
    for (const char *role : roles)
        run(admin, QStringLiteral("DO $$ BEGIN IF NOT EXISTS (SELECT FROM pg_roles WHERE rolname = '%1') "
                                  "THEN CREATE ROLE %1 LOGIN; END IF; END $$")
                       .arg(QLatin1String(role)));
    // Gives anna a password each time a store is made, so a password changed by an earlier test is
    // set back.
    run(admin, QStringLiteral("GRANT password_login TO anna; ALTER ROLE anna PASSWORD 'anna pw'"));
    // The database is handed to stock_owner before the tables are made, and they are made over the
    // owner's connection, so stock_owner owns them.
    run(admin, QStringLiteral("ALTER DATABASE %1 OWNER TO stock_owner").arg(database));
    store.owner = store.as(QStringLiteral("stock_owner"));
    NewDatabase made;
    made.user = QStringLiteral("admin");
    made.password = QStringLiteral("pw");
    made.demo = true;
    // qFatal stops the whole test program, since no row can run without the store.
    if (auto error = createRecordsDatabase(store.owner, made))
        qFatal("cannot create the store: %s", qPrintable(*error));
    // Anna is granted the clerk kind like clerk, but logs in with a password as a member of
    // password_login.
    for (const auto &[role, kind] : {std::pair<const char *, RoleKind>{"clerk", RoleKind::Clerk},
                                     {"viewer", RoleKind::Viewer},
                                     {"keeper", RoleKind::Admin},
                                     {"anna", RoleKind::Clerk}}) {
        const AdminReport granted = grantRole(store.owner, QString::fromLatin1(role), kind);
        if (!granted.ok())
            qFatal("grant: %s", qPrintable(granted.problems.join('\n')));
    }
    return store;
}

} // namespace

class TestClerkRole : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        if (!testing::onServer())
            QSKIP("runs on the test server (INVENTORY_TEST_ENGINE=server)");
    }

    void cleanup()
    {
        // Ending the session first drops any account the test logged in, then the shared session
        // is released for the next test.
        if (testing::session())
            testing::session()->end(); // back to the address's own role
        testing::session().reset();
    }

    void eachKindMayDoWhatItNeedsAndNothingMore_data()
    {
        // What the server answers each kind: empty when it lets it through.
        QTest::addColumn<QString>("statement");
        QTest::addColumn<QString>("clerk");
        QTest::addColumn<QString>("viewer");
        QTest::addColumn<QString>("admin");
        // An empty expectation means the statement went through; kDenied means the server refused
        // it.
        const QString ok;
        const QString no = kDenied;
        QTest::addRow("read the password hash") << "SELECT pass FROM \"Misc\"" << no << no << ok;
        QTest::addRow("read the remembered location") << "SELECT pat FROM \"Misc\"" << no << no << ok;
        QTest::addRow("set the password hash") << "UPDATE \"Misc\" SET pass = 'x'" << no << no << ok;
        QTest::addRow("set the remembered location") << "UPDATE \"Misc\" SET pat = 'x'" << no << no << ok;
        QTest::addRow("read the account's name and company")
            << "SELECT \"ID\", \"User\", coname FROM \"Misc\"" << ok << ok << ok;
        QTest::addRow("move the version") << "UPDATE inventory_state SET version = 0" << no << no << no;
        QTest::addRow("empty the lock row") << "DELETE FROM inventory_state" << no << no << no;
        QTest::addRow("change the schema version") << "UPDATE inventory_schema SET version = 1" << no << no << no;
        // Taking the lock row FOR UPDATE is allowed to writers, but locking the table itself is
        // refused to all three kinds.
        QTest::addRow("take the writers' lock")
            << "BEGIN; SELECT version FROM inventory_state FOR UPDATE; COMMIT" << ok << no << ok;
        QTest::addRow("take the writers' lock whole")
            << "BEGIN; SELECT inventory_lock(true); COMMIT" << ok << no << ok;
        QTest::addRow("take the writers' lock shared")
            << "BEGIN; SELECT inventory_lock(false); COMMIT" << ok << no << ok;
        QTest::addRow("lock the lock table itself")
            << "BEGIN; LOCK TABLE inventory_state IN EXCLUSIVE MODE; COMMIT" << no << no << no;
        QTest::addRow("read the version") << "SELECT inventory_version()" << ok << ok << ok;
        QTest::addRow("move the version sequence") << "SELECT nextval('inventory_version')" << no << no << no;
        QTest::addRow("set the version back") << "SELECT setval('inventory_version', 1)" << no << no << no;
        QTest::addRow("read the version sequence") << "SELECT last_value FROM inventory_version" << no << no << no;
        QTest::addRow("renumber the keys")
            << "SELECT setval(pg_get_serial_sequence('\"Items\"', 'ID'), 1)" << no << no << no;
        QTest::addRow("rewrite the history") << "UPDATE \"Journal\" SET quantity_change = 0" << no << no << no;
        QTest::addRow("delete the history") << "DELETE FROM \"Journal\"" << no << no << no;
        QTest::addRow("empty the tally at once") << "TRUNCATE \"Itemsout\"" << no << no << no;
        // Statements that go through change the shared store, so later rows see the items and
        // history rows they added.
        QTest::addRow("add an item") << "INSERT INTO \"Items\" (item_no) VALUES ('V-1')" << ok << no << ok;
        QTest::addRow("change the tally") << "UPDATE \"Itemsout\" SET quantity = 1" << ok << no << ok;
        QTest::addRow("delete an item") << "DELETE FROM \"Items\" WHERE item_no = 'V-1'" << ok << no << ok;
        QTest::addRow("add to the history")
            << "INSERT INTO \"Journal\" (kind, item_no, quantity_change) VALUES ('stock add', 'T-200', 0)" << ok << no
            << ok;
        QTest::addRow("change a table") << "ALTER TABLE \"Items\" ADD COLUMN x integer" << no << no << no;
        QTest::addRow("drop a table") << "DROP TABLE \"Itemsout\"" << no << no << no;
    }

    void eachKindMayDoWhatItNeedsAndNothingMore()
    {
        QFETCH(QString, statement);
        // Static, so one store serves every row of the table; a store made per row would cost one
        // database per statement.
        static const Store store = makeStore();
        QFETCH(QString, clerk);
        QFETCH(QString, viewer);
        QFETCH(QString, admin);
        // Each statement is sent as each of the three kinds on separate connections, so one kind's
        // success cannot affect another kind's answer.
        QCOMPARE(run(store.as("clerk"), statement), clerk);
        QCOMPARE(run(store.as("viewer"), statement), viewer);
        QCOMPARE(run(store.as("keeper"), statement), admin);
    }

    void theServerSaysWhoWroteAHistoryRowAndWhen()
    {
        const Store store = makeStore();
        // In another's name and at another time, as a clerk could send it.
        QCOMPARE(run(store.as("clerk"), "INSERT INTO \"Journal\" (entered_at, user_name, kind, item_no, "
                                        "quantity_change) VALUES ('2020-01-01 00:00:00', 'admin', 'stock add', "
                                        "'T-200', 5)"),
                 QString());
        const QString last = "SELECT %1 FROM \"Journal\" ORDER BY \"ID\" DESC LIMIT 1";
        // The row is read as the owner, who may read every column; the writer's name comes out as
        // the clerk's role.
        QCOMPARE(valueOf(store.owner, last.arg("user_name")), QStringLiteral("clerk"));
        const QString when = valueOf(store.owner, last.arg("entered_at"));
        const QString now = valueOf(store.owner, "SELECT to_char(now() AT TIME ZONE current_setting('log_timezone'), "
                                                 "'YYYY-MM-DD HH24:MI:SS')");
        const QDateTime written = QDateTime::fromString(when, "yyyy-MM-dd HH:mm:ss");
        // The written time must be within a minute of the server's now in its log time zone, not
        // the 2020 value sent.
        QVERIFY2(written.isValid() && written.secsTo(QDateTime::fromString(now, "yyyy-MM-dd HH:mm:ss")) < 60,
                 qPrintable(when + " / " + now));
        // A session time zone of the clerk's own moves nothing.
        QCOMPARE(run(store.as("clerk"), "SET TimeZone = 'Pacific/Kiritimati'; INSERT INTO \"Journal\" (kind, "
                                        "item_no, quantity_change) VALUES ('stock add', 'T-200', 0)"),
                 QString());
        const QDateTime shifted =
            QDateTime::fromString(valueOf(store.owner, last.arg("entered_at")), "yyyy-MM-dd HH:mm:ss");
        QVERIFY(qAbs(written.secsTo(shifted)) < 60);
    }

    void aClerkDoesTheProgramsWorkWithAClerksRights()
    {
        const Store store = makeStore();
        const QString clerk = store.as("clerk");
        // The whole run goes through the clerk's location, so every routine below works with the
        // clerk's rights alone.
        testing::openRun(clerk);

        // The desk.
        const auto click = StockDesk::removeOne(*testing::session(), QStringLiteral("Toner"));
        QVERIFY2(click.changed && click.message.isEmpty(), qPrintable(click.message));
        // The undo uses the key of the tally row that the removal just made.
        const auto undo = StockDesk::undoRemoval(*testing::session(), QStringLiteral("Toner"), click.tally->key);
        QVERIFY2(undo.changed && undo.message.isEmpty(), qPrintable(undo.message));
        QVERIFY(StockDesk::removeOne(*testing::session(), QStringLiteral("Folder")).changed);
        QVERIFY(StockDesk::clearTally(*testing::session()).changed);

        // The item windows and the update window.
        using ItemRecords::Result;
        // The fields are item number, name, two quantities and a note; editing keeps the number
        // and changes the name.
        QCOMPARE(ItemRecords::addItem(*testing::session(), {"Z-1", "Zip ties", "10", "8", "bag of 100"}).result, Result::Written);
        QCOMPARE(ItemRecords::editItem(*testing::session(), {"Z-1", "Cable ties", "10", "8", "bag of 100"}).result, Result::Written);
        const auto more = StockChange::changeQuantity(*testing::session(), StockChange::Direction::Add, "Z-1", "Cable ties", "5");
        QVERIFY2(more.changed, qPrintable(more.message));
        const ItemNoFind find = findByItemNo(*testing::session(), ItemTable::Items, QStringLiteral("Z-1"));
        QCOMPARE(find.match, ItemNoMatch::Found);
        // The item just found is deleted through the row shown for it.
        QVERIFY(deleteShownRow(*testing::session(), shownRow(ItemTable::Items, *find.cursor)));

        // The account row reads without its hash and remembered location.
        const auto misc = testing::session()->miscRow();
        QVERIFY(misc);
        QCOMPARE(misc->text(QStringLiteral("User")), QStringLiteral("admin"));
        // The password column comes back null because the clerk may not read it, while the user
        // name reads as usual.
        QVERIFY(misc->Fields(QStringLiteral("pass")).isNull());
        QVERIFY(testing::session()->records()->accountsAreLogIns());

        // Every change entered the history under the clerk's role, and it
        // balances.
        auto owner = testing::openLocation(store.owner);
        // The history is read back as the owner, whose rights cover every column.
        QVERIFY(Journal::unbalanced(*owner).isEmpty());
        QVERIFY(owner->count(Journal::kTable) > 6);
        // The opening rows come with the demo stock; every other row was written by the program as
        // the clerk.
        QCOMPARE(valueOf(store.owner, "SELECT string_agg(DISTINCT user_name, ',') FROM \"Journal\" "
                                      "WHERE kind <> 'opening'"),
                 QStringLiteral("clerk"));
        const AdminReport check = checkDatabase(store.owner);
        QVERIFY2(check.ok(), qPrintable(check.problems.join('\n')));

        // The owner's restore sees the clerk's program connected and refuses.
        QTemporaryDir dir;
        const QString backup = dir.filePath(QStringLiteral("Backup.mdb"));
        // The backup is taken as the owner while the clerk's session is still open.
        QVERIFY(backupDatabase(store.owner, backup).ok());
        const qint64 itemsBefore = owner->count(QStringLiteral("Items"));
        const AdminReport restore = restoreDatabase(backup, store.owner);
        // The restore must refuse because the clerk's connection is open, and the Items count
        // shows that nothing was replaced.
        QVERIFY2(!restore.ok() && restore.problems.join(' ').contains(QStringLiteral("in use by 1 other connection")),
                 qPrintable(restore.problems.join('\n')));
        QCOMPARE(owner->count(QStringLiteral("Items")), itemsBefore);
    }

    void theLogInIsTheServerRoleAndTheViewerWritesNothing()
    {
        // The computer's address names the viewer role; a clerk logs in
        // with a server role and password of their own.
        const Store store = makeStore();
        // The first log-in of a run: the account row is the computer's own
        // file's, the work goes to the server it names, whose roles are the
        // accounts there.
        {
            QTemporaryDir dir;
            // A local file holds the account row admin / pw; the session then settles on the
            // server as the viewer.
            testing::TestDb file(dir.path(), QStringLiteral("Local.mdb"));
            file.misc("admin", "pw");
            testing::openRun(file.path());
            const auto misc = testing::session()->miscRow();
            testing::session()->settle(store.as("viewer"));
            testing::session()->check();
            // Against the server, the file's own account is refused, and a server role with its
            // password is accepted.
            QVERIFY(!startup::checkAccount(*testing::session(), misc.get(), QStringLiteral("admin"), QStringLiteral("pw")));
            QVERIFY(startup::checkAccount(*testing::session(), misc.get(), QStringLiteral("anna"), QStringLiteral("anna pw")));
            testing::session()->end();
            testing::session().reset();
        }
        // A run opened straight on the viewer's location.
        testing::openRun(store.as("viewer"));
        const auto misc = testing::session()->miscRow();
        // A snapshot of the three tables, taken as the owner, shows that a refused write leaves no
        // trace.
        const auto before = testing::snapshot(store.owner, {"Items", "Itemsout", "Journal"});
        // The server refuses (the window says so, as for any failed write).
        QVERIFY_THROWS_EXCEPTION(RecordsError, StockDesk::removeOne(*testing::session(), QStringLiteral("Toner")));
        QCOMPARE(testing::snapshot(store.owner, {"Items", "Itemsout", "Journal"}), before);

        // Another's password, a role that is not there, the account row's
        // own name and password: refused.
        QVERIFY(!startup::checkAccount(*testing::session(), misc.get(), QStringLiteral("anna"), QStringLiteral("wrong")));
        QVERIFY(!startup::checkAccount(*testing::session(), misc.get(), QStringLiteral("nobody"), QStringLiteral("anna pw")));
        QVERIFY(!startup::checkAccount(*testing::session(), misc.get(), QStringLiteral("admin"), QStringLiteral("pw")));
        // A role the server lets in without a password proves nothing.
        QVERIFY_THROWS_EXCEPTION(RecordsError, startup::checkAccount(*testing::session(), misc.get(), QStringLiteral("clerk"), QStringLiteral("x")));

        QVERIFY(startup::checkAccount(*testing::session(), misc.get(), QStringLiteral("anna"), QStringLiteral("anna pw")));
        // After the check, the session works as anna, so the removal goes through with a clerk's
        // rights and the history names anna.
        testing::session()->setAccount(QStringLiteral("anna"));
        const auto click = StockDesk::removeOne(*testing::session(), QStringLiteral("Toner"));
        QVERIFY2(click.changed, qPrintable(click.message));
        QCOMPARE(valueOf(store.owner, "SELECT user_name FROM \"Journal\" ORDER BY \"ID\" DESC LIMIT 1"),
                 QStringLiteral("anna"));

        // The credential change is the role's own password; its name stays.
        QVERIFY_THROWS_EXCEPTION(RecordsError, startup::writeAccount(*testing::session(), *misc, QStringLiteral("hanna"), QStringLiteral("new")));
        startup::writeAccount(*testing::session(), *misc, QStringLiteral("anna"), QStringLiteral("anna new"));
        QVERIFY(!startup::checkAccount(*testing::session(), misc.get(), QStringLiteral("anna"), QStringLiteral("anna pw")));
        QVERIFY(startup::checkAccount(*testing::session(), misc.get(), QStringLiteral("anna"), QStringLiteral("anna new")));
        // The password is set back for what follows; makeStore also resets it for later stores.
        startup::writeAccount(*testing::session(), *misc, QStringLiteral("anna"), QStringLiteral("anna pw"));

        // After the log-out the program is the viewer again.
        testing::session()->end();
        const auto after = testing::snapshot(store.owner, {"Items", "Itemsout", "Journal"});
        QVERIFY_THROWS_EXCEPTION(RecordsError, StockDesk::removeOne(*testing::session(), QStringLiteral("Toner")));
        QCOMPARE(testing::snapshot(store.owner, {"Items", "Itemsout", "Journal"}), after);
    }

    void grantIsTheOwnersAndNamesWhatItCannotDo()
    {
        const Store store = makeStore();
        const auto problem = [](const AdminReport &report) { return report.problems.join('\n'); };
        // A clerk's GRANT would only warn and change nothing: refused.
        const AdminReport byClerk = grantRole(store.as("clerk"), QStringLiteral("viewer"), RoleKind::Admin);
        QVERIFY2(problem(byClerk).contains("only the owner of its tables sets the rights"),
                 qPrintable(problem(byClerk)));
        QCOMPARE(run(store.as("viewer"), "SELECT pass FROM \"Misc\""), kDenied);
        const AdminReport missing = grantRole(store.owner, QStringLiteral("nobody"), RoleKind::Clerk);
        QVERIFY2(problem(missing).contains("there is no role nobody"), qPrintable(problem(missing)));
        // The owner cannot be given a kind, since it owns the tables.
        const AdminReport owner = grantRole(store.owner, QStringLiteral("stock_owner"), RoleKind::Viewer);
        QVERIFY2(problem(owner).contains("owns its tables"), qPrintable(problem(owner)));
        // A clerk's backup would lack the account's hash: refused, no file.
        QTemporaryDir dir;
        // The clerk may not read the hash and remembered location, so the backup is refused before
        // any file is written.
        const AdminReport backup = backupDatabase(store.as("clerk"), dir.filePath("clerk.bak"));
        QVERIFY2(problem(backup).contains("this role may not read Misc.pass, Misc.pat"), qPrintable(problem(backup)));
        QVERIFY(QDir(dir.path()).isEmpty());
        // A kind given again takes back what the former one gave.
        QVERIFY(grantRole(store.owner, QStringLiteral("keeper"), RoleKind::Viewer).ok());
        QCOMPARE(run(store.as("keeper"), "SELECT pass FROM \"Misc\""), kDenied);
        QCOMPARE(run(store.as("keeper"), "DELETE FROM \"Itemsout\""), kDenied);
        QVERIFY(grantRole(store.owner, QStringLiteral("keeper"), RoleKind::Admin).ok());
        QCOMPARE(run(store.as("keeper"), "SELECT pass FROM \"Misc\""), QString());
    }

    void checkNamesRightsWiderThanAnyUserNeeds_data()
    {
        QTest::addColumn<QString>("grants");
        QTest::addColumn<QString>("named");
        QTest::addRow("the lock row's version") << "GRANT SELECT, UPDATE ON inventory_state TO clerk"
                                                << "the role clerk holds rights that no user of "
                                                   "the program needs (UPDATE on inventory_state)";
        QTest::addRow("the history rewritten") << "GRANT UPDATE, DELETE ON \"Journal\" TO viewer"
                                               << "(UPDATE on Journal, DELETE on Journal)";
        QTest::addRow("every role") << "GRANT INSERT ON \"Items\" TO PUBLIC"
                                    << "every role (PUBLIC) holds rights";
        QTest::addRow("the numbering") << "GRANT UPDATE ON ALL SEQUENCES IN SCHEMA public TO clerk"
                                       << "UPDATE on the numbering of Items";
        QTest::addRow("the version sequence") << "GRANT UPDATE ON SEQUENCE inventory_version TO viewer"
                                              << "the role viewer holds rights that no user of the program needs "
                                                 "(UPDATE on inventory_version)";
        QTest::addRow("the lock for every role") << "GRANT EXECUTE ON FUNCTION inventory_lock(boolean) TO PUBLIC"
                                                 << "every role (PUBLIC) holds rights that no user of the program "
                                                    "needs (EXECUTE on inventory_lock(boolean))";
        QTest::addRow("the owner's membership") << "GRANT stock_owner TO keeper"
                                                << "membership of stock_owner, the owner of the tables";
    }

    void checkNamesRightsWiderThanAnyUserNeeds()
    {
        QFETCH(QString, grants);
        QFETCH(QString, named);
        // A fresh store per row, so each row starts from rights that the check accepts.
        const Store store = makeStore();
        QVERIFY2(checkDatabase(store.owner).ok(), qPrintable(checkDatabase(store.owner).problems.join('\n')));
        const QString admin = testing::serverLocation(QStringLiteral("postgres"));
        // The extra right is granted over the location's own role, outside the program's routines.
        QCOMPARE(run(store.location, grants), QString());
        const AdminReport check = checkDatabase(store.owner);
        QVERIFY(!check.ok());
        QVERIFY2(check.problems.join('\n').contains(named), qPrintable(check.problems.join('\n')));
        // Role membership belongs to the whole server, so it is revoked here; rights on tables go
        // with this row's own database.
        run(admin, "REVOKE stock_owner FROM keeper");
    }
};

QTEST_GUILESS_MAIN(TestClerkRole)
#include "test_clerkrole.moc"
