// The item windows: adding an item, editing its name and description,
// deleting it; the look-up as the number is typed; the refusals; and what a
// failing database leaves behind.

#include "data/core/clock.h"
#include "data/engines/file/keyedfile.h"
#include "data/engines/file/sqlcipherconnection.h"
#include "data/stock/locations.h"
#include "items/frmadd.h"
#include "items/frmdelete.h"
#include "items/frmedit.h"
#include "mainwindow/frmmain.h"
#include "support/fixedclock.h"
#include "support/scriptedprompts.h"
#include "support/testdb.h"
#include "support/windows.h"

#include <QAccessible>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>

#include <memory>
#include <optional>
#include <sqlite3.h>

using namespace inv;
using testing::execSql;
using testing::snapshot;
using testing::TestDb;
using ui::Answer;

namespace {

// Exercises the add, edit and delete item windows against a real records database. init gives
// every test function and every data row a fresh database and a clock fixed at kToday, and cleanup
// ends that run, so no row sees another's items. Each data-driven test pairs a _data table with a
// function that seeds rows, drives the window by clicks, keys or setText, and then checks three
// things: the messages a ScriptedPrompts collected, the stored rows, and the boxes left on screen.
// Where nothing may be written, a snapshot of the database file taken just before the action is
// compared with one taken after it. The private helpers open the windows and read or fill their
// boxes in one fixed order.
const QDate kToday{2026, 3, 10};

// Turns each recorded message into "title: text", keeping the order, so a whole run of prompts
// compares against one QStringList; a title "Success" with the text "Item Added" gives "Success:
// Item Added".
QStringList shown(const testing::ScriptedPrompts &prompts)
{
    QStringList texts;
    for (const auto &m : prompts.messages)
        texts << m.title + ": " + m.text;
    return texts;
}

// The refusal expected whenever a required box is empty or holds only blanks; the add rows, the
// edit rows and the keyboard test all share it.
const QString kFill = "Cannot proccess: Fill all boxes";

} // namespace

// QtTest runs each private slot as a test. init runs before every test function and every data
// row, and cleanup runs after each.
class TestItems : public QObject {
    Q_OBJECT

private slots:
    // A new records database for every function and row, so duplicates and row indexes depend only
    // on what that test seeds; the clock is fixed so date_updated can be compared exactly.
    void init()
    {
        m_db = testing::newRecordsRun(m_dir);
        m_clock.emplace(QDateTime(kToday, QTime(9, 30)));
    }

    // Ends the run first, then drops the database helper and the fixed clock, leaving init free to
    // set up fresh ones for the next row.
    void cleanup()
    {
        testing::endRun();
        m_db.reset();
        m_clock.reset();
    }

    // What the boxes hold when Add is pressed, and what comes of it: the
    // message shown (none before "Item Added") and the new row, or no row.
    void add_data()
    {
        QTest::addColumn<QStringList>("boxes"); // number, name, original, remaining, description
        QTest::addColumn<QString>("message");
        QTest::addColumn<QStringList>("stored"); // no, name, description, original, remaining, max, status
        // Builds a row in the same order fill takes it; name and description have defaults so most
        // rows vary only the number and the quantities.
        const auto boxes = [](QString no, QString original, QString remaining, QString name = "Stapler",
                              QString desc = "Desk stapler") {
            return QStringList{no, name, original, remaining, desc};
        };
        // The status is remaining over original as a whole percent and max copies the original: 1
        // of 8 is 12.5 and is stored as "12%", while 2 of 3 is 66.7 and is stored as "67%".
        QTest::addRow("8 and 1") << boxes("S-1", "8", "1") << ""
                                 << QStringList{"S-1", "Stapler", "Desk stapler", "8", "1", "8", "12%"};
        QTest::addRow("3 and 2") << boxes("S-1", "3", "2") << ""
                                 << QStringList{"S-1", "Stapler", "Desk stapler", "3", "2", "3", "67%"};
        // A remaining above the original is accepted; 20 of 10 gives "200%".
        QTest::addRow("more than the original")
            << boxes("S-1", "10", "20") << ""
            << QStringList{"S-1", "Stapler", "Desk stapler", "10", "20", "10", "200%"};
        // The quantity is stored as a number, so "007" comes back as "7".
        QTest::addRow("leading zeros") << boxes("S-1", "007", "7") << ""
                                       << QStringList{"S-1", "Stapler", "Desk stapler", "7", "7", "7", "100%"};
        // Only the leading digits of a pasted quantity are used: "12 boxes" gives 12 and "6x"
        // gives 6, so the status is 6 of 12, or 50%.
        QTest::addRow("pasted with letters") << boxes("S-1", "12 boxes", "6x") << ""
                                             << QStringList{"S-1", "Stapler", "Desk stapler", "12", "6", "12", "50%"};
        // Number, name and description are trimmed at both ends, newlines included, before they
        // are checked and stored.
        QTest::addRow("blanks trimmed") << boxes("  A2 ", "4", "4", " Glue ", "\n Glue stick \n") << ""
                                        << QStringList{"A2", "Glue", "Glue stick", "4", "4", "4", "100%"};
        // Line breaks inside the description are stored as typed.
        QTest::addRow("several lines kept") << boxes("S-1", "2", "1", "Pins", "Box\nof 100") << ""
                                            << QStringList{"S-1", "Pins", "Box\nof 100", "2", "1", "2", "50%"};
        // The duplicate check tells case apart, so "a1" is added next to the seeded "A1".
        QTest::addRow("other case is another number")
            << boxes("a1", "5", "5") << "" << QStringList{"a1", "Stapler", "Desk stapler", "5", "5", "5", "100%"};
        // 32767 is the largest quantity accepted; one more is refused by the row at "original
        // above 32767".
        QTest::addRow("largest quantities")
            << boxes("S-1", "32767", "32767") << ""
            << QStringList{"S-1", "Stapler", "Desk stapler", "32767", "32767", "32767", "100%"};

        // Each refusal row expects no stored row; the test then checks that the file is unchanged
        // and that the boxes still hold what was typed.
        QTest::addRow("number of blanks") << boxes("   ", "8", "1") << kFill << QStringList();
        QTest::addRow("no name") << boxes("S-1", "8", "1", " ") << kFill << QStringList();
        QTest::addRow("no original") << boxes("S-1", "", "1") << kFill << QStringList();
        QTest::addRow("no remaining") << boxes("S-1", "8", " ") << kFill << QStringList();
        QTest::addRow("no description") << boxes("S-1", "8", "1", "Stapler", "  \n ") << kFill << QStringList();
        // Collides with the "A1" that add() seeds before every row.
        QTest::addRow("duplicate") << boxes("A1", "8", "1") << "Cannot proccess: Item number already exist."
                                   << QStringList();
        // The number is trimmed before the duplicate check, so " A1 " still collides.
        QTest::addRow("duplicate with blanks")
            << boxes(" A1 ", "8", "1") << "Cannot proccess: Item number already exist." << QStringList();
        // The duplicate is found before the quantities are looked at.
        QTest::addRow("duplicate, original 0")
            << boxes("A1", "0", "1") << "Cannot proccess: Item number already exist." << QStringList();

        // The same refusal covers a zero original and an original with no leading digits, which
        // reads as 0.
        const QString zero = "Cannot proccess: The Original Quantity cannot be 0, because the stock status is "
                             "worked out as a share of it, so the item was not saved.";
        QTest::addRow("original 0") << boxes("S-1", "0", "1") << zero << QStringList();
        QTest::addRow("original pasted without a number") << boxes("S-1", "many", "1") << zero << QStringList();
        QTest::addRow("original above 32767")
            << boxes("S-1", "32768", "1")
            << "Cannot proccess: The Original Quantity cannot be above 32767, so the item was not saved."
            << QStringList();
        // A leading minus sign is read as part of a pasted number, so -40000 reaches the lower
        // range check.
        QTest::addRow("original pasted below -32768")
            << boxes("S-1", "-40000", "1")
            << "Cannot proccess: The Original Quantity cannot be below -32768, so the item was not saved."
            << QStringList();
        // The remaining quantity has its own range check, worded like the one for the original.
        QTest::addRow("remaining above 32767")
            << boxes("S-1", "8", "99999")
            << "Cannot proccess: The Remaining Quantity cannot be above 32767, so the item was not saved."
            << QStringList();
        // Both quantities are in range, but 400 of 1 is 40000%, past 32767%, so the status range
        // refuses the save.
        QTest::addRow("status beyond 32767 percent")
            << boxes("S-1", "1", "400")
            << "Cannot proccess: The Remaining Quantity is too far from the Original Quantity: the stock status "
               "would lie outside -32768% to 32767%, so the item was not saved."
            << QStringList();
    }

