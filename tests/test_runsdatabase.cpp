// A run works on one database from start to end: the one settled at
// start-up and at the welcome window. A chosen database whose own settings
// row names yet another database does not move the run there, whatever
// window is opened, after a log-out and log-in, and in the User entry.

#include "mainwindow/frmmain.h"
#include "startup/frmlogin.h"
#include "startup/frmwelcome.h"
#include "startup/navigation.h"
#include "support/scriptedprompts.h"
#include "support/testdb.h"
#include "support/windows.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QToolButton>

using namespace inv;
using testing::TestDb;

namespace {

const QString kChosen = QStringLiteral("Chosen item");
// Each database also holds an item low on stock, for the reorder list.
const QString kForeign[] = {QStringLiteral("Default item"), QStringLiteral("Default low"),
                            QStringLiteral("Other item"), QStringLiteral("Other low")};

// Stops the test at a helper's failure.
#define STEP(call)                                                                                                     \
    do {                                                                                                               \
        call;                                                                                                          \
        if (QTest::currentTestFailed())                                                                                \
            return;                                                                                                    \
    } while (false)

// Every text a window shows: boxes, labels, lists, grids and drop-downs.
QStringList shownTexts(QWidget *window)
{
    QStringList texts;
    for (auto *edit : window->findChildren<QLineEdit *>())
        texts << edit->text();
    for (auto *label : window->findChildren<QLabel *>())
        texts << label->text();
    for (auto *combo : window->findChildren<QComboBox *>())
        for (int i = 0; i < combo->count(); ++i)
            texts << combo->itemText(i);
    for (auto *view : window->findChildren<QAbstractItemView *>()) {
        const QAbstractItemModel *model = view->model();
        if (!model)
            continue;
        for (int r = 0; r < std::min(model->rowCount(), 200); ++r)
            for (int c = 0; c < model->columnCount(); ++c)
                texts << model->index(r, c).data().toString();
    }
    return texts;
}

// The units taken out of a database: its tally's quantities added up.
int unitsOut(const TestDb &db)
{
    int units = 0;
    for (int i = 0; i < db.count(QStringLiteral("Itemsout")); ++i)
        units += db.value(QStringLiteral("Itemsout"), i, QStringLiteral("quantity")).toInt();
    return units;
}

} // namespace

