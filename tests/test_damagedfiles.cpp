// Damaged database files: whether the file is the default one, the one
// remembered in the default database, the one chosen in the welcome window
// or the one the main window opens, the program refuses it with a message
// that says it is damaged and left untouched, never writes to it, and lets
// the user choose another file, which is remembered in the default database.

#include "data/stock/locations.h"
#include "mainwindow/frmmain.h"
#include "startup/frmlogin.h"
#include "startup/frmwelcome.h"
#include "startup/navigation.h"
#include "startup/startup.h"
#include "support/scriptedprompts.h"
#include "support/testdb.h"
#include "support/windows.h"

#include <QPushButton>

using namespace inv;
using testing::TestDb;

// Each data row runs in a fresh program folder and ends its run in cleanup, so no prompt,
// remembered path or open file carries over from one case to the next.
class TestDamagedFiles : public QObject {
    Q_OBJECT

private slots:
    void init() { m_dir = testing::newProgramFolder(); }

    void cleanup() { testing::endRun(); }

    void damagedFilesAreRefusedAndLeftUntouched_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::addColumn<QString>("use"); // default, remembered, chosen, main
        // Five damages times four uses give twenty rows, each named "label, use", for example
        // "index page, remembered".
        const std::pair<const char *, const char *> damages[] = {{"data", "data page"},
                                                                 {"index", "index page"},
                                                                 {"last", "last page"},
                                                                 {"truncated", "truncated"},
                                                                 {"wrongkey", "wrong key"}};
        for (const auto &[damage, label] : damages)
            for (const char *use : {"default", "remembered", "chosen", "main"})
                QTest::addRow("%s, %s", label, use) << damage << use;
    }

    void damagedFilesAreRefusedAndLeftUntouched()
    {
        QFETCH(QString, damage);
        QFETCH(QString, use);
        const QString defaultPath = inv::defaultDatabasePath();
        // Only the default case damages the default database itself; the other cases damage a
        // separate Damaged.mdb, so the default database stays sound and can remember the user's
        // choices.
        const QString damaged = use == "default" ? defaultPath : m_dir->filePath("Damaged.mdb");
        // The wrong key case writes a file made with another key; every other case first builds a
        // sound file with a Misc row and five items and then damages it, so the damage lands in a
        // file that has content.
        if (damage == "wrongkey") {
            testing::makeBadDatabase(damaged, "otherkey");
        } else {
            TestDb db(m_dir->path(), QFileInfo(damaged).fileName());
            db.misc("admin", "pw");
            for (int i = 0; i < 5; ++i)
                db.item(QString::number(i), QStringLiteral("Item %1").arg(i), 10, 10, "100%");
            testing::damageDatabase(damaged, damage);
        }
        // The hash is taken after the damage, so each later comparison with it shows the program
        // never wrote to the file.
        const QByteArray hash = testing::fileHash(damaged);
        QVERIFY(!hash.isEmpty());
        testing::ScriptedPrompts prompts;

        // With the default file damaged there is nothing to fall back on: Start fails after
        // exactly one message, and that message must not offer the create command.
        if (use == "default") {
            QVERIFY(!startup::Start());
            QCOMPARE(prompts.messages.size(), 1);
            verifyDamagedMessage(prompts.messages[0].text, damaged);
            QVERIFY(!prompts.messages[0].text.contains("inventory-admin create"));
            QCOMPARE(testing::fileHash(damaged), hash);
            VERIFY_PROMPTS(prompts);
            return;
        }

        TestDb def(m_dir->path());
        // The fourth argument is what the checks below read back as the "pat" field. It is empty
        // for the chosen case, so the welcome window has nothing to open at first; otherwise it
        // names the damaged file.
        def.misc("admin", "pw", {}, use == "chosen" ? QString("") : damaged);
        // Spare.mdb is the sound file the user picks at the end.
        TestDb spare(m_dir->path(), "Spare.mdb");
        spare.misc("admin", "pw");
        QVERIFY(testing::startRun());
        frmwelcome *welcome = nullptr;
        if (use == "main") {
            // The file passed the welcome window and the login; the main
            // window is the first to open it.
            QVERIFY(!startup::showMain(testing::session(), startup::Mode::Full));
            QCOMPARE(prompts.messages.size(), 2);
            verifyDamagedMessage(prompts.messages[0].text, damaged);
            verifyDamagedMessage(prompts.messages[1].text, damaged);
            QVERIFY(prompts.messages[1].text.contains("Choose the database file again"));
            welcome = testing::shownWindow<frmwelcome>();
        } else {
            startup::showWelcome(testing::session());
            welcome = testing::shownWindow<frmwelcome>();
            QVERIFY(welcome);
            if (use == "remembered") {
                QCOMPARE(prompts.messages.size(), 1);
                verifyDamagedMessage(prompts.messages[0].text, damaged);
                QVERIFY(prompts.messages[0].text.contains("Choose the database file again"));
            } else {
                QVERIFY(prompts.messages.isEmpty());
                // chooseFile sets the path the next file dialog returns. Clicking cmduser first
                // shows "Choose DataBase file" and then the refusal, and "pat" must stay empty
                // because the refused file is never remembered.
                prompts.chooseFile(damaged);
                welcome->cmduser->click();
                QCOMPARE(prompts.messages.size(), 2);
                QCOMPARE(prompts.messages[0].text, QString("Choose DataBase file"));
                verifyDamagedMessage(prompts.messages[1].text, damaged);
                QVERIFY(prompts.messages[1].text.contains("Nothing was stored"));
                QCOMPARE(def.value("Misc", 0, "pat").toString(), QString(""));
            }
        }
        QVERIFY(welcome);
        QCOMPARE(testing::fileHash(damaged), hash);

        // Another file is chosen and remembered in the default database;
        // the next Admin goes on to the login.
        prompts.messages.clear();
        prompts.chooseFile(spare.path());
        welcome->cmdadmin->click();
        QCOMPARE(prompts.messages.size(), 1);
        QCOMPARE(prompts.messages[0].text, QString("Choose DataBase file"));
        // Both the remembered "pat" and the session's location move to Spare.mdb, so the second
        // Admin click reaches the login window instead of asking for a file again.
        QCOMPARE(def.value("Misc", 0, "pat").toString(), spare.path());
        QCOMPARE(testing::session()->location(), spare.path());
        welcome->cmdadmin->click();
        QVERIFY(testing::shownWindow<frmlogin>());
        QCOMPARE(testing::fileHash(damaged), hash);
        VERIFY_PROMPTS(prompts);
    }

private:
    // Every refusal must name the path, say the file is damaged and left untouched, and give both
    // the check and the restore commands with the path in quotes. QVERIFY2 prints the whole text
    // when a part is missing.
    static void verifyDamagedMessage(const QString &text, const QString &path)
    {
        for (const QString &part : {path, QStringLiteral("damaged"), QStringLiteral("left untouched"),
                                    QStringLiteral("inventory-admin check \"%1\"").arg(path),
                                    QStringLiteral("inventory-admin restore BACKUP \"%1\"").arg(path)})
            QVERIFY2(text.contains(part), qPrintable(text));
    }

    std::unique_ptr<QTemporaryDir> m_dir;
};

QTEST_MAIN(TestDamagedFiles)
#include "test_damagedfiles.moc"