    // Seeds "A1" so the duplicate rows have something to hit and a successful add leaves exactly
    // two rows, the new one at index 1.
    void add()
    {
        QFETCH(QStringList, boxes);
        QFETCH(QString, message);
        QFETCH(QStringList, stored);
        m_db->item("A1", "Toner", 3, 10, "30%");
        frmadd *w = openAdd();
        fill(w, boxes);
        // Taken after the boxes are filled and just before Add, so any change to the file after a
        // refusal shows up in the comparison.
        const QStringList before = snapshot(m_db->path());

        // Constructed just before the click, so it holds only the messages that come from this
        // Add.
        testing::ScriptedPrompts prompts;
        w->cmdadd->click();
        VERIFY_PROMPTS(prompts);
        // The window stays open whether the item was added or refused.
        QVERIFY(w->isVisible());
        if (stored.isEmpty()) {
            QCOMPARE(shown(prompts), QStringList{message});
            QCOMPARE(snapshot(m_db->path()), before);
            // A refusal leaves every box exactly as filled, untrimmed blanks included.
            QCOMPARE(contents(w), boxes);
            // After a duplicate, the focus goes back to the number box so the number can be
            // corrected.
            if (message.contains("already exist"))
                QCOMPARE(w->focusWidget(), w->txtitemno);
            return;
        }
        QCOMPARE(shown(prompts), QStringList{"Success: Item Added"});
        QCOMPARE(m_db->count("Items"), 2);
        QStringList row;
        // Reads the new row's columns in the same order as the stored column of add_data.
        for (const char *field : {"item_no", "item_name", "Description", "original_quantity", "remaining_quantity",
                                  "max_quantity", "Status"})
            row << m_db->value("Items", 1, field).toString();
        QCOMPARE(row, stored);
        // The date comes from the fixed clock, not from the system clock.
        QCOMPARE(m_db->value("Items", 1, "date_updated").toDate(), kToday);
        // A success empties all five boxes and puts the focus in the number box, ready for the
        // next item.
        QCOMPARE(contents(w), QStringList({"", "", "", "", ""}));
        QCOMPARE(w->focusWidget(), w->txtitemno);
    }

