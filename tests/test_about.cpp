// The about window: its seven lines, read-only, and the homepage link.

#include "data/stock/locations.h"
#include "mainwindow/frmmain.h"
#include "startup/frmhelp.h"
#include "support/scriptedprompts.h"
#include "support/testdb.h"
#include "support/windows.h"
#include "ui/prompts.h"
#include "ui/publisher.h"

#include <QLabel>
#include <QPlainTextEdit>

using namespace inv;

class TestAbout : public QObject {
    Q_OBJECT

private slots:
    void sevenReadOnlyLines()
    {
        // Built on its own, with no run started and no database, and shown so that focus and key
        // clicks reach its text box.
        frmhelp about;
        about.show();
        QCOMPARE(about.windowTitle(), QString("Tavrisk Developer"));
        // The text is split on newlines, so the expected list has seven entries: four filled lines
        // with an empty line between each pair.
        const QStringList lines = about.txtinfo->toPlainText().split('\n');
        QCOMPARE(lines, QStringList({"Software Name: Tavrisk Inventory System", "", "Software Version: Version 1.0.1",
                                     "", "Publisher: " + QString(ui::kPublisherName), "",
                                     "Developer: " + QString(ui::kDeveloperName)}));
        QVERIFY(about.txtinfo->isReadOnly());
        about.txtinfo->setFocus();
        // Typing and a Backspace go to the focused box; because it is read-only, the split text
        // must come out equal to the list read before.
        QTest::keyClicks(about.txtinfo, "typed");
        QTest::keyClick(about.txtinfo, Qt::Key_Backspace);
        QCOMPARE(about.txtinfo->toPlainText().split('\n'), lines);
    }

    // The version is written once, in the build; the texts keep their words.
    void versionInTheTitleOfMessages()
    {
        // The title used for message boxes joins the program's name and its version, with one
        // space between.
        QCOMPARE(ui::Prompts::applicationTitle(), QString("Tavrisk Inventory System 1.0.1"));
    }

    void openedFromTheMainWindow_data()
    {
        // Each row runs the same opening and closing, the second with the main window switched to
        // restricted mode first.
        QTest::addColumn<bool>("restricted");
        QTest::addRow("full mode") << false;
        QTest::addRow("restricted mode") << true;
    }

    void openedFromTheMainWindow()
    {
        QFETCH(bool, restricted);
        QTemporaryDir dir;
        // The program folder points at a fresh temporary directory, where the database with an
        // admin account is written before the run starts.
        inv::setProgramFolder(dir.path());
        testing::TestDb(dir.path()).misc("admin", "pw");
        QVERIFY(testing::startRun());
        std::unique_ptr<frmmain> main(testing::loadWindow<frmmain>());
        QVERIFY(main);
        if (restricted)
            main->setRestrictedMode();
        // Pressing the Logo toolbar button opens the about window and disables the main window
        // until it is closed.
        main->Toolbar1_ButtonClick(main->toolbarButton("Logo"));
        frmhelp *about = testing::shownWindow<frmhelp>();
        QVERIFY(about);
        QVERIFY(!main->isEnabled());
        about->close();
        // Closing only schedules deletion; delivering the deferred deletes destroys the window, so
        // the next lookup finds none and the main window is enabled again.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!testing::shownWindow<frmhelp>());
        QVERIFY(main->isEnabled());
        QCOMPARE(main->restrictedMode(), restricted);
        // The main window is destroyed before the run is ended.
        main.reset();
        testing::endRun();
    }

    void linkOpensTheHomepageEachTime()
    {
        // The scripted prompts record each URL opened and each message shown, so the clicks below
        // open nothing for real.
        testing::ScriptedPrompts prompts;
        frmhelp about;
        about.show();
        QCOMPARE(about.Label1->text(), QString("Click here to go to Homepage"));
        // Two clicks must record two openings of the same homepage, with no message and the window
        // still shown.
        QTest::mouseClick(about.Label1, Qt::LeftButton);
        QTest::mouseClick(about.Label1, Qt::LeftButton);
        const QUrl homepage(QString::fromLatin1(ui::kHomepageUrl));
        QCOMPARE(homepage.host(), QString("www.example.org"));
        QCOMPARE(prompts.urls, QList<QUrl>({homepage, homepage}));
        QVERIFY(about.isVisible());
        QVERIFY(prompts.messages.isEmpty());
        VERIFY_PROMPTS(prompts);
    }
};

QTEST_MAIN(TestAbout)
#include "test_about.moc"
