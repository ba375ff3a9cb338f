// The login window: the exact comparison of the account, the emptied boxes,
// the database it checks against, the upgrade of an old plain-text
// password, Enter, the clock and the title animation.

#include "data/core/clock.h"
#include "data/stock/locations.h"
#include "data/stock/passwords.h"
#include "mainwindow/frmmain.h"
#include "startup/frmlogin.h"
#include "startup/frmwelcome.h"
#include "support/fixedclock.h"
#include "support/scriptedprompts.h"
#include "support/testdb.h"
#include "support/windows.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <optional>

using namespace inv;
using testing::shownWindow;
using testing::TestDb;

// Every slot starts from a new program folder made in init, and cleanup ends the run and puts the
// default locale back to C, so neither a run nor a locale set by one row reaches the next.
class TestLogin : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // One hash for the whole run: hashing is slow on purpose.
        m_hash = hashPassword("Secret 1");
        // Stops the run early if the value shared by the tests is not accepted as a hash, since
        // every later comparison of the stored pass column against m_hash relies on it.
        QVERIFY(isPasswordHash(m_hash));
    }

    // Assigning a new folder releases the previous QTemporaryDir, which removes its directory
    // along with the databases the last test made in it.
    void init() { m_dir = testing::newProgramFolder(); }

    void cleanup()
    {
        testing::endRun();
        // clock sets a US or German default locale; resetting it here keeps later tests' text from
        // depending on which clock row ran last.
        QLocale::setDefault(QLocale::c());
    }

    // Each refused row differs from the stored admin / "Secret 1" pair by one thing only: the case
    // of one box, or a blank before or after one of them. Since only the exact pair is admitted,
    // the check neither trims nor folds case on either box. The last row shows that two empty
    // boxes are refused too.
    void exactComparison_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("pass");
        QTest::addColumn<bool>("admitted");
        QTest::addRow("exact") << "admin"
                               << "Secret 1" << true;
        QTest::addRow("user in another case") << "Admin"
                                              << "Secret 1" << false;
        QTest::addRow("user with a leading blank") << " admin"
                                                   << "Secret 1" << false;
        QTest::addRow("user with a trailing blank") << "admin "
                                                    << "Secret 1" << false;
        QTest::addRow("password in another case") << "admin"
                                                  << "secret 1" << false;
        QTest::addRow("password with a leading blank") << "admin"
                                                       << " Secret 1" << false;
        QTest::addRow("password with a trailing blank") << "admin"
                                                        << "Secret 1 " << false;
        QTest::addRow("both empty") << ""
                                    << "" << false;
    }

    void exactComparison()
    {
        if (testing::onServer())
            QSKIP("the first log-in checks the default database's account, which is always a file");
        QFETCH(QString, user);
        QFETCH(QString, pass);
        QFETCH(bool, admitted);
        TestDb db(m_dir->path());
        // The fourth argument is the database that the default one names as chosen; naming itself
        // keeps the login and the main window on this one file.
        db.misc("admin", m_hash, {}, db.path());
        // Message boxes shown from here on are captured in prompts.messages instead of waiting for
        // a user, so the test can read their text and title.
        testing::ScriptedPrompts prompts;
        // load returns null when the run cannot start, and the QVERIFY then ends the row before
        // any box is touched.
        QPointer<frmlogin> login = load();
        QVERIFY(login);

        login->txtuser->setText(user);
        login->txtpass->setText(pass);
        // The click runs the whole check before it returns: the message, the emptied boxes and any
        // main window are already there for the comparisons below.
        login->cmdenter->click();

        // Exactly one message either way: success is announced as well as refusal.
        QCOMPARE(prompts.messages.size(), 1);
        QCOMPARE(prompts.last().text,
                 admitted ? QString("Login successful!") : QString("User Name and/or Password is invalid"));
        QCOMPARE(prompts.last().title, admitted ? QString("Welcome") : QString("Access Denied!"));
        // Both boxes are emptied after every attempt, admitted or not, so a refused user starts
        // typing again from nothing.
        QCOMPARE(login->txtuser->text(), QString());
        QCOMPARE(login->txtpass->text(), QString());
        QCOMPARE(bool(shownWindow<frmmain>()), admitted);
        if (admitted)
            QVERIFY(!shownWindow<frmmain>()->restrictedMode());
        // An admitted login hides this window behind the main window; a refused one stays up with
        // the focus back on the user name box.
        QCOMPARE(login->isVisible(), !admitted);
        if (!admitted)
            QCOMPARE(login->focusWidget(), login->txtuser);
        // Whatever was typed, the stored value must be the same hash afterwards: a refusal does
        // not touch the account, and a login checked against a hash does not store it again.
        QCOMPARE(db.value("Misc", 0, "pass").toString(), m_hash);
        VERIFY_PROMPTS(prompts);
    }

    void firstLoginOfARunUsesTheDefaultDatabase()
    {
        // On a file the chosen database is another file, which the default
        // one names; on the server it is the server database the default
        // file points at, whose own account is admin / pw (the test set-up's).
        std::optional<TestDb> chosenFile;
        // The default database sits in the test folder; on a server TestDb gives it the server's
        // location instead, which is why the two set-ups below differ.
        TestDb def(m_dir->path());
        QString firstPass = "Secret 1";
        if (testing::onServer()) {
            // On a server, clerk and the item go into the default database itself, which is also
            // the chosen one, and the first login uses the set-up's admin / pw.
            def.misc("clerk", "chosen pw").item("1", "Toner", 3, 10);
            firstPass = "pw";
        } else {
            chosenFile.emplace(m_dir->path(), "Chosen.mdb");
            chosenFile->misc("clerk", "chosen pw").item("1", "Toner", 3, 10);
            // On a file, admin with the shared hash lives only in the default file, which names
            // Chosen.mdb as its choice; clerk lives only in Chosen.mdb.
            def.misc("admin", m_hash, {}, chosenFile->path());
        }
        // chosen refers to whichever database the run ends up on, so the checks below read the
        // same on a file and on a server.
        const TestDb &chosen = chosenFile ? *chosenFile : def;
        testing::ScriptedPrompts prompts;
        QPointer<frmlogin> login = load();
        QVERIFY(login);
        // Loading the login window already settles the session on the chosen location, before
        // anyone logs in.
        QCOMPARE(testing::session()->location(), chosen.path());

        // The chosen file's account does not open the first login...
        enter(login, "clerk", "chosen pw");
        // Refused, because the first login of a run checks the default database, where clerk does
        // not exist.
        QCOMPARE(prompts.last().title, QString("Access Denied!"));
        // ...the default database's does, and the main window works on the
        // chosen file.
        enter(login, "admin", firstPass);
        QCOMPARE(prompts.last().text, QString("Login successful!"));
        frmmain *main = shownWindow<frmmain>();
        QVERIFY(main);
        // The records connection of the main window points at the chosen database, even though the
        // account came from the default one.
        QCOMPARE(testing::session()->records()->path(), chosen.path());

        // After logging out, the next login checks the chosen file.
        delete main;
        // The new login window is loaded within the same run, without startRun, so it is not the
        // first login and checks the chosen database instead.
        login = testing::loadWindow<frmlogin>();
        QVERIFY(login);
        enter(login, "admin", firstPass);
        QCOMPARE(prompts.last().title, QString("Access Denied!"));
        enter(login, "clerk", "chosen pw");
        QCOMPARE(prompts.last().text, QString("Login successful!"));
        // Four messages in all: one refusal and one success for each of the two login windows.
        QCOMPARE(prompts.messages.size(), 4);
        VERIFY_PROMPTS(prompts);
    }

    void plainTextPasswordIsReplacedByItsHash()
    {
        if (testing::onServer())
            QSKIP("the first log-in checks the default database's account, which is always a file");
        TestDb db(m_dir->path());
        // The account is stored with its password as plain text rather than a hash.
        db.misc("admin", "old pw", {}, db.path());
        testing::ScriptedPrompts prompts;
        QPointer<frmlogin> login = load();
        QVERIFY(login);

        // A plain-text password is compared exactly too: "Old pw" is refused and the stored text
        // stays as it was.
        enter(login, "admin", "Old pw");
        QCOMPARE(prompts.last().title, QString("Access Denied!"));
        QCOMPARE(db.value("Misc", 0, "pass").toString(), QString("old pw"));

        enter(login, "admin", "old pw");
        QCOMPARE(prompts.last().text, QString("Login successful!"));
        // After the matching plain password the column holds a value that is a hash, that
        // checkPassword accepts for "old pw", and the user column is unchanged.
        const QString stored = db.value("Misc", 0, "pass").toString();
        QVERIFY(isPasswordHash(stored));
        QVERIFY(checkPassword(stored, "old pw"));
        QCOMPARE(db.value("Misc", 0, "User").toString(), QString("admin"));

        // The next login is checked against the hash.
        testing::deleteAllWindows();
        // deleteAllWindows followed by load starts a new run, so this is again a first login on
        // the same file, now checked against the stored hash.
        login = load();
        QVERIFY(login);
        enter(login, "admin", "old pw");
        QCOMPARE(prompts.last().text, QString("Login successful!"));
        // A login checked against a hash leaves the stored value as it is, identical to the one
        // written by the upgrade.
        QCOMPARE(db.value("Misc", 0, "pass").toString(), stored);
        VERIFY_PROMPTS(prompts);
    }

    void enterInEitherBoxClicksEnter_data()
    {
        QTest::addColumn<QString>("box");
        QTest::addRow("user name") << "txtuser";
        QTest::addRow("password") << "txtpass";
    }

    void enterInEitherBoxClicksEnter()
    {
        QFETCH(QString, box);
        TestDb db(m_dir->path());
        db.misc("admin", m_hash, {}, db.path());
        testing::ScriptedPrompts prompts;
        frmlogin *login = load();
        QVERIFY(login);
        // The key events below are sent to a widget of this window; waiting until it is active
        // keeps them from reaching another window.
        QVERIFY(QTest::qWaitForWindowActive(login));
        // The row names the box by object name, so both boxes are found and driven the same way.
        auto *edit = login->findChild<QLineEdit *>(box);
        edit->setFocus();
        // "nobody" goes into one box only and the other stays empty, so the attempt is refused;
        // one refusal message proves that Return in that box ran the same check as cmdenter.
        QTest::keyClicks(edit, "nobody");
        QTest::keyClick(edit, Qt::Key_Return);
        QCOMPARE(prompts.messages.size(), 1);
        QCOMPARE(prompts.last().title, QString("Access Denied!"));
        VERIFY_PROMPTS(prompts);
    }

    void logOutReturnsToTheWelcomeWindow()
    {
        TestDb db(m_dir->path());
        db.misc("admin", m_hash, {}, db.path());
        testing::ScriptedPrompts prompts;
        frmlogin *login = load();
        QVERIFY(login);
        // The exit button of the login window reads Log-out, and the password box masks what is
        // typed.
        QCOMPARE(login->cmdexit->text(), QString("&Log-out"));
        QCOMPARE(login->txtpass->echoMode(), QLineEdit::Password);
        // Log-out hides this window and shows the welcome window with its Admin button, without
        // opening the main window.
        login->cmdexit->click();
        QVERIFY(!login->isVisible());
        frmwelcome *welcome = shownWindow<frmwelcome>();
        QVERIFY(welcome);
        QVERIFY(welcome->cmdadmin->isVisible());
        QVERIFY(!shownWindow<frmmain>());
        VERIFY_PROMPTS(prompts);
    }

    // On a server, back at the welcome window after a log-out, Admin leads
    // to the log-in again, where the server's own account opens: no file is
    // asked for (the dialog cannot take the server's address) and nothing
    // of this computer is written into the server's Misc row.
    void logOutAndInAgainOnAServer()
    {
        if (!testing::onServer())
            QSKIP("on a file, a chosen file without a choice of its own is asked for again");
        TestDb def(m_dir->path());
        def.misc("clerk", "chosen pw").item("1", "Toner", 3, 10);
        testing::ScriptedPrompts prompts;
        // This run starts at the welcome window, so the login is reached through Admin as a user
        // would reach it.
        QVERIFY(testing::startRun());
        QPointer<frmwelcome> welcome = testing::loadWindow<frmwelcome>();
        QVERIFY(welcome);
        welcome->cmdadmin->click();
        frmlogin *login = shownWindow<frmlogin>();
        QVERIFY(login);
        enter(login, "admin", "pw");
        QCOMPARE(prompts.last().text, QString("Login successful!"));
        QPointer<frmmain> main = shownWindow<frmmain>();
        QVERIFY(main);

        // Logging out goes through the main window's own menu action rather than deleting the
        // window.
        main->mLogOut->trigger();
        // The main window goes away by deferred deletion; running the posted deletes here is what
        // lets the QPointer become null before the check.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!main);
        welcome = shownWindow<frmwelcome>();
        QVERIFY(welcome);
        welcome->cmdadmin->click();
        login = shownWindow<frmlogin>();
        QVERIFY(login);
        // This second login of the run is checked against the chosen database, on a server the
        // same one, where clerk exists.
        enter(login, "clerk", "chosen pw");
        QCOMPARE(prompts.last().text, QString("Login successful!"));
        // No file dialog was counted during the whole run, and the pat column of the Misc row is
        // still null.
        QCOMPARE(prompts.fileDialogs, 0);
        QVERIFY(def.value("Misc", 0, "pat").isNull());
        VERIFY_PROMPTS(prompts);
    }

    void clock_data()
    {
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<QString>("shown");
        // The same instant in two locales: the clock follows the default QLocale's time format,
        // 12-hour with AM/PM for the US, 24-hour for German.
        QTest::addRow("English (United States)") << QLocale(QLocale::English, QLocale::UnitedStates) << "2:05:09 PM";
        QTest::addRow("German") << QLocale(QLocale::German, QLocale::Germany) << "14:05:09";
    }

    void clock()
    {
        QFETCH(QLocale, locale);
        QFETCH(QString, shown);
        QLocale::setDefault(locale);
        TestDb db(m_dir->path());
        db.misc("admin", m_hash, {}, db.path());
        frmlogin *login = load();
        QVERIFY(login);
        // Before its first tick the label still shows its design caption.
        QCOMPARE(login->Label3->text(), QString("Label3"));

        // The fixed time is 14:05:09 plus 250 milliseconds, which gives both the shown text and
        // the delay to the next tick.
        testing::FixedClock fixed(QDateTime(QDate(2026, 3, 4), QTime(14, 5, 9, 250)));
        // With Timer1 stopped the window's own tick cannot run between setting the clock and
        // reading the label, so the call below is the only tick.
        login->Timer1->stop();
        login->Timer1_Timer();
        QString text = login->Label3->text();
        // Some locale data put a narrow no-break space before PM; replacing it lets one expected
        // string serve.
        text.replace(QChar(0x202F), QLatin1Char(' ')); // a narrow blank before AM/PM
        QCOMPARE(text, shown);
        // Next tick just after the next second begins, not every millisecond.
        QVERIFY(login->Timer1->isActive());
        QVERIFY(login->Timer1->isSingleShot());
        // Worked through: 250 ms into the second, the next second begins 1000 - 250 = 750 ms
        // later; the upper bound of 770 allows a little slack in the computed delay.
        QVERIFY2(login->Timer1->interval() >= 750 && login->Timer1->interval() <= 770,
                 qPrintable(QString::number(login->Timer1->interval())));
    }

    void titleCycle_data()
    {
        QTest::addColumn<int>("ticks");
        QTest::addColumn<QString>("caption");
        // The caption types "Inventory System" one letter a tick for 16 ticks, then drops its
        // first letter a tick for 16 more down to empty, and tick 33 starts typing again.
        const char *const captions[] = {
            "I",
            "In",
            "Inv",
            "Inve",
            "Inven",
            "Invent",
            "Invento",
            "Inventor",
            "Inventory",
            "Inventory ",
            "Inventory S",
            "Inventory Sy",
            "Inventory Sys",
            "Inventory Syst",
            "Inventory Syste",
            "Inventory System",
            "nventory System",
            "ventory System",
            "entory System",
            "ntory System",
            "tory System",
            "ory System",
            "ry System",
            "y System",
            " System",
            "System",
            "ystem",
            "stem",
            "tem",
            "em",
            "m",
            "",
            "I", // the next cycle
        };
        // Counting from 1, row "tick n" makes n calls of Timer2_Timer on a new window.
        int tick = 0;
        for (const char *caption : captions) {
            ++tick;
            QTest::addRow("tick %d", tick) << tick << QString(caption);
        }
    }

    void titleCycle()
    {
        QFETCH(int, ticks);
        QFETCH(QString, caption);
        // Built directly, without a run or show, so the window's state is its constructed one.
        frmlogin login(testing::session());
        // Stopping Timer2 leaves only the explicit calls below to advance the caption.
        login.Timer2->stop();
        // At 100 ms a tick, a whole cycle of 32 ticks lasts 3.2 seconds.
        QCOMPARE(login.Timer2->interval(), 100);
        QCOMPARE(login.Label4->text(), QString());
        for (int i = 0; i < ticks; ++i)
            login.Timer2_Timer();
        QCOMPARE(login.Label4->text(), caption);
        // It starts at its own place (2130 twips), sized to its text.
        QCOMPARE(login.Label4->x(), 142);
        QCOMPARE(login.Label4->width(), caption.isEmpty() ? 0 : login.Label4->sizeHint().width());
    }

    void titleStartsTypingAtEveryLoading()
    {
        // A window closed while erasing leaves the next one typing again.
        {
            frmlogin closedWhileErasing(testing::session());
            // Twenty ticks take this window past the 16 of typing and four letters into erasing.
            for (int i = 0; i < 20; ++i)
                closedWhileErasing.Timer2_Timer();
        }
        // Its first tick shows "I": the typing position starts over with each new window instead
        // of carrying on from the one destroyed above.
        frmlogin login(testing::session());
        login.Timer2_Timer();
        QCOMPARE(login.Label4->text(), QString("I"));
    }

private:
    // A run as far as the login window, as the welcome window opens it.
    static frmlogin *load() { return testing::startRun() ? testing::loadWindow<frmlogin>() : nullptr; }

    // Fills both boxes and clicks cmdenter as a user would; setText replaces any earlier text, so
    // no clearing is needed between attempts.
    static void enter(frmlogin *login, const QString &user, const QString &pass)
    {
        login->txtuser->setText(user);
        login->txtpass->setText(pass);
        login->cmdenter->click();
    }

    // Hash of "Secret 1", made once in initTestCase and stored as the admin password by most
    // tests.
    QString m_hash;
    // Folder of the current test, replaced in init.
    std::unique_ptr<QTemporaryDir> m_dir;
};

QTEST_MAIN(TestLogin)
#include "test_login.moc"