    // Typed keys: the quantity boxes take digits only; Enter anywhere adds,
    // Ctrl+Enter breaks a line of the description.
    void addByKeyboard()
    {
        frmadd *w = openAdd();
        QTest::keyClicks(w->txtitemno, "P-1");
        QTest::keyClicks(w->txtname, "Paper");
        // The quantity box drops letters, the dot, the minus sign and the space as they are typed,
        // so "1a0.-5 " leaves "105".
        QTest::keyClicks(w->txtoqua, "1a0.-5 ");
        QTest::keyClicks(w->txtrqua, "x4");
        QCOMPARE(w->txtoqua->text(), QString("105"));
        QCOMPARE(w->txtrqua->text(), QString("4"));
        // Removes the "4", and then "42" is typed, so the status is 42 of 105, which is 40%.
        QTest::keyClick(w->txtrqua, Qt::Key_Backspace);
        QTest::keyClicks(w->txtrqua, "42");
        QTest::keyClicks(w->txtdesc, "A4");
        // Ctrl+Return inserts a line break in the description instead of pressing Add.
        QTest::keyClick(w->txtdesc, Qt::Key_Return, Qt::ControlModifier);
        QTest::keyClicks(w->txtdesc, "ream");
        QCOMPARE(w->txtdesc->toPlainText(), QString("A4\nream"));

        testing::ScriptedPrompts prompts;
        // A plain Return in the description presses Add.
        QTest::keyClick(w->txtdesc, Qt::Key_Return);
        QCOMPARE(shown(prompts), QStringList{"Success: Item Added"});
        QCOMPARE(m_db->value("Items", 0, "Description").toString(), QString("A4\nream"));
        QCOMPARE(m_db->value("Items", 0, "Status").toString(), QString("40%"));
        // Enter in a quantity box presses Add as well: now the boxes are empty.
        QTest::keyClick(w->txtoqua, Qt::Key_Return);
        // The success has cleared the boxes, so this second Add is refused with kFill.
        QCOMPARE(shown(prompts).last(), kFill);
        VERIFY_PROMPTS(prompts);
    }

    // An added item is in the main window's list the next time it is loaded.
    void addedItemReachesTheItemList()
    {
        // A real main window on the shared session, so the list reads the same database the add
        // window writes to.
        auto main = std::make_unique<frmmain>(testing::session());
        // Form_Load has to succeed before the window is shown and used.
        QVERIFY(main->Form_Load());
        main->show();
        main->cmdadd->click();
        auto *w = testing::shownWindow<frmadd>();
        QVERIFY(w);
        // The main window stays disabled while the add window is open.
        QVERIFY(!main->isEnabled());
        fill(w, {"N-1", "Notebook", "5", "5", "Spiral"});
        testing::ScriptedPrompts prompts;
        w->cmdadd->click();
        w->cmdcancel->click();
        // Delivers the pending deferred deletions, so the closed add window is destroyed before
        // the main window's enabled state is checked.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(main->isEnabled());
        // cmdtrans loads the item list again, and the list shows the new item's name.
        main->cmdtrans->click();
        QCOMPARE(main->lstitem->count(), 1);
        QCOMPARE(main->lstitem->item(0)->text(), QString("Notebook"));
    }

    // The edit and delete windows show an item while the typed text is
    // exactly its number; a field without a value shows as an empty box.
    void lookup_data()
    {
        // Runs the same look-up steps on both windows.
        QTest::addColumn<QString>("window");
        for (const char *window : {"edit", "delete"})
            QTest::addRow("%s", window) << window;
    }

    void lookup()
    {
        QFETCH(QString, window);
        // Seeds two numbers where one is the start of the other, to show that only an exact match
        // is displayed.
        m_db->item("A1", "Toner", 3, 10, "30%", "black").item("A12", "Bond paper", 40, 50, "80%", "white");
        // B7 exists but has no name, quantities or description, so its boxes show as empty.
        m_db->row("Items", {{"item_no", "B7"}}); // nothing else filled in
        ItemShowWindow *w = openShow(window);
        const QList<QPair<QString, QStringList>> steps = {
            {"A", {"", "", "", ""}},
            {"A1", {"Toner", "10", "3", "black"}},
            {"A12", {"Bond paper", "50", "40", "white"}},
            {"A123", {"", "", "", ""}},
        };
        // Types one character at a time with right(1), so a look-up runs on each keystroke: "A"
        // matches nothing, "A1" shows Toner, "A12" shows Bond paper, and "A123" clears the boxes
        // again.
        for (const auto &[typed, boxes] : steps) {
            QTest::keyClicks(w->txtitemno, typed.right(1));
            QCOMPARE(w->txtitemno->text(), typed);
            QCOMPARE(shownItem(w), boxes);
        }
        // setText triggers the look-up as well; the text is neither trimmed nor case-folded, so "
        // A1", "A1 " and "a1" show nothing, while "A1" shows Toner again.
        const QList<QPair<QString, QStringList>> set = {
            {" A1", {"", "", "", ""}}, {"A1 ", {"", "", "", ""}},
            {"a1", {"", "", "", ""}},  {"A1", {"Toner", "10", "3", "black"}},
            {"B7", {"", "", "", ""}},
        };
        for (const auto &[typed, boxes] : set) {
            w->txtitemno->setText(typed);
            QCOMPARE(shownItem(w), boxes);
        }
        // The display boxes stay disabled; typing a number only fills them.
        for (QWidget *box : {static_cast<QWidget *>(w->txtname), static_cast<QWidget *>(w->txtoqua),
                             static_cast<QWidget *>(w->txtrqua), static_cast<QWidget *>(w->txtdesc)})
            QVERIFY(!box->isEnabled());
    }

    // With no Items rows at all, a look-up leaves the name box as it was instead of emptying it,
    // which differs from a number that is simply not found.
    void anEmptyTableLeavesTheBoxesAsTheyWere()
    {
        ItemShowWindow *w = openShow("edit");
        w->txtname->setText("left");
        w->txtitemno->setText("A1");
        QCOMPARE(w->txtname->text(), QString("left"));
    }

