// The welcome window: its two faces, the one-time choice of the database
// file, and the ways in (User, Admin, Enter).

#include "data/engines/file/sqlcipherconnection.h"
#include "data/stock/locations.h"
#include "mainwindow/frmmain.h"
#include "startup/frmlogin.h"
#include "startup/frmwelcome.h"
#include "support/hookedconnection.h"
#include "support/scriptedprompts.h"
#include "support/testdb.h"
#include "support/windows.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>

using namespace inv;
using testing::shownWindow;
using testing::TestDb;
namespace Prompts = inv::ui::Prompts;

// Each test starts from a new program folder made by init, and cleanup ends whatever run the test
// started. Databases are made per test inside that folder.
class TestWelcome : public QObject {
    Q_OBJECT

private slots:
    void init() { m_dir = testing::newProgramFolder(); }

    void cleanup() { testing::endRun(); }

    // Each row gives whether the default database has an account, the company name stored with it,
    // and the label text expected. An absent name and an empty name both show as empty text.
    void faces_data()
    {
        QTest::addColumn<bool>("account");
        QTest::addColumn<QVariant>("coname");
        QTest::addColumn<QString>("shown");
        QTest::addRow("first run") << false << QVariant() << "";
        QTest::addRow("company name") << true << QVariant("Acme Stores") << "Acme Stores";
        QTest::addRow("no company name") << true << QVariant() << "";
        QTest::addRow("empty company name") << true << QVariant("") << "";
    }

    // With no account only Create is shown; with one, User and Admin take its place. Exit is shown
    // on both faces.
    void faces()
    {
        QFETCH(bool, account);
        QFETCH(QVariant, coname);
        QFETCH(QString, shown);
        // The TestDb over the program folder is the default database. Its Misc row, which holds
        // the account and company name, is written only in rows that ask for an account.
        TestDb db(m_dir->path());
        if (account)
            db.misc("admin", "pw", coname);
        testing::ScriptedPrompts prompts;
        // load returns null when the run does not start, and the next check catches that.
        frmwelcome *welcome = load();
        QVERIFY(welcome);
        QCOMPARE(welcome->windowTitle(), QString("Welcome"));
        QCOMPARE(welcome->cmdcreate->isVisible(), !account);
        QCOMPARE(welcome->cmduser->isVisible(), account);
        QCOMPARE(welcome->cmdadmin->isVisible(), account);
        QVERIFY(welcome->cmdexit->isVisible());
        QCOMPARE(welcome->cmdcreate->text(), QString("&Create user name and password"));
        QCOMPARE(welcome->lblconame->text(), shown);
        QCOMPARE(welcome->Label1->text(), QString("Inventory System"));
        if (!account) {
            // Enter clicks Admin, which the first-run face does not offer.
            QTest::keyClick(welcome, Qt::Key_Return);
            // With Admin hidden, Enter leads nowhere: no login window opens and no message is
            // shown.
            QVERIFY(!shownWindow<frmlogin>());
            QVERIFY(prompts.messages.isEmpty());
        }
        VERIFY_PROMPTS(prompts);
    }

    // The company name starts at its own place (1920 twips), sized to its
    // text; a long one runs off the window's right edge only.
    void companyNameStartsAtItsPlace_data()
    {
        // Two names that fall on either side of the window's width. The 10-character limit used in
        // the test only tells these apart: 4 characters stay inside, while the 50-character name
        // runs off.
        QTest::addColumn<QString>("coname");
        QTest::addRow("short") << "Acme";
        QTest::addRow("long") << "Northern Provincial Stationery and Office Supplies";
    }

