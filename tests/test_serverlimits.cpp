// A database server that stops answering: every wait has its limit, the
// window repaints and says what it waits for meanwhile, and a clerk can give
// the wait up. Addresses in every form: a password in one is never shown.

#include "admin/provisioning.h"
#include "data/core/connection.h"
#include "data/core/waits.h"
#include "data/engines/server/pgconnection.h"
#include "data/stock/locations.h"
#include "support/paintlog.h"
#include "support/testdb.h"
#include "ui/waitnotice.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <chrono>
#include <csignal>
#include <libpq-fe.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

using namespace inv;

namespace {

constexpr int kItemRemaining = 5;
constexpr int kLimitMs = 1500;

// A second connection of its own to the same database (the registry shares
// connections by address).
QString named(const QString &location, const QString &name)
{
    return location + QStringLiteral("&application_name=") + name;
}

// The server process that serves the connection named name.
pid_t backendOf(const QString &location, const QString &name)
{
    std::unique_ptr<PGconn, void (*)(PGconn *)> conn(PQconnectdb(location.toUtf8().constData()), PQfinish);
    const QByteArray sql =
        "SELECT pid FROM pg_stat_activity WHERE application_name = '" + name.toUtf8() + "' AND pid <> pg_backend_pid()";
    PGresult *result = PQexec(conn.get(), sql.constData());
    const pid_t pid = PQntuples(result) == 1 ? pid_t(QByteArray(PQgetvalue(result, 0, 0)).toInt()) : 0;
    PQclear(result);
    return pid;
}

// A server process held stopped (SIGSTOP) for as long as this lives.
class Stopped {
public:
    explicit Stopped(pid_t pid) : m_pid(pid)
    {
        if (m_pid > 0)
            ::kill(m_pid, SIGSTOP);
    }
    ~Stopped() { resume(); }
    void resume()
    {
        if (m_pid > 0)
            ::kill(m_pid, SIGCONT);
        m_pid = 0;
    }

private:
    pid_t m_pid;
};

// A loopback TCP port that takes connections and never answers: the
// kernel completes them, nobody reads.
class SilentListener {
public:
    SilentListener()
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_fd, reinterpret_cast<sockaddr *>(&address), sizeof address);
        ::listen(m_fd, 16);
        socklen_t length = sizeof address;
        ::getsockname(m_fd, reinterpret_cast<sockaddr *>(&address), &length);
        m_port = ntohs(address.sin_port);
    }
    ~SilentListener() { ::close(m_fd); }
    QString location() const
    {
        return QStringLiteral("postgresql://clerk@127.0.0.1:%1/stock?sslmode=disable").arg(m_port);
    }

private:
    int m_fd = -1;
    int m_port = 0;
};

// A loopback TCP port whose "server" answers a request for TLS with no,
// as a server without TLS does.
class NoTlsListener {
public:
    NoTlsListener()
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_fd, reinterpret_cast<sockaddr *>(&address), sizeof address);
        ::listen(m_fd, 4);
        socklen_t length = sizeof address;
        ::getsockname(m_fd, reinterpret_cast<sockaddr *>(&address), &length);
        m_port = ntohs(address.sin_port);
        m_thread = std::thread([fd = m_fd] {
            const int client = ::accept(fd, nullptr, nullptr);
            if (client < 0)
                return;
            char request[8];
            if (::recv(client, request, sizeof request, MSG_WAITALL) == 8)
                (void)!::send(client, "N", 1, MSG_NOSIGNAL);
            char rest[64];
            while (::recv(client, rest, sizeof rest, 0) > 0) {
            }
            ::close(client);
        });
    }
    ~NoTlsListener()
    {
        ::shutdown(m_fd, SHUT_RDWR);
        ::close(m_fd);
        m_thread.join();
    }
    int port() const { return m_port; }

private:
    int m_fd = -1;
    int m_port = 0;
    std::thread m_thread;
};