    // Edit opens the name and the description; Save writes them with the
    // status worked out from the quantities shown. Steps: type a number (n:),
    // press the button (b), set the name (name:) or description (desc:), "_"
    // standing for a blank.
    void edit_data()
    {
        // The quantities are stored as given so that out-of-range and zero values can reach the
        // edit window.
        QTest::addColumn<int>("original");
        QTest::addColumn<int>("remaining");
        QTest::addColumn<int>("max");
        QTest::addColumn<QString>("steps");
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<QStringList>("stored"); // name, description, original, remaining, max, status
        // The status is taken against the original, not the max: 15 of 10 is 150%, although the
        // max is 15.
        QTest::addRow("status against the original")
            << 10 << 15 << 15 << "n:T-200 b name:Toner_XL b" << QStringList{"Success: Item Edited"}
            << QStringList{"Toner XL", "black", "10", "15", "15", "150%"};
        // 2 of 3 is 66.7 and is saved as "67%".
        QTest::addRow("whole-number status")
            << 3 << 2 << 3 << "n:T-200 b desc:Laser b" << QStringList{"Success: Item Edited"}
            << QStringList{"Toner", "Laser", "3", "2", "3", "67%"};
        QTest::addRow("blanks trimmed") << 10 << 5 << 10 << "n:T-200 b name:__Ink___ desc:_cyan__ b"
                                        << QStringList{"Success: Item Edited"}
                                        << QStringList{"Ink", "cyan", "10", "5", "10", "50%"};
        // "name:" with nothing after it leaves the name box blank, so the save is refused and the
        // row keeps its status "old".
        QTest::addRow("empty name") << 10 << 5 << 10 << "n:T-200 b name: b" << QStringList{kFill}
                                    << QStringList{"Toner", "black", "10", "5", "10", "old"};
        // A second press after the refusal adds no message and writes nothing.
        QTest::addRow("empty name, then Edit does nothing")
            << 10 << 5 << 10 << "n:T-200 b name: b b" << QStringList{kFill}
            << QStringList{"Toner", "black", "10", "5", "10", "old"};
        // T-2 matches no item, so pressing the button neither opens the boxes nor shows a message.
        QTest::addRow("Edit with no item shown")
            << 10 << 5 << 10 << "n:T-2 b b" << QStringList() << QStringList{"Toner", "black", "10", "5", "10", "old"};
        // No status can be worked out: the name and description are saved,
        // the quantities and the status stay.
        QTest::addRow("stored original 0")
            << 0 << 5 << 10 << "n:T-200 b name:Ink desc:cyan b" << QStringList{"Success: Item Edited"}
            << QStringList{"Ink", "cyan", "0", "5", "10", "old"};
        // A remaining of 40000, already stored, fails the range check on save, so the new name is
        // not written.
        QTest::addRow("stored remaining above 32767")
            << 10 << 40000 << 10 << "n:T-200 b name:Ink b"
            << QStringList{"Cannot proccess: The Remaining Quantity cannot be above 32767, so the item was not "
                           "saved."}
            << QStringList{"Toner", "black", "10", "40000", "10", "old"};
    }

    // Seeds the row column by column so that zero and out-of-range quantities, the status "old"
    // and kOldDate can be stored directly.
    void edit()
    {
        QFETCH(int, original);
        QFETCH(int, remaining);
        QFETCH(int, max);
        QFETCH(QString, steps);
        QFETCH(QStringList, messages);
        QFETCH(QStringList, stored);
        m_db->row("Items", {{"item_no", "T-200"},
                            {"item_name", "Toner"},
                            {"Description", "black"},
                            {"original_quantity", original},
                            {"remaining_quantity", remaining},
                            {"max_quantity", max},
                            {"Status", "old"},
                            {"date_updated", testing::kOldDate}});
        auto *w = static_cast<frmedit *>(openShow("edit"));
        testing::ScriptedPrompts prompts;
        // Steps are split on spaces, which is why "_" stands for a blank and is replaced after the
        // prefix is cut off with mid; a step with no known prefix is skipped.
        for (const QString &step : steps.split(' ', Qt::SkipEmptyParts)) {
            if (step == "b")
                w->cmdsave->click();
            else if (step.startsWith("n:"))
                w->txtitemno->setText(step.mid(2));
            else if (step.startsWith("name:"))
                w->txtname->setText(step.mid(5).replace('_', ' '));
            else if (step.startsWith("desc:"))
                w->txtdesc->setText(step.mid(5).replace('_', ' '));
        }
        VERIFY_PROMPTS(prompts);
        QCOMPARE(shown(prompts), messages);
        QStringList row;
        for (const char *field :
             {"item_name", "Description", "original_quantity", "remaining_quantity", "max_quantity", "Status"})
            row << m_db->value("Items", 0, field).toString();
        QCOMPARE(row, stored);
        QCOMPARE(m_db->value("Items", 0, "item_no").toString(), QString("T-200"));
        // No outcome changes date_updated, success included.
        QCOMPARE(m_db->value("Items", 0, "date_updated").toDate(), testing::kOldDate);
        // In every outcome the button is labelled Edit again at the end.
        QCOMPARE(w->cmdsave->text(), QString("Edit"));
        QVERIFY(w->isVisible());
        // On success the boxes are emptied and only the number box is open, with the focus in it.
        if (messages == QStringList{"Success: Item Edited"}) {
            QCOMPARE(shownItem(w), QStringList({"", "", "", ""}));
            QVERIFY(w->txtitemno->text().isEmpty());
            QVERIFY(w->txtitemno->isEnabled());
            QCOMPARE(w->focusWidget(), w->txtitemno);
            QVERIFY(!w->txtname->isEnabled() && !w->txtdesc->isEnabled());
        } else if (!messages.isEmpty()) {
            // Refused: the editing boxes stay open with what was typed, and
            // the number box opens again: never a state only Cancel leaves.
            QCOMPARE(w->txtitemno->text(), QString("T-200"));
            QVERIFY(w->txtitemno->isEnabled());
            QVERIFY(w->txtname->isEnabled() && w->txtdesc->isEnabled());
        } else {
            // Nothing was shown, so the window is still waiting for a number.
            QVERIFY(w->txtitemno->isEnabled());
            QVERIFY(!w->txtname->isEnabled());
        }
        // The quantity boxes are never enabled in the edit window.
        QVERIFY(!w->txtoqua->isEnabled() && !w->txtrqua->isEnabled());
    }

