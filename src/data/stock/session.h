#pragma once
// The run of the program: which records database it works on, the one
// connection every window and routine reads and writes through, who is at
// the program and whether the run may write at all.
//
// The run's database (its location) is settled at start-up, from the
// default database's remembered location, and by the welcome window's
// choice of a file; nothing later moves it, and a chosen database's own
// remembered location is kept as it is but never followed. Until the main
// window opens, the records connection is on the default database, whose
// account the first log-in checks; from the main window's load on it is on
// the run's database and stays there, through log-outs and log-ins.
//
// The windows receive the session from whoever opens them; none opens a
// connection of its own.

#include "data/core/connection.h"
#include "data/core/recordset.h"

#include <QString>

#include <memory>

namespace inv {

// The computer's login name of the user running the program (the name of
// the process's user id; the id itself when it has no name).
QString loginName();

class Session {
public:
    // A run whose start database (the default one) is at startLocation; the
    // run's database is that one too until settle() says otherwise. Nothing
    // is opened yet.
    explicit Session(QString startLocation);

    // The run's database.
    const QString &location() const { return m_location; }
    // The start database: the default one.
    const QString &startLocation() const { return m_start; }
    // Start-up and the welcome window only: the run is to use the database
    // at location. The records connection moves there with openRun().
    void settle(const QString &location);

    // Opens the records connection on the start database (start-up). Throws
    // RecordsError.
    void openStart();
    // The main window's load: the records connection is opened on the run's
    // database, unless it is there already. Throws RecordsError.
    void openRun();
    // Whether the records connection is on the run's database.
    bool onRunDatabase() const;

    // The connection of the last check(), on the run's database; nullptr
    // before one.
    const std::shared_ptr<Connection> &checked() const { return m_check; }

    // The records connection; throws RecordsError when none is open.
    std::shared_ptr<Connection> records() const;
    // A cursor on a table of the records connection, read afresh. Throws
    // RecordsError.
    std::shared_ptr<Recordset> open(const QString &table) const;

    // The start of an action: the run's database must open now (a file
    // that went, a server that stopped answering, shows here), and an older
    // one is upgraded when upgrades are allowed. Throws RecordsError.
    void check();

    // The view-only entry: nothing is written from here on, not even the
    // upgrade of an older database (the connection refuses every write).
    void setViewOnly(bool viewOnly);
    bool viewOnly() const { return m_viewOnly; }
    bool writesAllowed() const { return !m_viewOnly; }

    // Whether an older database may be upgraded now: only while writes are
    // allowed and the user is not still to choose at the welcome window
    // between viewing only and logging in.
    bool upgradesAllowed() const { return !m_viewOnly && !m_upgradesHeld; }
    void holdUpgrades(bool held) { m_upgradesHeld = held; }

    // The account's user name after a log-in; empty before one and in the
    // view-only mode. The stock history records it with every change.
    const QString &account() const { return m_account; }
    void setAccount(const QString &user);

    // The end of a log-in (log-out): no account, writes allowed again,
    // upgrades held until the next choice. The connection stays where it is.
    void end();

    // The first row of Misc (the account and the settings) of the records
    // connection, on a cursor of its own; nullptr when Misc holds no row.
    // Throws RecordsError.
    std::shared_ptr<Recordset> miscRow() const;

    // Stores location as the database the program uses from its next start:
    // the pat field of the records connection's first Misc row. An address
    // that holds a password is refused: no password is kept in a database.
    // Throws RecordsError.
    void rememberDatabase(const QString &location);

private:
    // Opens a connection as the run uses it: upgraded when allowed, writes
    // refused in view-only use, the account set.
    std::shared_ptr<Connection> opened(const QString &location) const;
    void apply(Connection &connection) const;

    QString m_start;
    QString m_location;
    std::shared_ptr<Connection> m_records;
    QString m_recordsAt; // the location m_records was opened on
    std::shared_ptr<Connection> m_check;
    bool m_viewOnly = false;
    bool m_upgradesHeld = true;
    QString m_account;
};

} // namespace inv