// A server of its own, whose postmaster a test may stop without holding up
// the other tests' server.
class OwnServer {
public:
    OwnServer()
    {
        QProcess start;
        start.start(QStringLiteral("bash"), {QStringLiteral(PGSERVER_SCRIPT), QStringLiteral("start"), m_dir.path()});
        start.waitForFinished(120000);
        QFile host(m_dir.filePath(QStringLiteral("host")));
        if (start.exitCode() == 0 && host.open(QIODevice::ReadOnly))
            m_base = QString::fromLocal8Bit(host.readAll()).trimmed();
    }
    ~OwnServer()
    {
        QProcess::execute(QStringLiteral("bash"),
                          {QStringLiteral(PGSERVER_SCRIPT), QStringLiteral("stop"), m_dir.path()});
    }
    bool ok() const { return !m_base.isEmpty(); }
    QString location() const { return QStringLiteral("postgresql:///postgres?host=%1").arg(m_base); }
    pid_t postmaster() const
    {
        QFile pidFile(QDir(m_base).filePath(QStringLiteral("data/postmaster.pid")));
        if (!pidFile.open(QIODevice::ReadOnly))
            return 0;
        return pid_t(pidFile.readLine().trimmed().toInt());
    }

private:
    QTemporaryDir m_dir;
    QString m_base;
};

const QString kSecret = QStringLiteral("Sekr1tPw_42");

} // namespace