    // The states of the edit window: Edit opens the name and description
    // and closes the number; Enter presses the button.
    void editStates()
    {
        m_db->item("T-200", "Toner", 5, 10, "50%", "black");
        auto *w = static_cast<frmedit *>(openShow("edit"));
        // Save is the default button, so Return in any box presses it.
        QVERIFY(w->cmdsave->isDefault());
        QTest::keyClicks(w->txtitemno, "T-200");
        // Return in the number box presses Edit, which relabels the button Save, closes the number
        // box and opens the name and description.
        QTest::keyClick(w->txtitemno, Qt::Key_Return);
        QCOMPARE(w->cmdsave->text(), QString("Save"));
        QVERIFY(!w->txtitemno->isEnabled());
        QVERIFY(w->txtname->isEnabled() && w->txtdesc->isEnabled());
        QVERIFY(!w->txtoqua->isEnabled() && !w->txtrqua->isEnabled());
        // Selects the shown name so that the typed text replaces it.
        w->txtname->selectAll();
        QTest::keyClicks(w->txtname, "Ink");
        testing::ScriptedPrompts prompts;
        QTest::keyClick(w->txtname, Qt::Key_Return);
        QCOMPARE(shown(prompts), QStringList{"Success: Item Edited"});
        QCOMPARE(m_db->value("Items", 0, "item_name").toString(), QString("Ink"));
        VERIFY_PROMPTS(prompts);
    }

    // Save after another user changed or deleted the item shown: nothing is
    // written, the user is told, and the boxes show the item as it is now;
    // a change to another item stands in no one's way.
    void saveAfterAnotherUserChangedIt_data()
    {
        // Each row runs straight SQL on the file while the edit window has the item open.
        QTest::addColumn<QString>("elsewhere"); // what another user does meanwhile
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<QString>("nameShown"); // in the name box afterwards
        const QString changed = "Cannot proccess: Another user changed this item after it was shown; nothing was "
                                "saved. It now shows as it is.";
        // A deleted row gets its own message, and the name box ends up empty.
        QTest::addRow("deleted") << "DELETE FROM Items WHERE item_no = 'T-200'"
                                 << QStringList{"Cannot proccess: Another user deleted this item after it was "
                                                "shown; nothing was saved."}
                                 << "";
        // The name box then shows the other user's name.
        QTest::addRow("renamed") << "UPDATE Items SET item_name = 'Toner XL' WHERE item_no = 'T-200'"
                                 << QStringList{changed} << "Toner XL";
        // A change to a column the window does not edit still counts as a change by another user.
        QTest::addRow("a unit taken out")
            << "UPDATE Items SET remaining_quantity = 4, Status = '40%' WHERE item_no = 'T-200'" << QStringList{changed}
            << "Toner";
        // Only a change to the shown item blocks the save; a change to B-7 does not.
        QTest::addRow("another item changed") << "UPDATE Items SET item_name = 'Bond XL' WHERE item_no = 'B-7'"
                                              << QStringList{"Success: Item Edited"} << "";
    }

    void saveAfterAnotherUserChangedIt()
    {
        QFETCH(QString, elsewhere);
        QFETCH(QStringList, messages);
        QFETCH(QString, nameShown);
        // Seeds a second item so the last row has another row to change.
        m_db->item("T-200", "Toner", 5, 10, "50%", "black").item("B-7", "Bond", 1, 2, "50%");
        auto *w = static_cast<frmedit *>(openShow("edit"));
        w->txtitemno->setText("T-200");
        // The first press opens the name and description for editing.
        w->cmdsave->click();
        w->txtname->setText("Ink");
        // Writes through its own connection to the file, outside the window, while the edit is
        // pending.
        execSql(m_db->path(), elsewhere);
        // Taken after the other user's change, so the comparison shows only what the window itself
        // wrote.
        const QStringList before = snapshot(m_db->path());
        testing::ScriptedPrompts prompts;
        w->cmdsave->click();
        QCOMPARE(shown(prompts), messages);
        VERIFY_PROMPTS(prompts);
        QCOMPARE(w->cmdsave->text(), QString("Edit"));
        // Afterwards the name box holds "" after a delete, the current name after a change, and ""
        // after a success, since a success empties the boxes.
        QCOMPARE(w->txtname->text(), nameShown);
        if (messages != QStringList{"Success: Item Edited"}) {
            QCOMPARE(snapshot(m_db->path()), before); // nothing overwritten
            QCOMPARE(w->txtitemno->text(), QString("T-200"));
            QVERIFY(w->txtitemno->isEnabled());
            QVERIFY(!w->txtname->isEnabled() && !w->txtdesc->isEnabled());
        } else {
            QCOMPARE(m_db->value("Items", 0, "item_name").toString(), QString("Ink"));
        }
    }

    // A description of several lines (written by the add window) comes back
    // unchanged from an edit of the name in the one-line box.
    void editKeepsTheLinesOfADescription()
    {
        // The description is in the edit window's one-line box; the layout test shows that only
        // the add window's description box is a QPlainTextEdit.
        m_db->item("T-200", "Toner", 5, 10, "50%", "Laser toner\nblack, 2 pack");
        auto *w = static_cast<frmedit *>(openShow("edit"));
        w->txtitemno->setText("T-200");
        w->cmdsave->click();
        w->txtname->setText("Ink");
        testing::ScriptedPrompts prompts;
        w->cmdsave->click();
        QCOMPARE(shown(prompts), QStringList{"Success: Item Edited"});
        QCOMPARE(m_db->value("Items", 0, "Description").toString(), QString("Laser toner\nblack, 2 pack"));
    }

