// View-only use (the User entry) writes nothing, whatever reaches the
// routine that writes: the hidden item list through the accessibility
// interface and the keyboard, and every write routine called as it is.

#include "data/stock/itemlookup.h"
#include "data/stock/locations.h"
#include "items/itemrecords.h"
#include "items/stockchange.h"
#include "mainwindow/frmmain.h"
#include "mainwindow/stockdesk.h"
#include "startup/credentials.h"
#include "support/scriptedprompts.h"
#include "support/testdb.h"
#include "support/windows.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QListWidget>

#include <functional>

using namespace inv;

namespace {

// Takes a snapshot of the Items, Itemsout and Misc tables of the database at path. Two snapshots
// are equal only when none of those tables changed, and both tests compare them to show that
// nothing was written.
QStringList everything(const QString &path)
{
    return testing::snapshot(path, {QStringLiteral("Items"), QStringLiteral("Itemsout"), QStringLiteral("Misc")});
}

} // namespace

// Each test runs on a fresh records database: init makes it and cleanup takes it down.
class TestViewOnly : public QObject {
    Q_OBJECT

private slots:
    // Makes a new database in a new temporary folder before each test, with items A1 and B2 and
    // one tally row for A1. Removal, undo, edit and both row deletions then have a row to act on.
    void init()
    {
        m_db = testing::newRecordsRun(m_dir);
        m_db->item("A1", "Toner", 5, 10, "50%").item("B2", "Paper", 3, 10, "30%").tally("A1", "Toner", 2);
        // canUndo is reset for each test, so a value left by an earlier test does not carry over.
        canUndo = false;
    }

    // The main window goes first, then the run ends, and the database object and its folder are
    // released last.
    void cleanup()
    {
        m_main.reset();
        testing::endRun();
        m_db.reset();
    }

