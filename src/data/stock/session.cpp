#include "data/stock/session.h"

#include "data/core/location.h"
#include "data/engines/server/pgconnection.h"
#include "data/stock/journal.h"
#include "data/stock/locations.h"

#include <pwd.h>
#include <unistd.h>

namespace inv {

QString loginName()
{
    static const QString name = [] {
        const uid_t uid = ::getuid();
        if (const passwd *entry = ::getpwuid(uid); entry && entry->pw_name)
            return QString::fromLocal8Bit(entry->pw_name);
        return QString::number(uid);
    }();
    return name;
}

namespace {

const QString kViewOnlyRefusal = QStringLiteral(
    "the program was entered as User, for viewing and printing only, so nothing is written to it");

} // namespace

Session::Session(QString startLocation) : m_start(std::move(startLocation)), m_location(m_start)
{
}

void Session::settle(const QString &location)
{
    m_location = location;
}

void Session::apply(Connection &connection) const
{
    connection.refuseWrites(m_viewOnly ? kViewOnlyRefusal : QString());
    connection.setAccount(m_account);
}

std::shared_ptr<Connection> Session::opened(const QString &location) const
{
    std::shared_ptr<Connection> connection = openConnection(location);
    // A database made before the stock history existed gets it now, once
    // (not in the view-only mode, which writes nothing, nor before the user
    // has chosen it or the log-in).
    if (upgradesAllowed())
        Journal::upgrade(connection);
    apply(*connection);
    return connection;
}

void Session::openStart()
{
    // The new connection is made before the old one is let go, so a file
    // that stays the same keeps its open handle.
    m_records = opened(m_start);
    m_recordsAt = m_start;
}

void Session::openRun()
{
    if (onRunDatabase())
        return;
    m_records = opened(m_location);
    m_recordsAt = m_location;
}

bool Session::onRunDatabase() const
{
    return m_records && m_recordsAt == m_location;
}

std::shared_ptr<Connection> Session::records() const
{
    if (!m_records)
        throw RecordsError(locationWithoutPassword(m_location), QStringLiteral("the records connection is not open"));
    return m_records;
}

std::shared_ptr<Recordset> Session::open(const QString &table) const
{
    return std::make_shared<Recordset>(records(), table);
}

void Session::check()
{
    m_check = opened(m_location);
}

void Session::setViewOnly(bool viewOnly)
{
    m_viewOnly = viewOnly;
    for (const auto &connection : {m_records, m_check})
        if (connection)
            apply(*connection);
}

void Session::setAccount(const QString &user)
{
    m_account = user;
    for (const auto &connection : {m_records, m_check})
        if (connection)
            apply(*connection);
}

void Session::end()
{
    m_upgradesHeld = true;
    m_account.clear();
    // A server's connections go back to the address's own role.
    PgConnection::logOut();
    setViewOnly(false);
}

std::shared_ptr<Recordset> Session::miscRow() const
{
    auto misc = open(QStringLiteral("Misc"));
    if (misc->RecordCount() == 0)
        return nullptr;
    misc->MoveFirst();
    return misc;
}

void Session::rememberDatabase(const QString &location)
{
    if (locationHasPassword(location))
        throw RecordsError(locationWithoutPassword(location),
                           QStringLiteral("its address holds a password, which is never stored; keep the password "
                                          "in ~/.pgpass or a service file and give the address without it"));
    auto misc = miscRow();
    if (!misc)
        throw RecordsError(records()->path(), QStringLiteral("it holds no settings row"));
    misc->setField(QStringLiteral("pat"), location);
    misc->Update();
}

} // namespace inv