    // Delete asks first; only the Items row goes, its tally rows stay.
    void deletion_data()
    {
        // Each row deletes by number and checks which rows are left, in stored order.
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("how"); // click or enter
        QTest::addColumn<QString>("answer"); // yes, no, or none when nothing is asked
        QTest::addColumn<QStringList>("left"); // item numbers in stored order
        // The starting order: A1, B7, and a second A1.
        const QStringList all = {"A1", "B7", "A1"};
        QTest::addRow("yes") << "B7"
                             << "click"
                             << "yes" << QStringList{"A1", "A1"};
        QTest::addRow("no") << "B7"
                            << "click"
                            << "no" << all;
        QTest::addRow("Enter, yes") << "B7"
                                    << "enter"
                                    << "yes" << QStringList{"A1", "A1"};
        // With two rows numbered A1, only the first stored one is deleted.
        QTest::addRow("two rows, first goes") << "A1"
                                              << "click"
                                              << "yes" << QStringList{"B7", "A1"};
        // A number that matches nothing is deleted without any question, and nothing happens.
        QTest::addRow("unknown number") << "Z9"
                                        << "click"
                                        << "none" << all;
        QTest::addRow("empty number") << ""
                                      << "click"
                                      << "none" << all;
        // The number is not trimmed, so a number with a blank around it matches nothing and no
        // question is asked.
        QTest::addRow("leading blank") << " B7"
                                       << "click"
                                       << "none" << all;
        QTest::addRow("trailing blank") << "B7 "
                                        << "enter"
                                        << "none" << all;
    }

    void deletion()
    {
        QFETCH(QString, number);
        QFETCH(QString, how);
        QFETCH(QString, answer);
        QFETCH(QStringList, left);
        // Seeds A1 twice on purpose, for the row in which only one of the two goes.
        m_db->item("A1", "Toner", 3, 10).item("B7", "Stapler", 1, 8).item("A1", "Toner again", 2, 2);
        // Two rows in Itemsout; the count check below shows that a delete never touches them.
        m_db->tally("B7", "Stapler", 4).tally("A1", "Toner", 2);
        auto *w = static_cast<frmdelete *>(openShow("delete"));
        QVERIFY(w->cmddelete->isDefault());
        testing::ScriptedPrompts prompts;
        // An answer is queued only in the rows where the question is expected to be asked.
        if (answer != "none")
            prompts.answer(answer == "yes" ? Answer::Yes : Answer::No);
        w->txtitemno->setText(number);
        // Stores what the look-up shows, so a "no" or a refusal can be checked to leave the boxes
        // as they were.
        const QStringList before = shownItem(w);
        if (how == "enter")
            QTest::keyClick(w->txtitemno, Qt::Key_Return);
        else
            w->cmddelete->click();
        VERIFY_PROMPTS(prompts);

        QStringList expected;
        if (answer != "none")
            expected << "Confirm: Are you sure you want to delete this item?";
        if (answer == "yes")
            expected << "Success: Item Deleted";
        QCOMPARE(shown(prompts), expected);
        if (answer != "none")
            QCOMPARE(prompts.messages[0].buttons, ui::Buttons::YesNo);
        QStringList numbers;
        for (int row = 0; row < m_db->count("Items"); ++row)
            numbers << m_db->value("Items", row, "item_no").toString();
        QCOMPARE(numbers, left);
        QCOMPARE(m_db->count("Itemsout"), 2);
        QVERIFY(w->isVisible());
        // After a confirmed delete, the number and the shown item are cleared and the focus
        // returns to the number box.
        if (answer == "yes") {
            QVERIFY(w->txtitemno->text().isEmpty());
            QCOMPARE(shownItem(w), QStringList({"", "", "", ""}));
            QCOMPARE(w->focusWidget(), w->txtitemno);
        } else {
            QCOMPARE(w->txtitemno->text(), number);
            QCOMPARE(shownItem(w), before);
        }
    }

    // A database that fails in the middle of an action: its message is
    // shown, nothing is written, and the window goes on working once the
    // database does. A trigger stands for a full disk.
    void failingDatabase_data()
    {
        // The same failure checks run against each of the three windows.
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("fault"); // the write that fails (and how), or "gone" / "locked"
        QTest::addColumn<QString>("says"); // part of the message
        QTest::addRow("add, disk full") << "add"
                                        << "INSERT"
                                        << "disk full";
        QTest::addRow("edit, disk full") << "edit"
                                         << "UPDATE"
                                         << "disk full";
        QTest::addRow("delete, disk full") << "delete"
                                           << "DELETE"
                                           << "disk full";
        // A server connection adds rows where the connection is lost during the write.
        if (testing::onServer()) {
            // The server ends the connection in the middle of the write.
            const QString lost = "The database server cannot be reached; nothing was written.";
            QTest::addRow("add, server lost") << "add"
                                              << "INSERT lost" << lost;
            QTest::addRow("edit, server lost") << "edit"
                                               << "UPDATE lost" << lost;
            QTest::addRow("delete, server lost") << "delete"
                                                 << "DELETE lost" << lost;
            // The rows after this point are failures of a local file, so a server run stops here.
            return; // the file's own failures follow
        }
        QTest::addRow("add, file gone") << "add"
                                        << "gone"
                                        << "does not exist";
        QTest::addRow("edit, file gone") << "edit"
                                         << "gone"
                                         << "does not exist";
        QTest::addRow("delete, file gone") << "delete"
                                           << "gone"
                                           << "does not exist";
        // The locked-file case runs only for the add window.
        QTest::addRow("add, file locked") << "add"
                                          << "locked"
                                          << "locked";
    }