    // The main window in User mode: its item list is hidden, but an
    // assistive client's Toggle on an entry, keys sent to the list, undo and
    // clearing all reach the desk's routines, which write nothing.
    void theDeskInUserMode()
    {
        // Form_Load must succeed before restricted mode is set. The window must also be exposed
        // before isVisible can show that User mode really hid the list.
        m_main = std::make_unique<frmmain>(testing::session());
        QVERIFY(m_main->Form_Load());
        m_main->setRestrictedMode();
        m_main->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_main.get()));
        QVERIFY(!m_main->lstitem->isVisible());
        // The snapshot is taken after load and show, so only the steps below are compared.
        const QStringList before = everything(m_db->path());
        QVERIFY(testing::session()->viewOnly());

        // Messages shown from here on are gathered in prompts and checked at the end.
        testing::ScriptedPrompts prompts;
        // If the list loaded empty, two entries are added so that the accessibility loop has
        // children to toggle. Without them, toggled would stay 0 and the check below would fail.
        if (m_main->lstitem->count() == 0)
            m_main->lstitem->addItems({"Paper", "Toner"});
        QAccessibleInterface *list = QAccessible::queryAccessibleInterface(m_main->lstitem);
        QVERIFY(list);
        int toggled = 0;
        // Each child of the list's accessible interface is an entry. Only entries whose action
        // interface offers Toggle are driven, as an assistive client would drive them, even though
        // the list is hidden.
        for (int i = 0; i < list->childCount(); ++i) {
            QAccessibleInterface *entry = list->child(i);
            QAccessibleActionInterface *actions = entry ? entry->actionInterface() : nullptr;
            if (!actions || !actions->actionNames().contains(QAccessibleActionInterface::toggleAction()))
                continue;
            actions->doAction(QAccessibleActionInterface::toggleAction());
            ++toggled;
        }
        // At least one entry must have taken Toggle, or the loop tested nothing.
        QVERIFY(toggled > 0);
        // The arrow keys go straight to the hidden widget. Undo and clear are then called as the
        // window's own routines.
        QTest::keyClick(m_main->lstitem, Qt::Key_Down);
        QTest::keyClick(m_main->lstitem, Qt::Key_Up);
        m_main->cmdundo();
        m_main->cmdclear();
        // All three tables must still match the snapshot taken before any of these steps.
        QCOMPARE(everything(m_db->path()), before);
        // The routines were reached, and refused there.
        QVERIFY(prompts.messages.size() >= toggled);
        // Every gathered message must be the view-only refusal. Any other text is printed as the
        // failure.
        for (const auto &shown : prompts.messages)
            QVERIFY2(shown.text.contains("for viewing and printing only"), qPrintable(shown.text));
    }

    // Each write routine, called directly in view-only use, writes nothing.
    void everyWriteRoutineRefuses_data()
    {
        // Each row carries an index into the routines array of the test below. The names only
        // label the rows, so their order must match that array: for example, row "edit item"
        // carries 6 and runs editItem.
        QTest::addColumn<int>("routine");
        const char *names[] = {"removal",     "undo",      "clear the tally", "update: add",        "update: less",
                               "add an item", "edit item", "delete an item",  "delete a tally row", "change account"};
        for (int i = 0; i < int(std::size(names)); ++i)
            QTest::addRow("%s", names[i]) << i;
    }

    void everyWriteRoutineRefuses()
    {
        // The run is opened on the database without a window. The snapshot is taken after it, so
        // only the routine's own writes can change the tables.
        QFETCH(int, routine);
        testing::openRun(m_db->path());
        testing::session()->check();
        const QStringList before = everything(m_db->path());
        // The edit input is built outside the lambdas, and only the edit routine captures it, by
        // reference. The other routines capture nothing.
        const ItemRecords::ItemInput edit{"A1", "Ink", "10", "9", "new"};
        // All ten routines are built for every row, but only the one at the row's index runs,
        // twice: once with view-only use on and once with it off.
        const std::function<void()> routines[] = {
            [] { StockDesk::removeOne(*testing::session(), QString("Toner")); },
            [] { StockDesk::undoRemoval(*testing::session(), QString("Toner")); },
            [] { StockDesk::clearTally(*testing::session()); },
            [] { StockChange::changeQuantity(*testing::session(), StockChange::Direction::Add, "A1", "Toner", "4"); },
            [] { StockChange::changeQuantity(*testing::session(), StockChange::Direction::Less, "A1", "Toner", "4"); },
            [] {
                ItemRecords::addItem(*testing::session(), {"C3", "Glue", "4", "4", "d"});
            },
            [&] { ItemRecords::editItem(*testing::session(), edit); },
            [] {
                // Both delete rows first look up A1, in Items or in Itemsout, and delete the row
                // found there. A1 must exist in both tables, which init provides.
                const ItemNoFind find = findByItemNo(*testing::session(), ItemTable::Items, "A1");
                deleteShownRow(*testing::session(), shownRow(ItemTable::Items, *find.cursor));
            },
            [] {
                const ItemNoFind find = findByItemNo(*testing::session(), ItemTable::Itemsout, "A1");
                deleteShownRow(*testing::session(), shownRow(ItemTable::Itemsout, *find.cursor));
            },
            [] { startup::writeAccount(*testing::session(), *testing::session()->miscRow(), "mallory", "secret"); },
        };
        // View-only use is switched on only after the snapshot and the routines are ready, so any
        // refusal comes from the routine itself.
        testing::session()->setViewOnly(true);
        bool refused = false;
        // A refusal is a RecordsError whose reason names view-only use. A routine that returns
        // normally, or that throws for another reason, leaves refused false and fails the row.
        try {
            routines[routine]();
        } catch (const RecordsError &e) {
            refused = e.reason().contains("for viewing and printing only");
        }
        QVERIFY(refused);
        QCOMPARE(everything(m_db->path()), before);

        // The same routine writes once view-only use is over.
        testing::session()->setViewOnly(false);
        // With view-only use off, the same routine must change at least one table. This shows the
        // first call was refused, not a call that would have written nothing anyway.
        routines[routine]();
        QVERIFY(everything(m_db->path()) != before);
    }

private:
    // m_dir holds the temporary folder and m_db the database inside it. m_main is set only by
    // theDeskInUserMode; cleanup resets it and m_db.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<testing::TestDb> m_db;
    std::unique_ptr<frmmain> m_main;
};

QTEST_MAIN(TestViewOnly)
#include "test_viewonly.moc"
