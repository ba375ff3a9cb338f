// Creating the account from the welcome window, and changing it from the
// main window: blanks, trimming, the two states of the change, the database
// that is written.

#include "data/stock/locations.h"
#include "data/stock/passwords.h"
#include "mainwindow/frmmain.h"
#include "startup/frmaccount.h"
#include "startup/frmuser.h"
#include "startup/frmwelcome.h"
#include "support/scriptedprompts.h"
#include "support/testdb.h"
#include "support/windows.h"

#include <QDir>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <optional>

using namespace inv;
using testing::shownWindow;
using testing::TestDb;

class TestAccount : public QObject {
    Q_OBJECT

private slots:
    // Hashed once for the whole class; the change tests seed the account row with this hash and
    // compare against it to prove nothing was rewritten.
    void initTestCase() { m_hash = hashPassword("pw"); }

    void init() { m_dir = testing::newProgramFolder(); }

    // Each test starts its own run, so the run is ended after every test; init gives each test a
    // fresh program folder.
    void cleanup() { testing::endRun(); }

    void create_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("pass");
        QTest::addColumn<QString>("storedUser"); // empty: refused
        // Rows with a non-empty storedUser expect the account written with the trimmed name; the
        // others expect a refusal.
        QTest::addRow("both empty") << ""
                                    << ""
                                    << "";
        QTest::addRow("user name of blanks") << "   "
                                             << "pw"
                                             << "";
        QTest::addRow("password of blanks") << "admin"
                                            << "   "
                                            << "";
        QTest::addRow("plain") << "admin"
                               << "pw"
                               << "admin";
        // Both values are trimmed before storing: the user is stored as "admin" and the hash must
        // match "my pw" with its blanks removed.
        QTest::addRow("surrounding blanks") << "  admin "
                                            << " my pw  "
                                            << "admin";
    }

    void create()
    {
        if (testing::onServer())
            QSKIP("the first run's account is made in the default database, which is always a file");
        QFETCH(QString, user);
        QFETCH(QString, pass);
        QFETCH(QString, storedUser);
        TestDb db(m_dir->path());
        testing::ScriptedPrompts prompts;
        frmwelcome *welcome = loadWelcome();
        QVERIFY(welcome);
        // The create button opens the account window and disables the welcome window while it is
        // open.
        welcome->cmdcreate->click();
        QPointer<frmaccount> account = shownWindow<frmaccount>();
        QVERIFY(account);
        QVERIFY(!welcome->isEnabled());
        QCOMPARE(account->txtpass->echoMode(), QLineEdit::Password);

        account->txtuser->setText(user);
        account->txtpass->setText(pass);
        account->cmdcreate->click();
        // Exactly one message appears whether the entry is refused or accepted.
        QCOMPARE(prompts.messages.size(), 1);
        // A window closed on success is deleted later; delivering the deferred deletes destroys it
        // so the QPointer below becomes null.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (storedUser.isEmpty()) {
            QCOMPARE(prompts.last().text, QString("Fill all boxes"));
            QCOMPARE(prompts.last().title, QString("Failed"));
            QCOMPARE(db.count("Misc"), 0);
            QVERIFY(account && account->isVisible());
            QCOMPARE(account->txtuser->text(), user); // nothing is emptied
            // On refusal the focus goes back to the user box for a second try, and the welcome
            // window stays disabled.
            QCOMPARE(account->focusWidget(), account->txtuser);
            QVERIFY(!welcome->isEnabled());
            QVERIFY(welcome->cmdcreate->isVisible());
        } else {
            QCOMPARE(prompts.last().text, QString("Account creation successful"));
            QCOMPARE(prompts.last().title, QString("Congratulation"));
            QCOMPARE(db.count("Misc"), 1);
            QCOMPARE(db.value("Misc", 0, "User").toString(), storedUser);
            const QString stored = db.value("Misc", 0, "pass").toString();
            QVERIFY(isPasswordHash(stored));
            QVERIFY(checkPassword(stored, pass.trimmed()));
            // Creation fills only the user and password; the company name and the other column
            // stay null.
            QVERIFY(db.value("Misc", 0, "pat").isNull());
            QVERIFY(db.value("Misc", 0, "coname").isNull());
            QVERIFY(!account);
            QVERIFY(welcome->isEnabled() && welcome->isVisible());
            QVERIFY(welcome->cmduser->isVisible() && welcome->cmdadmin->isVisible());
            // After an account exists, the welcome window swaps its create button for the user and
            // admin buttons.
            QVERIFY(!welcome->cmdcreate->isVisible());
        }
        VERIFY_PROMPTS(prompts);
    }

    void closingTheAccountWindowKeepsTheFirstRunFace()
    {
        if (testing::onServer())
            QSKIP("the first run's account is made in the default database, which is always a file");
        TestDb db(m_dir->path());
        frmwelcome *welcome = loadWelcome();
        QVERIFY(welcome);
        welcome->cmdcreate->click();
        // The disabled welcome window cannot be closed meanwhile.
        QVERIFY(!welcome->close());
        QVERIFY(welcome->isVisible());
        // Closing the account window without creating anything re-enables the welcome window and
        // keeps only the create button; no row is written.
        shownWindow<frmaccount>()->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!shownWindow<frmaccount>());
        QVERIFY(welcome->isEnabled());
        QVERIFY(welcome->cmdcreate->isVisible());
        QVERIFY(!welcome->cmduser->isVisible());
        QCOMPARE(db.count("Misc"), 0);
    }

    void changeRefusesEmptyBoxes_data()
    {
        QTest::addColumn<bool>("saving");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("pass");
        // Four refusals, each tried in both states of the window: eight rows in all.
        for (bool saving : {false, true}) {
            const char *state = saving ? "new" : "old";
            QTest::addRow("%s, both empty", state) << saving << ""
                                                   << "";
            QTest::addRow("%s, user name empty", state) << saving << ""
                                                        << "pw";
            QTest::addRow("%s, user name of blanks", state) << saving << "   "
                                                            << "pw";
            QTest::addRow("%s, password of blanks", state) << saving << "admin"
                                                           << "  ";
        }
    }

    void changeRefusesEmptyBoxes()
    {
        QFETCH(bool, saving);
        QFETCH(QString, user);
        QFETCH(QString, pass);
        TestDb db(m_dir->path());
        db.misc("admin", m_hash);
        testing::ScriptedPrompts prompts;
        frmuser *change = loadChange();
        QVERIFY(change);
        // To test the second state, a valid current account is entered first, which turns the
        // button into Save.
        if (saving) {
            enter(change, "admin", "pw");
            QCOMPARE(change->cmdenter->text(), QString("Save"));
        }
        enter(change, user, pass);
        QCOMPARE(prompts.messages.size(), 1);
        QCOMPARE(prompts.last().text, QString("Please fill empty box"));
        QCOMPARE(prompts.last().title, QString("Cannot Process..."));
        // State and boxes stay; nothing is written.
        QCOMPARE(change->cmdenter->text(), saving ? QString("Save") : QString("Enter"));
        QCOMPARE(change->txtuser->text(), user);
        QCOMPARE(change->txtpass->text(), pass);
        QCOMPARE(change->focusWidget(), change->txtuser);
        // The stored name and hash are compared with what was seeded, so a partial write would
        // show here.
        QCOMPARE(db.value("Misc", 0, "User").toString(), QString("admin"));
        QCOMPARE(db.value("Misc", 0, "pass").toString(), m_hash);
        VERIFY_PROMPTS(prompts);
    }

    void changeRefusesWrongCurrentAccount_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("pass");
        QTest::addRow("user in another case") << "Admin"
                                              << "pw";
        // Unlike creation, the current-account check does not trim or fold case: "Admin" and
        // "admin " are refused.
        QTest::addRow("user with a trailing blank") << "admin "
                                                    << "pw";
        QTest::addRow("wrong password") << "admin"
                                        << "pw2";
    }

    void changeRefusesWrongCurrentAccount()
    {
        QFETCH(QString, user);
        QFETCH(QString, pass);
        TestDb db(m_dir->path());
        db.misc("admin", m_hash);
        testing::ScriptedPrompts prompts;
        frmuser *change = loadChange();
        QVERIFY(change);
        enter(change, user, pass);
        QCOMPARE(prompts.messages.size(), 1);
        QCOMPARE(prompts.last().text, QString("Username and/or Password is invalid"));
        QCOMPARE(prompts.last().title, QString("Error"));
        // A wrong current account resets the window to its first state and empties both boxes,
        // unlike the empty-box refusal, which keeps them.
        QCOMPARE(change->cmdenter->text(), QString("Enter"));
        QCOMPARE(change->lbluser->text(), QString("Old Username:"));
        QCOMPARE(change->txtuser->text(), QString());
        QCOMPARE(change->txtpass->text(), QString());
        QCOMPARE(db.value("Misc", 0, "pass").toString(), m_hash);
        VERIFY_PROMPTS(prompts);
    }

    // The frame's top line stops at the caption "Please Enter" above it.
    void frameLineStopsAtTheCaption()
    {
        TestDb(m_dir->path()).misc("admin", "pw");
        frmuser *change = loadChange();
        QVERIFY(change);
        const QImage shown = change->grab().toImage();
        // The frame's top edge lies on Shape1's top row; a pixel five points in from its left
        // confirms the frame is drawn there at all.
        const int line = change->Shape1->y();
        QCOMPARE(shown.pixelColor(change->Shape1->x() + 5, line), QColor(Qt::black)); // the frame is there
        int black = 0;
        const QRect caption = change->Label1->geometry();
        // Across the caption's width, fewer than half the pixels on that row may be black, so a
        // caption 80 pixels wide allows at most 39 black pixels.
        for (int x = caption.left(); x <= caption.right(); ++x)
            black += shown.pixelColor(x, line) == QColor(Qt::black);
        QVERIFY2(black < caption.width() / 2, qPrintable(QString("%1 of %2").arg(black).arg(caption.width())));
    }

    void changeIsWrittenToTheDatabaseInUse()
    {
        // The main window works on a chosen database: the change goes there,
        // the default database keeps its account. On the server the chosen
        // database is the server's, which the default file names.
        std::optional<TestDb> chosenFile;
        TestDb def(m_dir->path());
        QStringList defaultAccount{"first", "first pw"};
        if (testing::onServer()) {
            def.misc("admin", m_hash).item("1", "Toner", 3, 10);
            defaultAccount = QStringList{"admin", "pw"}; // the default file's account, as the test set-up makes it
        } else {
            // With files, the chosen database is a second file; the default file keeps another
            // account and, as its fourth value, the chosen file's path, which the run follows.
            chosenFile.emplace(m_dir->path(), "Chosen.mdb");
            chosenFile->misc("admin", m_hash).item("1", "Toner", 3, 10);
            def.misc("first", "first pw", {}, chosenFile->path());
        }
        const TestDb &chosen = chosenFile ? *chosenFile : def;
        // Reads the default file's first account row directly, values 1 and 2, so the comparison
        // sees the raw stored user and password.
        const auto defaultFileAccount = [&] {
            auto file = testing::openLocation(QDir(m_dir->path()).filePath("Records.mdb"));
            const auto row = file->read("Misc", *file->firstKey("Misc"));
            return QStringList{row->values.value(1).toString(), row->values.value(2).toString()};
        };
        testing::ScriptedPrompts prompts;
        frmuser *change = loadChange();
        QVERIFY(change);
        QCOMPARE(change->windowTitle(), QString("Change Username/Password"));
        QCOMPARE(change->txtpass->echoMode(), QLineEdit::Normal);
        QCOMPARE(change->lbluser->text(), QString("Old Username:"));
        QCOMPARE(change->lblpass->text(), QString("Old Password:"));
        QCOMPARE(change->cmdenter->text(), QString("Enter"));
        // The button has the focus, so Enter clicks it; in a box Enter does
        // nothing, for the button is no default button.
        QVERIFY(QTest::qWaitForWindowActive(change));
        QCOMPARE(QApplication::focusWidget(), change->cmdenter);
        change->txtuser->setFocus();
        // Return in the user box must show no message, since the button is not a default button.
        QTest::keyClick(change->txtuser, Qt::Key_Return);
        QVERIFY(prompts.messages.isEmpty());

        change->txtuser->setText("admin");
        change->txtpass->setText("pw");
        change->cmdenter->setFocus();
        // Return on the focused button clicks it: the current account is accepted silently and the
        // window switches to New labels and Save.
        QTest::keyClick(change->cmdenter, Qt::Key_Return);
        QVERIFY(prompts.messages.isEmpty());
        QCOMPARE(change->lbluser->text(), QString("New Username:"));
        QCOMPARE(change->lblpass->text(), QString("New Password:"));
        QCOMPARE(change->cmdenter->text(), QString("Save"));
        QCOMPARE(change->txtuser->text(), QString());
        QCOMPARE(change->txtpass->text(), QString());

        // The new name and password are trimmed before writing, so "keeper" and "new pw" are
        // checked below.
        enter(change, "  keeper ", " new pw ");
        QCOMPARE(prompts.messages.size(), 1);
        QCOMPARE(prompts.last().text, QString("Account successfully change!"));
        QCOMPARE(prompts.last().title, QString("Success"));
        QCOMPARE(change->cmdenter->text(), QString("Enter"));
        QCOMPARE(change->lbluser->text(), QString("Old Username:"));
        QCOMPARE(change->txtuser->text(), QString());
        QCOMPARE(change->txtpass->text(), QString());
        QVERIFY(change->isVisible());

        QCOMPARE(chosen.value("Misc", 0, "User").toString(), QString("keeper"));
        const QString stored = chosen.value("Misc", 0, "pass").toString();
        QVERIFY(isPasswordHash(stored));
        QVERIFY(checkPassword(stored, "new pw"));
        // Only the database in use changes; the default file's account stays as it was set up.
        QCOMPARE(defaultFileAccount(), defaultAccount);
        QCOMPARE(chosen.count("Misc"), 1);

        // The main window waits until the change window is closed.
        frmmain *main = shownWindow<frmmain>();
        QVERIFY(!main->isEnabled());
        change->close();
        // Once the deferred deletes run, the change window is gone and the main window is enabled
        // again.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(main->isEnabled());
        QVERIFY(!shownWindow<frmuser>());
        VERIFY_PROMPTS(prompts);
    }

private:
    // Returns null when the run cannot start, which the caller's QVERIFY then reports.
    static frmwelcome *loadWelcome() { return testing::startRun() ? testing::loadWindow<frmwelcome>() : nullptr; }

    // A run as far as the main window, whose menu opens the change window.
    static frmuser *loadChange()
    {
        frmmain *main = testing::startRun() ? testing::loadWindow<frmmain>() : nullptr;
        if (!main)
            return nullptr;
        // Triggering the main window's change action opens the change window, which is then found
        // among the shown windows.
        main->nChange->trigger();
        return shownWindow<frmuser>();
    }

    // Sets both boxes and clicks the button, whichever state the window is in.
    static void enter(frmuser *change, const QString &user, const QString &pass)
    {
        change->txtuser->setText(user);
        change->txtpass->setText(pass);
        change->cmdenter->click();
    }

    QString m_hash;
    // Made anew in init for each test, so every test writes its databases into an empty folder.
    std::unique_ptr<QTemporaryDir> m_dir;
};

QTEST_MAIN(TestAccount)
#include "test_account.moc"