    void failingDatabase()
    {
        QFETCH(QString, window);
        QFETCH(QString, fault);
        QFETCH(QString, says);
        m_db->item("T-200", "Toner", 5, 10, "50%", "black");
        // The add window casts to ItemWindow directly; the other two come from openShow.
        ItemWindow *w = window == "add" ? static_cast<ItemWindow *>(openAdd()) : openShow(window);
        testing::ScriptedPrompts prompts;
        // Finds the action button by object name, since its type differs from window to window.
        QPushButton *button = w->findChild<QPushButton *>(window == "add"    ? "cmdadd"
                                                          : window == "edit" ? "cmdsave"
                                                                             : "cmddelete");
        if (window == "add") {
            fill(static_cast<frmadd *>(w), {"N-1", "Notebook", "5", "5", "Spiral"});
        } else {
            w->txtitemno->setText("T-200");
            if (window == "edit") {
                // For edit, the first press opens the boxes, so the failing write is the save.
                button->click();
                w->txtname->setText("Ink");
            } else if (fault != "gone") {
                prompts.answer(Answer::Yes); // asked before the write fails
            }
        }
        // Taken before the fault is set up, so the comparison after the fault checks the database
        // as the user left it.
        const QStringList before = snapshot(m_db->path());
        const QString moved = m_db->path() + ".away";

        std::unique_ptr<KeyedFile> holder;
        if (fault == "gone") {
            // Moving the file away makes the window's write meet a missing database.
            QVERIFY(QFile::rename(m_db->path(), moved));
        } else if (fault == "locked") {
            // A second connection holds an exclusive transaction, so the window finds the file
            // locked.
            holder = std::make_unique<KeyedFile>(m_db->path(), KeyedFile::Mode::ReadWrite);
            holder->noBusyWait();
            holder->exec("BEGIN EXCLUSIVE");
        } else {
            // Adds a trigger called "full" that fails before the given write on Items; section
            // takes the first word, so "INSERT lost" gives INSERT, and the text after it picks the
            // "lost" or the "disk full" message.
            testing::failWrites(m_db->path(), "full", "BEFORE", fault.section(' ', 0, 0), "Items",
                                fault.contains("lost") ? "lost" : "disk full");
        }
        // Records the boxes just before the failing press; a failure must leave them unchanged.
        const QStringList boxes = contentsOf(w);
        button->click();
        if (holder) {
            // Rolls back and closes the holding connection so the lock is gone before the file is
            // compared and used again.
            sqlite3_exec(holder->db(), "ROLLBACK", nullptr, nullptr, nullptr);
            holder.reset();
        }
        // Puts the file back before the snapshot comparison and the retry.
        if (fault == "gone")
            QVERIFY(QFile::rename(moved, m_db->path()));
        QVERIFY(!prompts.messages.isEmpty());
        QVERIFY2(prompts.last().text.contains(says), qPrintable(prompts.last().text));
        // The failure is shown under the application title, not under a "Cannot proccess" title.
        QCOMPARE(prompts.last().title, ui::Prompts::applicationTitle());
        QCOMPARE(snapshot(m_db->path()), before);
        QCOMPARE(contentsOf(w), boxes);
        VERIFY_PROMPTS(prompts);

        // Usable again as soon as the database is.
        if (fault != "gone" && fault != "locked")
            testing::stopFailing(m_db->path(), "full", "Items");
        // The button reads Edit again, and pressing it with the name box still open leads to the
        // save that follows.
        if (window == "edit")
            button->click(); // "Edit" again: the name box is still open
        else if (window == "delete")
            prompts.answer(Answer::Yes);
        button->click();
        QCOMPARE(shown(prompts).last(), QString(window == "add"    ? "Success: Item Added"
                                                : window == "edit" ? "Success: Item Edited"
                                                                   : "Success: Item Deleted"));
        // Add brings the count to two, edit keeps the one seeded row, and delete leaves none.
        QCOMPARE(m_db->count("Items"), window == "add" ? 2 : window == "edit" ? 1 : 0);
        VERIFY_PROMPTS(prompts);
    }

    // A look-up reads the file as one read and lets go of it afterwards,
    // found or not, so another program can write at once; a change may not
    // start inside a read.
    void lookupLetsGoOfTheFile()
    {
        // The test is about the local file's own locking, so a server run skips it.
        if (testing::onServer())
            QSKIP("about the file's own lock");
        m_db->item("T-200", "Toner", 5, 10, "50%", "black");
        ItemShowWindow *w = openShow("delete");
        // For both a found number and one that is not found, another connection can take an
        // exclusive lock at once after the look-up, which shows the window holds no read lock.
        for (const char *typed : {"T-200", "T-2"}) {
            w->txtitemno->setText(typed);
            KeyedFile other(m_db->path(), KeyedFile::Mode::ReadWrite);
            other.noBusyWait();
            QCOMPARE(sqlite3_exec(other.db(), "BEGIN EXCLUSIVE; COMMIT;", nullptr, nullptr, nullptr), SQLITE_OK);
        }
        {
            // While a ReadGroup is open on the records, starting a Transaction throws
            // RecordsError.
            ReadGroup read(testing::session()->records());
            QVERIFY_THROWS_EXCEPTION(RecordsError, Transaction(testing::session()->records()));
        }
        // Once the read group's scope has ended, a write transaction can start and commit.
        Transaction write(testing::session()->records());
        write.commit();
    }

    // The three windows share one layout; each box is named by its label.
    void layout_data()
    {
        // One row per window, with its title, its action button's object name and its caption.
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("caption");
        QTest::addRow("add") << "add"
                             << "Add Item"
                             << "cmdadd"
                             << "&Add";
        QTest::addRow("edit") << "edit"
                              << "Edit Item"
                              << "cmdsave"
                              << "Edit";
        QTest::addRow("delete") << "delete"
                                << "Delete Item"
                                << "cmddelete"
                                << "&Delete";
    }