class TestServerLimits : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        if (!testing::onServer())
            QSKIP("runs on the test server (INVENTORY_TEST_ENGINE=server)");
        PgConnection::setTimeLimits(kLimitMs, kLimitMs);
        PgConnection::setLockWait(kLimitMs);
    }
    void cleanupTestCase()
    {
        PgConnection::setTimeLimits(10000, 25000);
        PgConnection::setLockWait(20000);
    }
    void cleanup()
    {
        Waits::setListener(nullptr);
        Waits::setPump(nullptr);
        testing::session().reset();
    }

    // Where a server can stop answering, and what each wait then ends in,
    // within its limit (the limits here are 1.5 s; the program's are 10 s to
    // connect, 25 s of silence for an answer, 20 s for another's lock).
    void hangPoints_data()
    {
        QTest::addColumn<QString>("point");
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("limitMs");
        QTest::addRow("connect, a listener that never answers")
            << "connect-listener" << int(RecordsError::Kind::Unreachable) << kLimitMs;
        QTest::addRow("connect, a stopped postmaster")
            << "connect-postmaster" << int(RecordsError::Kind::Unreachable) << kLimitMs;
        QTest::addRow("lock, held by another program")
            << "lock-held" << int(RecordsError::Kind::Other) << kLimitMs;
        QTest::addRow("lock, a stopped server process")
            << "lock-stopped" << int(RecordsError::Kind::Unreachable) << 2 * kLimitMs;
        QTest::addRow("read, a stopped server process")
            << "read" << int(RecordsError::Kind::Unreachable) << kLimitMs;
        QTest::addRow("commit, a stopped server process")
            << "commit" << int(RecordsError::Kind::OutcomeUnknown) << kLimitMs;
    }

    void hangPoints()
    {
        QFETCH(QString, point);
        QFETCH(int, kind);
        QFETCH(int, limitMs);
        QStringList lines;
        Waits::setListener([&](const QString &what) { lines << what; });

        std::optional<testing::TestDb> db;
        std::optional<SilentListener> listener;
        std::optional<OwnServer> own;
        std::shared_ptr<PgConnection> cn, holder;
        std::optional<Stopped> stopped;
        std::function<void()> act;
        if (point == "connect-listener") {
            listener.emplace();
            act = [&] { PgConnection::open(listener->location()); };
        } else if (point == "connect-postmaster") {
            own.emplace();
            QVERIFY(own->ok());
            stopped.emplace(own->postmaster());
            act = [&] { PgConnection::open(own->location()); };
        } else {
            db.emplace(testing::TestDb::OnServer{});
            db->item("T-1", "Toner", 5, 10);
            cn = PgConnection::open(named(db->path(), "hang"));
            const qint64 key = *cn->firstKey("Items");
            if (point == "lock-held") {
                holder = PgConnection::open(named(db->path(), "holder"));
                holder->begin();
                act = [&] { cn->begin(); };
            } else if (point == "lock-stopped") {
                stopped.emplace(backendOf(db->path(), "hang"));
                act = [&] { cn->begin(); };
            } else if (point == "read") {
                stopped.emplace(backendOf(db->path(), "hang"));
                act = [&] { cn->count("Items"); };
            } else {
                cn->begin();
                cn->update("Items", key, {{kItemRemaining, 4}});
                stopped.emplace(backendOf(db->path(), "hang"));
                act = [&] { cn->commit(); };
            }
        }

        QElapsedTimer waited;
        waited.start();
        std::optional<RecordsError> error;
        try {
            act();
        } catch (const RecordsError &e) {
            error = e;
        }
        const qint64 ms = waited.elapsed();
        if (stopped)
            stopped->resume();
        if (holder)
            holder->rollback();
        qInfo("%s: returned after %.2f s: %s", qPrintable(point), ms / 1000.0,
              error ? qPrintable(error->description()) : "no error");
        QVERIFY2(error, "the wait ended without an error");
        QCOMPARE(int(error->kind()), kind);
        QVERIFY2(ms >= kLimitMs - 100 && ms < limitMs + 1500, qPrintable(QString::number(ms)));
        // What was said while it lasted, and after it: plain sentences.
        QVERIFY(!lines.isEmpty());
        QVERIFY(lines.first().startsWith("Waiting for") || lines.first().startsWith("Connecting to"));
        QVERIFY(error->description().endsWith('.'));
        if (point == "lock-held")
            QVERIFY2(error->reason().contains("another program's change has held it"), qPrintable(error->reason()));
        else if (error->kind() == RecordsError::Kind::Unreachable)
            QVERIFY2(error->message().contains("did not answer"), qPrintable(error->message()));

        if (db) {
            // Nothing was written, or the commit's outcome is told as unknown;
            // the next action works on a new connection once the server is back.
            if (point != "commit")
                QCOMPARE(db->value("Items", 0, "remaining_quantity").toInt(), 5);
            QElapsedTimer back;
            back.start();
            while (back.elapsed() < 5000) {
                try {
                    cn->count("Items");
                    break;
                } catch (const RecordsError &) {
                    QTest::qWait(100);
                }
            }
            QCOMPARE(cn->count("Items"), 1);
        }
    }

    // While it waits, the window repaints and shows what it waits for, with
    // a way to give the wait up; giving up (the button, or Esc) ends it at
    // once, nothing written.
    void theWindowRepaintsAndTheWaitCanBeGivenUp_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addRow("waited out") << "";
        QTest::addRow("the Give up button") << "button";
        QTest::addRow("Esc") << "esc";
    }

    void theWindowRepaintsAndTheWaitCanBeGivenUp()
    {
        QFETCH(QString, how);
        testing::TestDb db(testing::TestDb::OnServer{});
        db.item("T-1", "Toner", 5, 10);
        auto cn = PgConnection::open(named(db.path(), "paint"));
        QWidget window;
        window.resize(400, 300);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        ui::showWaits();
        testing::settle();
        testing::PaintLog log(&window);
        bool noticeShown = false, giveUpShown = false;
        std::thread helper([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
            QMetaObject::invokeMethod(
                qApp,
                [&] {
                    noticeShown = ui::waitNotice() && ui::waitNotice()->isVisible();
                    giveUpShown = ui::waitGiveUpButton() && ui::waitGiveUpButton()->isVisible();
                    window.update(); // as an uncovered window would be
                },
                Qt::QueuedConnection);
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            QMetaObject::invokeMethod(
                qApp,
                [&] {
                    if (how == "button" && ui::waitGiveUpButton())
                        QTest::mouseClick(ui::waitGiveUpButton(), Qt::LeftButton);
                    else if (how == "esc")
                        QTest::keyClick(&window, Qt::Key_Escape);
                },
                Qt::QueuedConnection);
        });
        Stopped stopped(backendOf(db.path(), "paint"));
        QElapsedTimer waited;
        waited.start();
        QString said;
        try {
            Transaction change(cn);
            cn->update("Items", *cn->firstKey("Items"), {{kItemRemaining, 4}});
            change.commit();
        } catch (const RecordsError &e) {
            said = e.description();
        }
        const qint64 ms = waited.elapsed();
        const QRegion paintedDuringTheWait = log.painted;
        helper.join();
        stopped.resume();
        qInfo("%s: returned after %.2f s: %s", how.isEmpty() ? "waited out" : qPrintable(how), ms / 1000.0,
              qPrintable(said));
        QVERIFY(noticeShown);
        QVERIFY(giveUpShown);
        QVERIFY2(!paintedDuringTheWait.isEmpty(), "the window did not repaint while the program waited");
        if (how.isEmpty()) {
            QVERIFY2(said.contains("did not answer"), qPrintable(said));
            QVERIFY(ms >= kLimitMs);
        } else {
            QCOMPARE(said, QStringLiteral("The wait for the database server was given up; nothing was written."));
            QVERIFY2(ms < kLimitMs, qPrintable(QString::number(ms)));
        }
        testing::settle();
        QTest::qWait(20);
        QVERIFY(!ui::waitNotice()); // gone once the wait is over
        QCOMPARE(db.value("Items", 0, "remaining_quantity").toInt(), 5);
    }

    // Addresses as locations, and as messages show them.
    void addresses_data()
    {
        QTest::addColumn<QString>("location");
        QTest::addColumn<bool>("server");
        QTest::addColumn<bool>("hasPassword");
        QTest::addColumn<QString>("shown");
        QTest::addRow("URL") << "postgresql://clerk@db.example/stock" << true << false
                             << "postgresql://clerk@db.example/stock";
        QTest::addRow("URL, password") << "postgresql://u:" + kSecret + "@db.example/stock" << true << true
                                       << "postgresql://u:***@db.example/stock";
        QTest::addRow("URL, password with ? in it") << "postgresql://u:ab?" + kSecret + "@db.example/stock" << true
                                                    << true << "postgresql://u:***@db.example/stock";
        QTest::addRow("URL, password parameter")
            << "postgres://db.example/stock?sslmode=require&password=" + kSecret << true << true
            << "postgres://db.example/stock?sslmode=require&password=***";
        QTest::addRow("URL, encoded parameter name")
            << "postgres://db.example/stock?pass%77ord=" + kSecret << true << true
            << "postgres://db.example/stock?pass%77ord=***";
        QTest::addRow("URL, sslpassword") << "postgresql:///stock?host=/tmp&sslpassword=" + kSecret << true << true
                                          << "postgresql:///stock?host=/tmp&sslpassword=***";
        QTest::addRow("key=value") << "host=db.example dbname=stock" << true << false
                                   << "host=db.example dbname=stock";
        QTest::addRow("key=value, password") << "host=db.example password=" + kSecret + " dbname=stock" << true
                                             << true << "host=db.example password=*** dbname=stock";
        QTest::addRow("key=value, quoted password")
            << "dbname = stock password = '" + kSecret + " x\\' y' sslmode=require" << true << true
            << "dbname = stock password = *** sslmode=require";
        QTest::addRow("key=value, sslpassword") << "host=/tmp dbname=stock sslpassword=" + kSecret << true << true
                                                << "host=/tmp dbname=stock sslpassword=***";
        QTest::addRow("key=value, unreadable") << "host=db.example password='" + kSecret << true << true
                                               << "host=db.example password=***";
        QTest::addRow("a file") << "/srv/clerk:secret@/Records.mdb" << false << false
                                << "/srv/clerk:secret@/Records.mdb";
        QTest::addRow("a file with =") << "/srv/a=b/Records.mdb" << false << false << "/srv/a=b/Records.mdb";
        QTest::addRow("a word that is no keyword") << "stock=1.mdb" << false << false << "stock=1.mdb";
    }

    void addresses()
    {
        QFETCH(QString, location);
        QFETCH(bool, server);
        QFETCH(bool, hasPassword);
        QFETCH(QString, shown);
        QCOMPARE(isServerLocation(location), server);
        QCOMPARE(locationHasPassword(location), hasPassword);
        QCOMPARE(locationWithoutPassword(location), shown);
        // Whatever quotes it afterwards, an error does not show it.
        const RecordsError error(location, "it quotes " + location);
        QVERIFY(!error.description().contains(kSecret));
    }

    // A file whose name reads as key=value settings is a file when it is there.
    void anExistingFileIsAFile()
    {
        QTemporaryDir dir;
        QVERIFY(QDir::setCurrent(dir.path()));
        const QString name = QStringLiteral("dbname=stock");
        QVERIFY(isServerLocation(name));
        QFile file(name);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        QVERIFY(!isServerLocation(name));
    }

    // Refusals that name their cause: a key=value address works as a URL
    // does; no such database; a log-in refused; TLS that the server does
    // not offer.
    void causesAreTold_data()
    {
        QTest::addColumn<QString>("how"); // what to add to the test server's address
        QTest::addColumn<QString>("said");
        QTest::addRow("no such database") << "dbname" << "no such database";
        QTest::addRow("no such user") << "user" << "log-in";
        QTest::addRow("TLS required") << "sslmode" << "TLS";
    }

    void causesAreTold()
    {
        QFETCH(QString, how);
        QFETCH(QString, said);
        testing::TestDb db(testing::TestDb::OnServer{});
        db.item("T-1", "Toner", 5, 10);
        const QString host = db.path().section("host=", 1).section('&', 0, 0);
        const QString database = db.path().section('/', 3).section('?', 0, 0);
        const QString keyValue = QStringLiteral("host=%1 dbname=%2 password=%3").arg(host, database, kSecret);
        QCOMPARE(PgConnection::open(keyValue)->count("Items"), 1);
        QString location = keyValue;
        if (how == "dbname")
            location = QStringLiteral("host=%1 dbname=no_such_db password=%2").arg(host, kSecret);
        else if (how == "user")
            location += " user=nobody_here";
        std::optional<NoTlsListener> noTls;
        if (how == "sslmode") {
            noTls.emplace();
            location = QStringLiteral("postgresql://u:%1@127.0.0.1:%2/%3?sslmode=require")
                           .arg(kSecret)
                           .arg(noTls->port())
                           .arg(database);
        }
        try {
            PgConnection::open(location);
            QFAIL("opened");
        } catch (const RecordsError &e) {
            QVERIFY2(e.description().contains(said), qPrintable(e.description()));
            QVERIFY(!e.description().contains(kSecret));
            QCOMPARE(e.kind(), RecordsError::Kind::Other);
        }
    }

    // Every inventory-admin command, with the address as a URL and as
    // key=value settings, each carrying a password (which a server that
    // trusts its local users never asks for): neither standard output nor
    // standard error shows it, whether the command works or fails.
    void adminNeverShowsAPassword_data()
    {
        QTest::addColumn<QString>("form");
        QTest::addColumn<bool>("reachable");
        for (const char *form : {"URL", "key=value", "key=value sslpassword"}) {
            QTest::addRow("%s", form) << form << true;
            QTest::addRow("%s, no server there", form) << form << false;
        }
    }

    void adminNeverShowsAPassword()
    {
        QFETCH(QString, form);
        QFETCH(bool, reachable);
        const QString bare = testing::newServerDatabase();
        QString host = bare.section("host=", 1).section('&', 0, 0);
        if (!reachable)
            host = QDir::tempPath() + "/no-server-here";
        const QString database = bare.section('/', 3).section('?', 0, 0);
        QString location;
        if (form == "URL")
            location = QStringLiteral("postgresql://%1:%2@/%3?host=%4").arg(qgetenv("USER").isEmpty() ? "root" : qgetenv("USER"), kSecret, database, host);
        else if (form == "key=value")
            location = QStringLiteral("host=%1 dbname=%2 password=%3").arg(host, database, kSecret);
        else
            location = QStringLiteral("host=%1 dbname=%2 sslpassword=%3").arg(host, database, kSecret);
        QTemporaryDir dir;
        const QString backup = dir.filePath("backup.mdb");
        const QString csv = dir.filePath("items.csv");
        QFile csvFile(csv);
        QVERIFY(csvFile.open(QIODevice::WriteOnly));
        csvFile.write("item_no,item_name,remaining_quantity,max_quantity\r\nZ-1,Ziplock,3,9\r\n");
        csvFile.close();
        QVERIFY(!createRecordsDatabase(dir.filePath("Records.mdb"), {QStringLiteral("admin"), QStringLiteral("pw")}));

        const QList<QStringList> commands = {
            {"create", location, "--user", "admin", "--password", "pw", "--demo"},
            {"company", location, "Acme"},
            {"check", location},
            {"history", location},
            {"reorder", location},
            {"export", location},
            {"export", location, "--output", dir.filePath("out.csv")},
            {"import", location, csv, "--dry-run"},
            {"import", location, csv},
            {"backup", location, backup},
            {"restore", backup, location},
            {"connect", dir.path(), location},
            {"create", location},
        };
        for (const QStringList &args : commands) {
            QProcess run;
            run.start(INVENTORY_ADMIN, args);
            run.closeWriteChannel();
            QVERIFY(run.waitForFinished(60000));
            const QString out = QString::fromUtf8(run.readAllStandardOutput());
            const QString err = QString::fromUtf8(run.readAllStandardError());
            QVERIFY2(!out.contains(kSecret) && !err.contains(kSecret),
                     qPrintable(args.first() + ": " + out + err));
            QVERIFY2(!out.contains(QUrl::toPercentEncoding(kSecret)) && !err.contains(QUrl::toPercentEncoding(kSecret)),
                     qPrintable(args.first()));
            if (reachable && args.first() == "check")
                QVERIFY2(run.exitCode() == 0, qPrintable(err));
            if (!reachable)
                QVERIFY2(run.exitCode() != 0 && !err.isEmpty(), qPrintable(args.first()));
        }
    }

    // The usage text names every command that takes an address.
    void usageNamesImport()
    {
        QProcess run;
        run.start(INVENTORY_ADMIN, {"--help"});
        QVERIFY(run.waitForFinished(30000));
        const QString text = QString::fromUtf8(run.readAllStandardOutput());
        QVERIFY2(text.contains("check, backup, restore, export, import, history and reorder also take"),
                 qPrintable(text));
    }

    // The database's own limits: set by create (so that a dead client's
    // lock is let go within about 30 s whoever it was).
    void createSetsTheDatabaseLimits()
    {
        const QString location = testing::newServerDatabase();
        QVERIFY(!createRecordsDatabase(location, {QStringLiteral("admin"), QStringLiteral("pw")}));
        std::unique_ptr<PGconn, void (*)(PGconn *)> conn(PQconnectdb(location.toUtf8().constData()), PQfinish);
        QCOMPARE(QByteArray(PQparameterStatus(conn.get(), "server_version")).isEmpty(), false);
        for (const auto &[name, value] : {std::pair<const char *, const char *>{"idle_in_transaction_session_timeout", "25s"},
                                          {"lock_timeout", "20s"}}) {
            PGresult *result = PQexec(conn.get(), QByteArray("SHOW ") + name);
            QCOMPARE(QByteArray(PQgetvalue(result, 0, 0)), QByteArray(value));
            PQclear(result);
        }
    }
};

QTEST_MAIN(TestServerLimits)
#include "test_serverlimits.moc"
