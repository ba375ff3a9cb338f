// The records database: cursors, the connection lifecycle, and the files
// that are not records databases.

#include "admin/provisioning.h"
#include "data/engines/file/keyedfile.h"
#include "data/engines/file/sqlcipherconnection.h"
#include "data/schema/schema.h"
#include "data/stock/locations.h"
#include "support/testdb.h"

#include <QCryptographicHash>
#include <QFile>
#include <QScopeGuard>
#include <QTest>

#include <algorithm>
#include <memory>
#include <sqlite3.h>

using namespace inv;
using testing::TestDb;

// Each case gets its own temporary folder and a session on Records.mdb inside it, and cleanup
// drops the session.
class TestRecords : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(dir().isValid());
        // session() returns a reference, so this assignment replaces the session that other code
        // reads through it.
        testing::session() = std::make_shared<inv::Session>(dir().filePath("Records.mdb"));
    }
    void cleanup() { testing::session().reset(); }

    void cursorWalksTheTableInStoredOrder()
    {
        TestDb db(dir().path());
        // The rows are stored in the order 3, 1, 2, so stored order differs from item-number
        // order.
        db.item("3", "Toner", 5, 10).item("1", "Bond paper", 2, 8).item("2", "Toner", 7, 10);
        auto cn = SqlCipherConnection::open(db.path());
        Recordset rs(cn, "Items");
        QCOMPARE(rs.RecordCount(), 3);
        QCOMPARE(rs.text("item_no"), QString("3")); // the first row is current when opened
        rs.MoveNext();
        QCOMPARE(rs.text("item_no"), QString("1"));
        rs.MoveLast();
        QCOMPARE(rs.text("item_no"), QString("2"));
        // Rows before and after the current one, read without moving it.
        QCOMPARE(rs.GetRowTexts(1, {"item_no"}, -2).value(0).texts, QStringList{"3"});
        QCOMPARE(rs.GetRowTexts(2, {"item_no"}, -1).value(1).texts, QStringList{"2"});
        QCOMPARE(rs.text("item_no"), QString("2"));
        // Moving past the last row leaves no current row, and reading a field then throws.
        rs.MoveNext();
        QVERIFY(!rs.hasCurrent());
        QVERIFY_THROWS_EXCEPTION(RecordsError, rs.Fields("item_no"));

        // The lookup finds the first match in stored order, exactly.
        QVERIFY(rs.FindFirst("item_name", "Toner"));
        QCOMPARE(rs.text("item_no"), QString("3"));
        // The match is case sensitive and does not ignore a trailing space, and a failed find
        // leaves no current row.
        QVERIFY(!rs.FindFirst("item_name", "toner"));
        QVERIFY(!rs.FindFirst("item_name", "Toner "));
        QVERIFY(!rs.hasCurrent());
        // An unknown field name throws.
        QVERIFY_THROWS_EXCEPTION(RecordsError, rs.Fields("no_such_field"));
    }

    void emptyTableHasNoCurrentRow()
    {
        TestDb db(dir().path());
        Recordset rs(SqlCipherConnection::open(db.path()), "Itemsout");
        QCOMPARE(rs.RecordCount(), 0);
        QVERIFY(!rs.hasCurrent());
        // Moving on an empty table does not throw; it just leaves no current row.
        rs.MoveFirst();
        rs.MoveNext();
        QVERIFY(!rs.hasCurrent());
        QVERIFY(!rs.FindFirst("item_name", ""));
    }

    void writesAddUpdateDelete()
    {
        TestDb db(dir().path());
        db.tally("1", "Toner", 3);
        Recordset rs(SqlCipherConnection::open(db.path()), "Itemsout");
        QCOMPARE(rs.RecordCount(), 1);

        // AddNew starts a pending row. db.count reads the file through its own access, so it sees
        // only what Update has written.
        rs.AddNew();
        rs.setField("item_no", "2");
        rs.setField("item_name", "Stapler");
        rs.setField("quantity", 1);
        QCOMPARE(db.count("Itemsout"), 1); // pending until Update
        rs.Update();
        QCOMPARE(rs.RecordCount(), 2);
        QCOMPARE(db.count("Itemsout"), 2);
        // After Update the new row is current, which is why its name can be read back.
        QCOMPARE(rs.text("item_name"), QString("Stapler"));
        QVERIFY(rs.Fields("Description").isNull()); // unset fields stay empty
        QVERIFY(rs.Fields("date_removed").isNull());

        // A whole decimal written into a whole-number field is stored whole;
        // a number written into a text field is stored as its text.
        rs.MoveFirst();
        rs.setField("quantity", 4.0);
        rs.setField("item_no", 17);
        rs.Update();
        QCOMPARE(db.value("Itemsout", 0, "quantity").typeId(), QMetaType::LongLong);
        QCOMPARE(db.value("Itemsout", 0, "quantity").toInt(), 4);
        QCOMPARE(db.value("Itemsout", 0, "item_no").toString(), QString("17"));

        // MoveLast reaches the Stapler row added above. Deleting it leaves one row in the cursor
        // and in the file.
        rs.MoveLast();
        rs.Delete();
        QCOMPARE(rs.RecordCount(), 1);
        QCOMPARE(db.count("Itemsout"), 1);
        // After Close, even MoveFirst throws.
        rs.Close();
        QVERIFY_THROWS_EXCEPTION(RecordsError, rs.MoveFirst());
    }

    void datesRoundTrip()
    {
        TestDb db(dir().path());
        db.item("1", "Toner", 5, 10);
        Recordset rs(SqlCipherConnection::open(db.path()), "Items");
        // kOldDate is the date that TestDb::item writes for each item.
        QCOMPARE(rs.Fields("date_updated").toDate(), testing::kOldDate);
        // A null QVariant clears tempdate, and it reads back as null after Update.
        rs.setField("tempdate", QVariant());
        rs.setField("date_updated", QDate(2026, 12, 10));
        rs.Update();
        QCOMPARE(rs.Fields("date_updated").toDate(), QDate(2026, 12, 10));
        QVERIFY(rs.Fields("tempdate").isNull());
    }

    void transactionRollsBackEveryWrite()
    {
        TestDb db(dir().path());
        db.item("1", "Toner", 5, 10).tally("1", "Toner", 1);
        auto cn = SqlCipherConnection::open(db.path());
        // Both cursors share cn, so both updates fall inside the one transaction below.
        Recordset items(cn, "Items"), tally(cn, "Itemsout");
        {
            Transaction t(cn);
            items.setField("remaining_quantity", 4);
            items.Update();
            tally.setField("quantity", 2);
            tally.Update();
            // no commit: leaving the scope undoes both
        }
        // Both values are the ones from before the transaction, so neither update stayed.
        QCOMPARE(db.value("Items", 0, "remaining_quantity").toInt(), 5);
        QCOMPARE(db.value("Itemsout", 0, "quantity").toInt(), 1);
    }

    // One column with its keys: every row once, a row without a value as
    // null, the keys those of the walk in stored order.
    void oneColumnWithItsKeys()
    {
        TestDb db(dir().path());
        db.item("3", "Toner", 5, 10).item("1", "Bond paper", 2, 8);
        // This row sets only item_no. It is stored third, so its item_name at index 2 must come
        // back null.
        db.row("Items", {{"item_no", "9"}});
        db.item("2", "Toner", 7, 10);
        auto cn = SqlCipherConnection::open(db.path());
        Recordset rs(cn, "Items");
        QList<std::pair<qint64, QVariant>> read;
        rs.forEachValue("item_name", [&](qint64 key, const QVariant &value) { read.append({key, value}); });
        // forEachValue is not assumed to run in any order. After sorting by key, equality with the
        // walk also shows that the walk visits keys in ascending order.
        std::sort(read.begin(), read.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
        QList<std::pair<qint64, QVariant>> walked;
        rs.forEach([&](const Row &row) { walked.append({row.key, row.values.value(rs.fieldIndex("item_name"))}); });
        QCOMPARE(read, walked);
        QVERIFY(walked[2].second.isNull());
        // An unknown field name throws.
        QVERIFY_THROWS_EXCEPTION(RecordsError, rs.forEachValue("no_such_field", [](qint64, const QVariant &) {}));
    }

    // Reads grouped see one state of the file: another program cannot
    // write under them until the group ends. No write starts inside a group,
    // and inside a group of writes a group of reads changes nothing.
    void groupedReads()
    {
        TestDb db(dir().path());
        db.item("1", "Toner", 5, 10);
        auto cn = SqlCipherConnection::open(db.path());
        Recordset items(cn, "Items");

        // A second read-write handle on the same file. With no busy wait, a write that finds the
        // file locked returns SQLITE_BUSY at once.
        auto writing = std::make_unique<KeyedFile>(db.path(), KeyedFile::Mode::ReadWrite);
        writing->noBusyWait();
        sqlite3 *writer = writing->db();
        // Writes through the other handle with a raw UPDATE and returns SQLite's result code.
        const auto write = [writer](int remaining) {
            const QByteArray sql = QByteArray("UPDATE Items SET remaining_quantity = ") + QByteArray::number(remaining);
            return sqlite3_exec(writer, sql.constData(), nullptr, nullptr, nullptr);
        };
        {
            ReadGroup outer(cn);
            {
                // The inner group ends first, but the outer one still holds the file.
                ReadGroup inner(cn);
                QCOMPARE(items.text("remaining_quantity"), QString("5"));
            }
            QCOMPARE(write(1), SQLITE_BUSY); // the group still holds the file
            // Inside a read group, Update, opening a Transaction and Delete all throw.
            // CancelUpdate drops the pending value.
            items.setField("remaining_quantity", 4);
            QVERIFY_THROWS_EXCEPTION(RecordsError, items.Update());
            items.CancelUpdate();
            QVERIFY_THROWS_EXCEPTION(RecordsError, Transaction{cn});
            QVERIFY_THROWS_EXCEPTION(RecordsError, items.Delete());
        }
        // Once the outer group ends, the other handle's write succeeds.
        QCOMPARE(write(6), SQLITE_OK);
        // The other handle is closed before the file is read back.
        writing.reset();
        QCOMPARE(db.value("Items", 0, "remaining_quantity").toInt(), 6);
        QCOMPARE(db.count("Items"), 1);

        // A read group opened inside a transaction does not block the update, and the commit
        // stores 3.
        Transaction t(cn);
        {
            ReadGroup reads(cn);
            items.MoveFirst();
            items.setField("remaining_quantity", 3);
            items.Update();
        }
        t.commit();
        QCOMPARE(db.value("Items", 0, "remaining_quantity").toInt(), 3);
    }

    // A commit refused because another program keeps the file busy writes
    // nothing and leaves the connection ready for the next change.
    void failedCommitLeavesTheConnectionUsable()
    {
        TestDb db(dir().path());
        db.item("1", "Toner", 5, 10).item("2", "Stapler", 3, 3);
        auto cn = SqlCipherConnection::open(db.path());
        Recordset items(cn, "Items");

        // The read-only handle steps a SELECT once and is not finalized. It keeps its lock, so the
        // commit on cn below cannot complete.
        auto reader = std::make_unique<KeyedFile>(db.path(), KeyedFile::Mode::ReadOnly);
        reader->noBusyWait();
        sqlite3_stmt *reading = nullptr;
        QCOMPARE(sqlite3_prepare_v2(reader->db(), "SELECT * FROM Items", -1, &reading, nullptr), SQLITE_OK);
        QCOMPARE(sqlite3_step(reading), SQLITE_ROW); // holds its read lock until finished

        {
            Transaction t(cn);
            items.setField("remaining_quantity", 4);
            items.Update();
            // The commit throws inside the scope, and the transaction's destructor then runs.
            QVERIFY_THROWS_EXCEPTION(RecordsError, t.commit());
        }
        sqlite3_finalize(reading);
        reader.reset();
        // The refused update was not stored; the value is still 5.
        QCOMPARE(db.value("Items", 0, "remaining_quantity").toInt(), 5);

        // After the reader finishes, a new transaction on the same connection commits normally.
        Transaction again(cn);
        items.setField("remaining_quantity", 2);
        items.Update();
        again.commit();
        QCOMPARE(db.value("Items", 0, "remaining_quantity").toInt(), 2);
    }

    // The default database: beside the program in a build tree; in the
    // data folder of the installed tree when the program runs from its
    // installed folder (the programs' folder is root's alone), wherever that
    // tree was laid.
    void defaultDatabaseFolder_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QString>("database");
        QTest::addRow("build tree") << "build/app"
                                    << "build/app/Records.mdb";
        // A program under opt/inventory gets its database under var/lib/inventory of the same
        // tree.
        QTest::addRow("installed") << "tree/opt/inventory"
                                   << "tree/var/lib/inventory/Records.mdb";
        // The same folder name under usr is not the installed folder, so its database sits beside
        // it.
        QTest::addRow("a folder named so, elsewhere") << "tree/usr/inventory"
                                                      << "tree/usr/inventory/Records.mdb";
    }

    void defaultDatabaseFolder()
    {
        QFETCH(QString, program);
        QFETCH(QString, database);
        QVERIFY(QDir(dir().path()).mkpath(program));
        inv::setProgramFolder(dir().filePath(program));
        // The guard clears the program folder even when a check fails.
        const auto restore = qScopeGuard([] { inv::setProgramFolder({}); });
        // cleanPath removes any "." or ".." steps, so an equal path built another way still
        // compares equal.
        QCOMPARE(QDir::cleanPath(inv::defaultDatabasePath()), dir().filePath(database));
    }

    // The records connection stays on the default file until the run's
    // database is opened; the check follows the run's database at once.
    void connectionLifecycleWithTwoFiles()
    {
        TestDb def(dir().path(), "Records.mdb");
        TestDb chosen(dir().path(), "Chosen.db");
        // Both files store chosen.path() as pat, and each has its own user and item, so every read
        // shows which file it came from.
        def.misc("admin", "pw", "Default Co", chosen.path()).item("1", "Default item", 1, 1);
        chosen.misc("clerk", "pw2", "Chosen Co", chosen.path()).item("1", "Chosen item", 1, 1);

        inv::setProgramFolder(dir().path());
        auto run = std::make_shared<inv::Session>(inv::defaultDatabasePath());
        QCOMPARE(run->location(), def.path());
        run->openStart();
        // settle takes the pat read from the default file, which moves the location to the chosen
        // file.
        run->settle(run->miscRow()->text("pat"));
        QCOMPARE(run->location(), chosen.path());

        // check, Misc and cursors still read the default file until openRun.
        run->check();
        QCOMPARE(run->miscRow()->text("User"), QString("admin"));
        QCOMPARE(run->open("Items")->text("item_name"), QString("Default item"));
        QVERIFY(!run->onRunDatabase());

        // A cursor keeps its connection when the records connection moves on.
        auto oldItems = run->open("Items");
        run->openRun();
        QVERIFY(run->onRunDatabase());
        QCOMPARE(run->miscRow()->text("User"), QString("clerk"));
        QCOMPARE(run->open("Items")->text("item_name"), QString("Chosen item"));
        // The old cursor still reads the default file's item.
        QCOMPARE(oldItems->text("item_name"), QString("Default item"));

        // Once there, the connection stays: opening the run again keeps it.
        const auto records = run->records();
        run->openRun();
        // A second openRun returns the very same connection object.
        QCOMPARE(run->records(), records);
    }

    // Opening a connection again on a file that is already open costs no new
    // key derivation.
    void reopeningSharesTheOpenFile()
    {
        TestDb db(dir().path());
        testing::openRun(db.path());
        // Counts the handles opened so far; repeated checks and opens below must add none.
        const int opened = SqlCipherConnection::handlesOpened();
        for (int i = 0; i < 20; ++i) {
            testing::session()->check();
            testing::session()->open("Items");
            testing::session()->open("Itemsout");
        }
        QCOMPARE(SqlCipherConnection::handlesOpened(), opened);

        // A file replaced under the same name is opened afresh.
        testing::session().reset();
        // The session is dropped first, so nothing still holds the file when it is removed.
        QVERIFY(QFile::remove(db.path()));
        TestDb again(dir().path());
        again.item("9", "New", 1, 1);
        testing::openRun(again.path());
        // Reading "9" shows that the new file was opened, not a handle kept from the old one.
        QCOMPARE(testing::session()->open("Items")->text("item_no"), QString("9"));
    }

    void fileIsEncrypted()
    {
        TestDb db(dir().path());
        db.item("1", "Toner", 5, 10);
        QFile file(db.path());
        QVERIFY(file.open(QIODevice::ReadOnly));
        // A plain SQLite file starts with this 16-byte header. An encrypted one must not, and the
        // item name must not appear anywhere in the file in clear text.
        const QByteArray head = file.read(16);
        QVERIFY(head != QByteArray("SQLite format 3\0", 16));
        QVERIFY(!file.readAll().contains("Toner"));
    }

    void badFiles_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("reason");
        // Each kind of bad file is paired with a phrase that the problem report must contain.
        QTest::addRow("missing") << "missing"
                                 << "does not exist";
        QTest::addRow("empty") << "empty"
                               << "empty";
        QTest::addRow("text") << "text"
                              << "not a records database";
        QTest::addRow("plain sqlite") << "plain"
                                      << "not a records database";
        QTest::addRow("other key") << "otherkey"
                                   << "not a records database";
        QTest::addRow("no Misc table") << "notable"
                                       << "the table Misc is missing";
        QTest::addRow("no pat field") << "nofield"
                                      << "the field pat is missing from the table Misc";
        QTest::addRow("folder") << "folder"
                                << "not a file";
        QTest::addRow("a loop of links") << "loop"
                                         << "symbolic links that form a loop";
    }

    void badFiles()
    {
        QFETCH(QString, kind);
        QFETCH(QString, reason);
        const QString path = dir().filePath("Bad.mdb");
        // The file is set up according to kind: "missing" creates nothing, "loop" makes a link
        // that points to itself, and the remaining kinds come from makeBadDatabase.
        if (kind == "empty")
            testing::writeFile(dir().path(), "Bad.mdb", {});
        else if (kind == "text")
            testing::writeFile(dir().path(), "Bad.mdb", QByteArray("not a database at all\n").repeated(100));
        else if (kind == "folder")
            QVERIFY(QDir(dir().path()).mkdir("Bad.mdb"));
        else if (kind == "loop")
            QVERIFY(QFile::link(path, path));
        else if (kind != "missing")
            testing::makeBadDatabase(path, kind);

        // Content is saved only for regular files, so that it can be compared afterwards. A
        // folder, a missing file and a link loop have none to save.
        QByteArray before;
        if (QFileInfo(path).isFile()) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::ReadOnly));
            before = f.readAll();
        }

        // The check returns a message only when there is a problem. The message must name the path
        // and the reason.
        const auto problem = checkRecordsDatabase(path);
        QVERIFY(problem.has_value());
        QVERIFY2(problem->contains(path), qPrintable(*problem));
        QVERIFY2(problem->contains(reason), qPrintable(*problem));

        // A session on the bad file must refuse both openStart and records.
        testing::session() = std::make_shared<inv::Session>(path);
        QVERIFY_THROWS_EXCEPTION(RecordsError, testing::session()->openStart());
        QVERIFY_THROWS_EXCEPTION(RecordsError, testing::session()->records());

        // Nothing is created or changed.
        if (kind == "missing") {
            QVERIFY(!QFileInfo::exists(path));
        } else if (kind == "loop") {
            // The link still points to itself, so it was neither followed nor replaced.
            QCOMPARE(QFileInfo(path).symLinkTarget(), path);
        } else if (kind != "folder") {
            QFile f(path);
            QVERIFY(f.open(QIODevice::ReadOnly));
            QCOMPARE(f.readAll(), before);
        }
    }

    void createRefusesAnExistingFileAndHalfAccounts()
    {
        TestDb db(dir().path());
        // Creating a database over an existing file reports a problem.
        QVERIFY(createRecordsDatabase(db.path(), {}).has_value());
        const QString other = dir().filePath("Other.mdb");
        // Details with only a company set are refused, and no file is left behind.
        NewDatabase onlyCompany;
        onlyCompany.company = "Acme";
        QVERIFY(createRecordsDatabase(other, onlyCompany).has_value());
        QVERIFY(!QFileInfo::exists(other));
        QVERIFY(setCompanyName(db.path(), "Acme").has_value()); // no account yet
        QCOMPARE(db.count("Misc"), 0);
    }

private:
    // Dereferences m_dir, which exists only after init has run.
    QTemporaryDir &dir() { return *m_dir; }
    std::unique_ptr<QTemporaryDir> m_dir;
};

QTEST_GUILESS_MAIN(TestRecords)
#include "test_records.moc"