class TestRunsDatabase : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        m_dir = testing::newProgramFolder();
        // On a server the program's default database is a file that points
        // at the run's server database; on files it is a file of its own
        // that points at the chosen one.
        if (testing::onServer()) {
            m_chosen = std::make_unique<TestDb>(m_dir->path());
        } else {
            m_default = std::make_unique<TestDb>(m_dir->path());
            m_chosen = std::make_unique<TestDb>(m_dir->path(), "c.mdb");
        }
        m_other = std::make_unique<TestDb>(m_dir->path(), "Other.mdb");
        // The chosen database's own settings name a third database, as a
        // copy of a database that remembered its own path does.
        m_chosen->misc("admin", "pw", "Chosen Co", m_other->path())
            .item("1", kChosen, 50, 60, "83%")
            .item("2", "Chosen low", 1, 60, "1%");
        m_other->misc("admin", "pw", "Other Co", m_other->path())
            .item("1", kForeign[2], 50, 60, "83%")
            .item("2", kForeign[3], 1, 60, "1%");
        if (m_default)
            m_default->misc("admin", "pw", "Default Co", m_chosen->path())
                .item("1", kForeign[0], 50, 60, "83%")
                .item("2", kForeign[1], 1, 60, "1%");
    }

    void cleanup()
    {
        testing::endRun();
        m_default.reset();
        m_chosen.reset();
        m_other.reset();
    }

    // Log-in, every window and a click after each; log-out and log-in
    // again; then the User entry.
    void everyWindowAndClickUsesTheRunsDatabase()
    {
        testing::ScriptedPrompts prompts;
        QVERIFY(testing::startRun());
        startup::showWelcome(testing::session());

        frmmain *main = logIn();
        QVERIFY(main);
        QCOMPARE(main->windowTitle(), QString("Chosen Co Inventory System"));
        int expectedOut = 0;
        const QStringList entries = {"nRemaining", "nOut",          "nViewItemStatus",     "nHistory",
                                     "nReorder",   "nRemainingItems", "nRemovedItems",     "nUpdate",
                                     "nEditItem",  "nDeleteItem",   "nDeleteRemovedItems", "nChange",
                                     "nAddItem"};
        STEP(clickOnce(main, ++expectedOut));
        for (const QString &entry : entries) {
            STEP(openAndClose(main, entry));
            STEP(clickOnce(main, ++expectedOut));
        }

        // Log out and in again: the run stays on its database.
        main->mLogOut->trigger();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        main = logIn();
        QVERIFY(main);
        STEP(clickOnce(main, ++expectedOut));
        STEP(openAndClose(main, "nRemaining"));
        STEP(clickOnce(main, ++expectedOut));

        // The User entry reads the same database and writes nothing.
        main->mLogOut->trigger();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        auto *welcome = testing::shownWindow<frmwelcome>();
        QVERIFY(welcome);
        welcome->cmduser->click();
        main = testing::shownWindow<frmmain>();
        QVERIFY(main && main->restrictedMode());
        QCOMPARE(testing::entries(main->lstitem), QStringList({kChosen, "Chosen low"}));
        for (const QString &entry : {"nRemaining", "nOut", "nHistory", "nReorder", "nViewItemStatus"})
            STEP(openAndClose(main, entry));
        QCOMPARE(unitsOut(*m_chosen), expectedOut);

        // Nothing of the other databases was read into a window (checked
        // above) or written.
        QCOMPARE(m_other->count("Itemsout"), 0);
        QCOMPARE(m_other->value("Items", 0, "remaining_quantity").toInt(), 50);
        QCOMPARE(m_other->count("Items"), 2);
        if (m_default) {
            QCOMPARE(m_default->count("Itemsout"), 0);
            QCOMPARE(m_default->count("Items"), 2);
            QCOMPARE(m_default->value("Items", 0, "remaining_quantity").toInt(), 50);
        }
        // Each database's own settings row stays as it was.
        QCOMPARE(m_chosen->value("Misc", 0, "pat").toString(), m_other->path());
    }

private:
    // From the welcome window through the log-in to the main window, its
    // lists shown.
    frmmain *logIn()
    {
        auto *welcome = testing::shownWindow<frmwelcome>();
        if (!welcome)
            return nullptr;
        welcome->cmdadmin->click();
        auto *login = testing::shownWindow<frmlogin>();
        if (!login)
            return nullptr;
        login->txtuser->setText("admin");
        login->txtpass->setText("pw");
        login->cmdenter->click();
        auto *main = testing::shownWindow<frmmain>();
        if (!main)
            return nullptr;
        if (!main->transactionPanelShown())
            main->cmdtrans->click();
        return main;
    }

    // One click on the run's item: one more unit out of the run's database.
    void clickOnce(frmmain *main, int expectedOut)
    {
        QCOMPARE(testing::entries(main->lstitem), QStringList({kChosen, "Chosen low"}));
        testing::clickEntryNamed(main->lstitem, kChosen);
        QCOMPARE(unitsOut(*m_chosen), expectedOut);
        QCOMPARE(m_other->count("Itemsout"), 0);
        if (m_default)
            QCOMPARE(m_default->count("Itemsout"), 0);
    }

    // Opens a window from the main window, looks up item 1 where the window
    // takes an item number, and closes it again: it shows the run's data
    // and none of the other databases'.
    void openAndClose(frmmain *main, const QString &entry)
    {
        QWidget *window = main->openEntry(entry);
        QVERIFY2(window, qPrintable(entry));
        if (auto *number = window->findChild<QLineEdit *>("txtitemno"))
            number->setText("1");
        const QStringList texts = shownTexts(window);
        for (const QString &foreign : kForeign)
            QVERIFY2(!texts.join('\n').contains(foreign), qPrintable(entry + ": " + foreign));
        const bool showsItems = entry != "nChange" && entry != "nAddItem" && entry != "nDeleteRemovedItems";
        if (showsItems)
            QVERIFY2(texts.join('\n').contains("Chosen "), qPrintable(entry + ": " + texts.join(", ")));
        window->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY2(main->isEnabled(), qPrintable(entry));
    }

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<TestDb> m_default, m_chosen, m_other;
};

QTEST_MAIN(TestRunsDatabase)
#include "test_runsdatabase.moc"