    void layout()
    {
        QFETCH(QString, window);
        QFETCH(QString, title);
        QFETCH(QString, button);
        QFETCH(QString, caption);
        ItemWindow *w = window == "add" ? static_cast<ItemWindow *>(openAdd()) : openShow(window);
        // Object names follow "frm" plus the window key, such as "frmadd".
        QCOMPARE(w->objectName(), "frm" + window);
        QCOMPARE(w->windowTitle(), title);
        // All three windows are the same fixed size.
        QCOMPARE(w->size(), QSize(333, 385));
        auto *b = w->findChild<QPushButton *>(button);
        QVERIFY(b && b->isDefault());
        QCOMPARE(b->text(), caption);
        QCOMPARE(w->cmdcancel->text(), QString("&Cancel"));
        QCOMPARE(w->focusWidget(), w->txtitemno);
        // The label names do not follow screen order: Label5 and Label4 come before Label3, so the
        // pairs list them in screen order.
        const QList<QPair<QString, QString>> labels = {{"Label1", "Item Number:"},
                                                       {"Label2", "Item Name:"},
                                                       {"Label5", "Original Quantity:"},
                                                       {"Label4", "Remaining Quantity:"},
                                                       {"Label3", "Description:"}};
        const QStringList boxes = {"txtitemno", "txtname", "txtoqua", "txtrqua", "txtdesc"};
        int previousTop = -1;
        for (int i = 0; i < labels.size(); ++i) {
            auto *label = w->findChild<QLabel *>(labels[i].first);
            QCOMPARE(label->text(), labels[i].second);
            QCOMPARE(label->buddy(), w->findChild<QWidget *>(boxes[i]));
            // Each label must sit strictly below the one before it.
            QVERIFY2(label->y() > previousTop, qPrintable(labels[i].first));
            previousTop = label->y();
            // Every control lies inside the window, its caption whole.
            QVERIFY(w->rect().contains(label->geometry()));
            // Each label is at least as wide as its size hint, so its text is not cut off.
            QVERIFY(label->width() >= label->sizeHint().width());
            // Each box takes its accessible name from its buddy label's text.
            QAccessibleInterface *box = QAccessible::queryAccessibleInterface(label->buddy());
            QCOMPARE(box->text(QAccessible::Name), labels[i].second);
        }
        QWidget *desc = w->findChild<QWidget *>("txtdesc");
        // Only the add window's description box is a QPlainTextEdit; the edit and delete windows
        // use another widget.
        QCOMPARE(qobject_cast<QPlainTextEdit *>(desc) != nullptr, window == "add");
        // Tab order: the five boxes, then the buttons.
        QWidget *at = w->txtitemno;
        // Walks the focus chain, skipping widgets that take no tab focus, and expects the five
        // boxes, then the action button, then Cancel.
        for (const QString &next : QStringList{"txtname", "txtoqua", "txtrqua", "txtdesc", button, "cmdcancel"}) {
            at = at->nextInFocusChain();
            while (!(at->focusPolicy() & Qt::TabFocus))
                at = at->nextInFocusChain();
            QCOMPARE(at->objectName(), next);
        }
        // Every direct child widget lies inside the window's rectangle.
        for (QWidget *child : w->findChildren<QWidget *>())
            if (!child->isWindow() && child->parentWidget() == w)
                QVERIFY2(w->rect().contains(child->geometry()), qPrintable(child->objectName()));
    }

private:
    // Shows the window and makes it active, so focus checks and key clicks reach it.
    frmadd *openAdd()
    {
        auto *w = new frmadd(testing::session());
        w->show();
        QApplication::setActiveWindow(w);
        return w;
    }

    ItemShowWindow *openShow(const QString &window)
    {
        // "edit" gives an frmedit; any other value gives an frmdelete.
        ItemShowWindow *w = window == "edit" ? static_cast<ItemShowWindow *>(new frmedit(testing::session())) : new frmdelete(testing::session());
        w->show();
        QApplication::setActiveWindow(w);
        return w;
    }

    // Fills the boxes in the order the data columns use: number, name, original, remaining,
    // description.
    static void fill(frmadd *w, const QStringList &boxes)
    {
        w->txtitemno->setText(boxes[0]);
        w->txtname->setText(boxes[1]);
        w->txtoqua->setText(boxes[2]);
        w->txtrqua->setText(boxes[3]);
        w->txtdesc->setPlainText(boxes[4]);
    }

    static QStringList contents(frmadd *w)
    {
        return {w->txtitemno->text(), w->txtname->text(), w->txtoqua->text(), w->txtrqua->text(),
                w->txtdesc->toPlainText()};
    }

    // The add window gives its five boxes; the edit and delete windows give the number followed by
    // the four shown boxes.
    static QStringList contentsOf(ItemWindow *w)
    {
        if (auto *add = qobject_cast<frmadd *>(w))
            return contents(add);
        return QStringList{w->txtitemno->text()} + shownItem(static_cast<ItemShowWindow *>(w));
    }

    // Name, original, remaining and description, in the order the look-up rows expect.
    static QStringList shownItem(ItemShowWindow *w)
    {
        return {w->txtname->text(), w->txtoqua->text(), w->txtrqua->text(), w->txtdesc->text()};
    }

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<TestDb> m_db;
    // Optional, so that init can put a new fixed clock in place for every test and cleanup can
    // drop it.
    std::optional<testing::FixedClock> m_clock;
};

// Creates the application object that the windows need and runs every test slot in TestItems.
QTEST_MAIN(TestItems)
#include "test_items.moc"