    void companyNameStartsAtItsPlace()
    {
        QFETCH(QString, coname);
        TestDb db(m_dir->path());
        db.misc("admin", "pw", coname);
        testing::ScriptedPrompts prompts;
        frmwelcome *welcome = load();
        QVERIFY(welcome);
        const QRect shown = welcome->lblconame->geometry();
        // At 15 twips a pixel (96 dots an inch), 1920 twips is 128 pixels, which is the expected
        // left edge.
        QCOMPARE(shown.topLeft(), QPoint(128, 16));
        // The width equals the size hint, so the label grows with its text instead of clipping it.
        // The next check confirms that the whole name fits.
        QCOMPARE(shown.width(), welcome->lblconame->sizeHint().width());
        QVERIFY(shown.width() >= QFontMetrics(welcome->lblconame->font()).horizontalAdvance(coname));
        // right() is the last pixel column inside the label, so right() at or past the window's
        // width means some of the name lies beyond the right edge.
        const bool runsOff = shown.right() >= welcome->width();
        QCOMPARE(runsOff, coname.size() > 10);
    }

    // Each row gives the button clicked and what the scripted file dialog returns: a usable
    // records database, a cancel, or a file that cannot be used. The "otherkey" and "notable"
    // files are made by makeBadDatabase under those names.
    void databaseChoice_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("file"); // what the dialog returns
        QTest::addRow("User, records database") << "cmduser"
                                                << "records";
        QTest::addRow("Admin, records database") << "cmdadmin"
                                                 << "records";
        QTest::addRow("User, cancelled") << "cmduser"
                                         << "cancel";
        QTest::addRow("Admin, cancelled") << "cmdadmin"
                                          << "cancel";
        QTest::addRow("Admin, text file") << "cmdadmin"
                                          << "text";
        QTest::addRow("User, empty file") << "cmduser"
                                          << "empty";
        QTest::addRow("Admin, another key") << "cmdadmin"
                                            << "otherkey";
        QTest::addRow("User, no Misc table") << "cmduser"
                                             << "notable";
    }

    void databaseChoice()
    {
        QFETCH(QString, button);
        QFETCH(QString, file);
        // The default database has an account but an empty pat in its Misc row, so the click asks
        // for a file instead of going in.
        TestDb def(m_dir->path());
        def.misc("admin", "pw", {}, QString(""));
        // chosen starts as Chosen.mdb in the folder. For the text and empty rows it becomes the
        // path writeFile returns, and for cancel the dialog answers with an empty string.
        QString chosen = m_dir->filePath("Chosen.mdb");
        std::optional<TestDb> chosenDb;
        if (file == "records") {
            chosenDb.emplace(m_dir->path(), "Chosen.mdb");
            chosenDb->misc("other", "pw2");
        } else if (file == "text")
            chosen = testing::writeFile(m_dir->path(), "Chosen.mdb", "item;quantity\nToner;3\n");
        else if (file == "empty")
            chosen = testing::writeFile(m_dir->path(), "Chosen.mdb", {});
        else if (file != "cancel")
            testing::makeBadDatabase(chosen, file);

        testing::ScriptedPrompts prompts;
        // The scripted dialog answers once, with the chosen path, or with an empty string for
        // cancel.
        prompts.chooseFile(file == "cancel" ? QString() : chosen);
        frmwelcome *welcome = load();
        QVERIFY(welcome);
        welcome->findChild<QPushButton *>(button)->click();

        // Exactly one file dialog is shown, and the first message is the Choose DataBase file
        // prompt under the program's title.
        QCOMPARE(prompts.fileDialogs, 1);
        QVERIFY(!prompts.messages.isEmpty());
        QCOMPARE(prompts.messages[0].text, QString("Choose DataBase file"));
        QCOMPARE(prompts.messages[0].title, Prompts::applicationTitle());
        // Only a records database is stored, and a cancel adds nothing. Each other file adds one
        // message naming it as unusable, so the count is 1 or 2.
        const bool stored = file == "records";
        const bool refused = !stored && file != "cancel";
        QCOMPARE(prompts.messages.size(), refused ? 2 : 1);
        if (refused) {
            const testing::ShownMessage &m = prompts.messages[1];
            QVERIFY2(m.text.contains(chosen) && m.text.contains("cannot be used"), qPrintable(m.text));
            QCOMPARE(m.title, Prompts::applicationTitle());
        }
        // The path goes into the default database's row; the chosen file is
        // left alone.
        QCOMPARE(def.value("Misc", 0, "pat").toString(), stored ? chosen : QString(""));
        // The session's location follows that choice: the chosen file when it is stored, the
        // default database otherwise.
        QCOMPARE(testing::session()->location(), stored ? chosen : def.path());
        // The chosen database's own Misc row keeps a null pat.
        if (chosenDb)
            QVERIFY(chosenDb->value("Misc", 0, "pat").isNull());
        // Nothing else happens: the user clicks again to go on.
        QVERIFY(welcome->isVisible());
        QVERIFY(welcome->cmduser->isVisible() && welcome->cmdadmin->isVisible());
        QVERIFY(!shownWindow<frmlogin>());
        QVERIFY(!shownWindow<frmmain>());
        VERIFY_PROMPTS(prompts);
    }

    // Each row gives the button and whether the default database already remembers the chosen
    // file.
    void waysIn_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<bool>("chosenBefore");
        QTest::addRow("User, file chosen") << "cmduser" << true;
        QTest::addRow("Admin, file chosen") << "cmdadmin" << true;
        QTest::addRow("User, no file yet") << "cmduser" << false;
        QTest::addRow("Admin, no file yet") << "cmdadmin" << false;
    }

    void waysIn()
    {
        QFETCH(QString, button);
        QFETCH(bool, chosenBefore);
        // Chosen.mdb has its own account and one item. The default database is written through a
        // temporary TestDb and remembers Chosen.mdb's path only in the chosenBefore rows.
        TestDb chosen(m_dir->path(), "Chosen.mdb");
        chosen.misc("other", "pw2").item("1", "Toner", 3, 10);
        TestDb(m_dir->path()).misc("admin", "pw", {}, chosenBefore ? QVariant(chosen.path()) : QVariant());

        testing::ScriptedPrompts prompts;
        // A QPointer is used because going in may delete the welcome window; a null pointer then
        // counts as not visible.
        QPointer<frmwelcome> welcome = load();
        QVERIFY(welcome);
        QPushButton *way = welcome->findChild<QPushButton *>(button);
        // With no file remembered, the first click only asks for the file and leaves the welcome
        // window up, and the second click goes in. That is why one message is expected here and
        // none when the file was remembered.
        if (!chosenBefore) {
            prompts.chooseFile(chosen.path());
            way->click();
            QCOMPARE(prompts.fileDialogs, 1);
            QVERIFY(welcome->isVisible());
        }
        way->click();
        QCOMPARE(prompts.messages.size(), chosenBefore ? 0 : 1);
        QVERIFY(!welcome || !welcome->isVisible());
        // Admin stops at the login window; the main window must not open yet.
        if (button == "cmdadmin") {
            QVERIFY(shownWindow<frmlogin>());
            QVERIFY(!shownWindow<frmmain>());
            // The login checks its connection on the chosen file.
            QCOMPARE(testing::session()->location(), chosen.path());
        } else {
            // No password: straight to the main window, on the chosen file.
            QVERIFY(!shownWindow<frmlogin>());
            // User goes straight to the main window in restricted mode, with Add disabled and the
            // records opened from the chosen file.
            frmmain *main = shownWindow<frmmain>();
            QVERIFY(main);
            QVERIFY(main->restrictedMode());
            QVERIFY(!main->cmdadd->isEnabled());
            QCOMPARE(testing::session()->records()->path(), chosen.path());
        }
        VERIFY_PROMPTS(prompts);
    }

    // After going in as User, Log out in the restricted window must delete it and bring back a
    // welcome window. Admin then logs in to the full main window, and no welcome window is left.
    void logOutFromRestrictedModeThenAdmin()
    {
        TestDb def(m_dir->path());
        def.misc("admin", "pw", {}, def.path()).item("1", "Toner", 3, 10);
        testing::ScriptedPrompts prompts;
        frmwelcome *welcome = load();
        QVERIFY(welcome);
        welcome->cmduser->click();
        QPointer<frmmain> restricted = shownWindow<frmmain>();
        QVERIFY(restricted && restricted->restrictedMode());

        restricted->mLogOut->trigger();
        // The window's deletion is deferred. Delivering the posted DeferredDelete events here is
        // what lets the QPointer become null before it is checked.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!restricted);
        // The welcome window is looked up again, because the one shown now need not be the one
        // loaded first.
        welcome = shownWindow<frmwelcome>();
        QVERIFY(welcome);
        QVERIFY(welcome->cmdadmin->isVisible());

        welcome->cmdadmin->click();
        frmlogin *login = shownWindow<frmlogin>();
        QVERIFY(login);
        login->txtuser->setText("admin");
        login->txtpass->setText("pw");
        login->cmdenter->click();
        QCOMPARE(prompts.last().text, QString("Login successful!"));
        frmmain *full = shownWindow<frmmain>();
        QVERIFY(full);
        QVERIFY(!full->restrictedMode());
        // Full mode shows Add, enables trans and shows the Action menu, none of which restricted
        // mode is expected to offer.
        QVERIFY(full->cmdadd->isVisible() && full->cmdtrans->isEnabled());
        QVERIFY(full->mAction->menuAction()->isVisible());
        QCOMPARE(testing::shownWindows<frmwelcome>(), 0);
        VERIFY_PROMPTS(prompts);
    }

    // A remembered file that went missing or bad does not lock the user
    // out: the welcome window says so and asks for the file again.
    void rememberedFileThatCannotBeUsedIsChosenAgain()
    {
        // The default database remembers Gone.mdb, a path where no file was ever made.
        TestDb def(m_dir->path());
        const QString gone = m_dir->filePath("Gone.mdb");
        def.misc("admin", "pw", {}, gone);
        TestDb chosen(m_dir->path(), "Chosen.mdb");
        chosen.misc("admin", "pw");

        testing::ScriptedPrompts prompts;
        frmwelcome *welcome = load();
        QVERIFY(welcome);
        // The problem is reported once, while the window loads, naming the file and asking for it
        // again. The session stays on the default database.
        QCOMPARE(prompts.messages.size(), 1);
        QVERIFY2(prompts.last().text.contains(gone) && prompts.last().text.contains("again"),
                 qPrintable(prompts.last().text));
        QCOMPARE(testing::session()->location(), def.path());

        // The next Admin click asks for the file and stores its path, but does not go on to the
        // login window. Only a second click does that.
        prompts.chooseFile(chosen.path());
        welcome->cmdadmin->click();
        QCOMPARE(prompts.messages[1].text, QString("Choose DataBase file"));
        QCOMPARE(def.value("Misc", 0, "pat").toString(), chosen.path());
        QVERIFY(!shownWindow<frmlogin>());

        welcome->cmdadmin->click();
        QVERIFY(shownWindow<frmlogin>());
        QCOMPARE(testing::session()->location(), chosen.path());
        VERIFY_PROMPTS(prompts);
    }

    // A remembered server that cannot be reached when the window opens is
    // down for now, not a wrong choice: User and Admin try it again, and
    // never ask for a file (the dialog cannot take a server's address).
    void unreachableServerIsTriedAgain()
    {
        // The server location is handled apart from files by the factory below. stand is a file
        // database that answers in its place once the server is up.
        const QString server = QStringLiteral("postgresql:///stock?host=/nowhere");
        TestDb def(m_dir->path());
        def.misc("admin", "pw", {}, server);
        TestDb stand(m_dir->path(), "Server.mdb"); // stands in for the server's database
        stand.misc("clerk", "pw2").item("1", "Toner", 3, 10);
        bool down = true;
        // For this test's scope, file paths open as usual. The server location throws an
        // Unreachable RecordsError while down is true, and after that opens stand's file.
        testing::ScopedFactory factory([&](const QString &path) -> std::shared_ptr<Connection> {
            if (path != server)
                return SqlCipherConnection::open(path);
            if (down)
                throw RecordsError(path, "no server answers there", RecordsError::Kind::Unreachable);
            return SqlCipherConnection::open(stand.path());
        });

        testing::ScriptedPrompts prompts;
        frmwelcome *welcome = load();
        QVERIFY(welcome);
        // Exactly one message is shown at load: the server cannot be reached, with a hint to try
        // User or Admin again.
        QCOMPARE(prompts.messages.size(), 1);
        QVERIFY2(prompts.last().text.contains("cannot be reached")
                     && prompts.last().text.contains("Click User or Admin to try again"),
                 qPrintable(prompts.last().text));
        QVERIFY(welcome->cmdadmin->isVisible());

        welcome->cmdadmin->click(); // still down: said again, nothing else
        QCOMPARE(prompts.messages.size(), 2);
        QVERIFY(prompts.last().text.contains("cannot be reached"));
        QVERIFY(!shownWindow<frmlogin>());

        // Once the server answers, Admin reaches the login window on the server location. No file
        // dialog opens, no message is added, and pat still holds the server location.
        down = false;
        welcome->cmdadmin->click();
        QVERIFY(shownWindow<frmlogin>());
        QCOMPARE(testing::session()->location(), server);
        QCOMPARE(prompts.fileDialogs, 0);
        QCOMPARE(prompts.messages.size(), 2);
        QCOMPARE(def.value("Misc", 0, "pat").toString(), server);
        VERIFY_PROMPTS(prompts);
    }

    // Enter must open the login window whichever of the three buttons has focus, Exit included.
    void enterClicksAdmin_data()
    {
        QTest::addColumn<QString>("focus");
        QTest::addRow("focus on User") << "cmduser";
        QTest::addRow("focus on Admin") << "cmdadmin";
        QTest::addRow("focus on Exit") << "cmdexit";
    }

    void enterClicksAdmin()
    {
        QFETCH(QString, focus);
        TestDb def(m_dir->path());
        def.misc("admin", "pw", {}, def.path());
        testing::ScriptedPrompts prompts;
        frmwelcome *welcome = load();
        QVERIFY(welcome);
        // The window must be active so that the key goes to the focused button.
        QVERIFY(QTest::qWaitForWindowActive(welcome));
        QPushButton *focused = welcome->findChild<QPushButton *>(focus);
        focused->setFocus();
        QTest::keyClick(focused, Qt::Key_Return);
        QVERIFY(shownWindow<frmlogin>());
        QVERIFY(!shownWindow<frmmain>());
        VERIFY_PROMPTS(prompts);
    }

    void failedMainWindowLeadsBackToWelcome()
    {
        TestDb def(m_dir->path());
        def.misc("admin", "pw", {}, def.path());
        testing::ScriptedPrompts prompts;
        QPointer<frmwelcome> welcome = load();
        QVERIFY(welcome);

        // User opens the check connection, then the main window's load
        // opens the records connection: that one fails.
        int opens = 0;
        // Only the second connection opened throws; the first and any later ones open normally.
        inv::setConnectionFactory([&opens](const QString &path) -> std::shared_ptr<Connection> {
            if (++opens == 2)
                throw RecordsError(path, "the disk is gone");
            return SqlCipherConnection::open(path);
        });
        welcome->cmduser->click();
        // The plain factory is put back straight after the click, so nothing later in the test
        // fails to open.
        inv::setConnectionFactory(
            [](const QString &path) -> std::shared_ptr<Connection> { return SqlCipherConnection::open(path); });

        // The failure shows up as one message with the error's text and no main window. The old
        // welcome window is gone or hidden, and exactly one new welcome window is shown with User.
        QCOMPARE(prompts.messages.size(), 1);
        QVERIFY(prompts.last().text.contains("the disk is gone"));
        QVERIFY(!shownWindow<frmmain>());
        QVERIFY(!welcome || !welcome->isVisible());
        frmwelcome *fresh = shownWindow<frmwelcome>();
        QVERIFY(fresh);
        QVERIFY(fresh->cmduser->isVisible());
        QCOMPARE(testing::shownWindows<frmwelcome>(), 1);
        VERIFY_PROMPTS(prompts);
    }

private:
    // A run as far as the welcome window.
    static frmwelcome *load() { return testing::startRun() ? testing::loadWindow<frmwelcome>() : nullptr; }

    // The program folder that init makes for each test.
    std::unique_ptr<QTemporaryDir> m_dir;
};

QTEST_MAIN(TestWelcome)
#include "test_welcome.moc"
