#include "data/engines/server/pgconnection.h"

#include "data/core/fieldindex.h"
#include "data/core/recordset.h"
#include "data/core/waits.h"
#include "data/schema/schema.h"

#include <QDate>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSet>
#include <QUrl>

#include <algorithm>
#include <cerrno>
#include <libpq-fe.h>
#include <limits>
#include <map>
#include <memory>
#include <tuple>

#include <poll.h>
#include <sys/socket.h>

namespace inv {

namespace {

// Type numbers of the server's built-in types, as results report them.
constexpr Oid kBool = 16, kBytea = 17, kInt8 = 20, kInt2 = 21, kInt4 = 23, kFloat4 = 700, kFloat8 = 701, kDate = 1082,
              kNumeric = 1700;

// SQLSTATEs that say the change met another one and may run again whole.
bool isConflict(const char *state)
{
    return state && (qstrcmp(state, "40001") == 0 || qstrcmp(state, "40P01") == 0);
}

// The version: the sequence every write statement moves, or on a database
// of the older design (one lock row, see PgHandle::checkSetUp) that row's.
const char *const kVersionStatement = "SELECT inventory_version()";
const char *const kOldVersionStatement = "SELECT version FROM inventory_state";
const char *const kCatalogStatement =
    "SELECT c.relname, a.attname, a.atttypid::int, pg_catalog.has_column_privilege(c.oid, a.attnum, 'SELECT') "
    "FROM pg_catalog.pg_attribute a "
    "JOIN pg_catalog.pg_class c ON c.oid = a.attrelid "
    "WHERE c.relnamespace = pg_catalog.current_schema()::regnamespace AND c.relkind = 'r' "
    "AND a.attnum > 0 AND NOT a.attisdropped ORDER BY c.relname, a.attnum";

QString quoted(const QString &identifier);

struct TableMeta {
    QStringList fields;
    QVector<Oid> types;
    // Every field, as a row is read: a field the session's role may not
    // read (the account's password hash, for a clerk) reads as empty.
    QString allFields;
    QVector<bool> readable;
    void addField(const QString &name, Oid type, bool mayRead)
    {
        fields << name;
        types << type;
        readable << mayRead;
        if (!allFields.isEmpty())
            allFields += QLatin1String(", ");
        allFields += mayRead ? quoted(name) : QStringLiteral("NULL AS %1").arg(quoted(name));
    }
    bool isDate(int field) const { return types.value(field) == kDate; }
    bool isText(int field) const
    {
        const Oid t = types.value(field);
        return t != kDate && t != kInt8 && t != kInt4 && t != kInt2 && t != kFloat4 && t != kFloat8 && t != kNumeric
               && t != kBool && t != kBytea;
    }
};

QString quoted(const QString &identifier)
{
    QString s = identifier;
    s.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + s + QLatin1Char('"');
}

std::map<QString, std::weak_ptr<PgHandle>> &registry()
{
    // Never destroyed, as the file engine's: globals let go of their
    // connections after the function-local statics.
    static auto *handles = new std::map<QString, std::weak_ptr<PgHandle>>;
    return *handles;
}

int g_connectionsMade = 0;

using Result = std::unique_ptr<PGresult, void (*)(PGresult *)>;

Result wrap(PGresult *result)
{
    return Result(result, PQclear);
}

// The time limits (see PgConnection::setTimeLimits).
int g_connectLimitMs = 10000;
int g_answerLimitMs = 25000;
int g_lockWaitMs = 20000;
// How much longer than the server's own lock_timeout the program waits for
// the lock statement's answer before it takes the server for stopped.
constexpr int kLockGraceMs = 5000;
// A wait says what it waits for once it has lasted this long, and lets the
// windows repaint.
constexpr int kTellAfterMs = 250;

// The most writes a change holds back before it sends them.
constexpr int kWritesABatch = 1000;

// How a wait for the server ended.
enum class Wake { Ready, Expired, GivenUp };

// One wait for a server's socket, bounded: limitMs without any sign of the
// server (progress() restarts it). Says what it waits for (Waits) and lets
// the program pump while it lasts.
class ServerWait {
public:
    ServerWait(QString line, int limitMs) : m_line(std::move(line)), m_limitMs(limitMs)
    {
        m_all.start();
        m_quiet.start();
    }

    // Waits up to a few tens of milliseconds for events on socket; the
    // events that came (0: none, or the wait is over).
    short step(int socket, short events)
    {
        if (Waits::givenUp()) {
            m_end = Wake::GivenUp;
            return 0;
        }
        const qint64 left = m_limitMs - m_quiet.elapsed();
        if (left <= 0) {
            m_end = Wake::Expired;
            return 0;
        }
        pollfd fd{socket, events, 0};
        const int ready = ::poll(&fd, 1, int(std::min<qint64>(left, 40)));
        const short got = ready > 0 ? fd.revents : 0;
        const qint64 ms = m_all.elapsed();
        if (ms >= kTellAfterMs) {
            if (ms / 1000 != m_told) {
                m_told = ms / 1000;
                Waits::waiting(m_line);
            }
            Waits::pump();
        }
        return got;
    }
    void progress() { m_quiet.restart(); }
    Wake end() const { return m_end; }

private:
    Waits::Scope m_scope;
    QString m_line;
    int m_limitMs;
    QElapsedTimer m_all, m_quiet;
    qint64 m_told = -1;
    Wake m_end = Wake::Ready;
};

// Ends a connection at once, whatever the server does: the socket is shut
// down (which never blocks, unlike a cancel request to a server that does
// not answer), and libpq sees it closed. The server rolls back what the
// connection had begun once it notices.
void dropConnection(PGconn *conn)
{
    const int socket = PQsocket(conn);
    if (socket >= 0)
        ::shutdown(socket, SHUT_RDWR);
    PQconsumeInput(conn);
}

// Sends what is queued on conn and waits until its next result can be
// taken without blocking, or the connection is gone; *end tells how the wait
// ended (anything but Ready: the connection was dropped).
void awaitResult(PGconn *conn, ServerWait &wait, bool quietResets, Wake *end)
{
    for (;;) {
        const int flushed = PQflush(conn);
        if (flushed < 0) {
            dropConnection(conn);
            return;
        }
        if (flushed == 0 && !PQisBusy(conn))
            return;
        const short got = wait.step(PQsocket(conn), short(POLLIN | (flushed ? POLLOUT : 0)));
        if (wait.end() != Wake::Ready) {
            *end = wait.end();
            dropConnection(conn);
            return;
        }
        if (got & (POLLIN | POLLERR | POLLHUP | POLLNVAL)) {
            if (!PQconsumeInput(conn))
                return; // the connection is gone: the result says so
            if (quietResets)
                wait.progress();
        } else if ((got & POLLOUT) && quietResets) {
            wait.progress();
        }
    }
}

// Waits for every result of what was sent on conn (non-blocking mode) and
// returns the first error among them, or else the last one; *end tells how
// the wait ended (anything but Ready: the connection was dropped).
Result awaitAnswer(PGconn *conn, const QString &line, int limitMs, bool quietResets, Wake *end)
{
    *end = Wake::Ready;
    ServerWait wait(line, limitMs);
    Result last = wrap(nullptr);
    Result firstError = wrap(nullptr);
    for (;;) {
        awaitResult(conn, wait, quietResets, end);
        if (PQstatus(conn) != CONNECTION_OK) {
            // Gone: what libpq still holds says so, and nothing more comes.
            while (PGresult *rest = PQgetResult(conn)) {
                if (!firstError)
                    firstError = wrap(rest);
                else
                    PQclear(rest);
            }
            break;
        }
        PGresult *next = PQgetResult(conn);
        if (!next)
            break;
        const ExecStatusType status = PQresultStatus(next);
        if ((status == PGRES_FATAL_ERROR || status == PGRES_BAD_RESPONSE) && !firstError)
            firstError = wrap(next);
        else
            last = wrap(next);
    }
    if (firstError)
        return firstError;
    if (!last)
        last = wrap(PQmakeEmptyPGresult(conn, PGRES_FATAL_ERROR));
    return last;
}

// The lock statement, which also reads the version: the server itself
// gives up a wait for a lock after g_lockWaitMs (lock_timeout, SQLSTATE
// 55P03; the changes' row locks too), so no cancel request is needed; the
// program waits a little longer before it takes the server for stopped and
// drops the connection. A change of rows takes the writers' lock shared, any
// other change whole (see newDatabaseStatements); on a database of the older
// design every change queues on its one lock row.
QByteArray lockStatement(bool rows, bool oldDesign)
{
    const QByteArray lock = oldDesign ? QByteArrayLiteral("SELECT version FROM inventory_state FOR UPDATE")
                            : rows    ? QByteArrayLiteral("SELECT inventory_lock(false)")
                                      : QByteArrayLiteral("SELECT inventory_lock(true)");
    return QByteArrayLiteral("BEGIN; SET LOCAL lock_timeout = ") + QByteArray::number(std::max(1, g_lockWaitMs))
           + QByteArrayLiteral("; ") + lock;
}

// What a lock wait that ran out says.
QString lockHeld()
{
    return QStringLiteral("another program's change has held it for %1 seconds; nothing was written, try again in "
                          "a moment")
        .arg(QString::number(g_lockWaitMs / 1000.0, 'g', 3));
}

// One notice of the channel "inventory": "table" (anything in it may have
// changed) or "table:flags:keys" (see newDatabaseStatements; keys
// comma-separated, "*" for any row).
TableChange noticeChange(const QString &payload)
{
    const QStringList parts = payload.split(QLatin1Char(':'));
    TableChange change;
    change.table = parts.value(0);
    if (parts.size() != 3 || parts[2] == QLatin1String("*"))
        return change;
    change.names = parts[1].contains(QLatin1Char('n'));
    change.whole = false;
    for (const QString &key : parts[2].split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        bool ok = false;
        change.keys << key.toLongLong(&ok);
        if (!ok) {
            change.whole = true;
            change.keys.clear();
            break;
        }
    }
    return change;
}

} // namespace

// -- Connecting -------------------------------------------------------------

namespace {

// The options a connection is made with: the location's own, and where it
// sets none, time limits: a connect time-out, and TCP keepalives and a user
// time-out, so that a peer that went silent is noticed within about 20 s.
struct ConnectOptions {
    std::vector<QByteArray> keys, values;
    int connectLimitMs = 0;
};

std::optional<ConnectOptions> connectOptions(const QString &location)
{
    char *error = nullptr;
    PQconninfoOption *options = PQconninfoParse(location.toUtf8().constData(), &error);
    if (!options) {
        // libpq's reason quotes the address: it is not shown.
        PQfreemem(error);
        return std::nullopt;
    }
    ConnectOptions made;
    made.connectLimitMs = g_connectLimitMs;
    QSet<QByteArray> given;
    for (PQconninfoOption *o = options; o->keyword; ++o) {
        if (!o->val)
            continue;
        made.keys.emplace_back(o->keyword);
        made.values.emplace_back(o->val);
        given << QByteArray(o->keyword);
        if (qstrcmp(o->keyword, "connect_timeout") == 0) {
            const int seconds = QByteArray(o->val).trimmed().toInt();
            if (seconds > 0)
                made.connectLimitMs = std::max(seconds, 2) * 1000; // libpq's least
        }
    }
    PQconninfoFree(options);
    if (!given.contains("connect_timeout") && qEnvironmentVariableIsSet("PGCONNECT_TIMEOUT")) {
        const int seconds = qEnvironmentVariableIntValue("PGCONNECT_TIMEOUT");
        if (seconds > 0)
            made.connectLimitMs = std::max(seconds, 2) * 1000;
        given << "connect_timeout";
    }
    const std::pair<const char *, QByteArray> defaults[] = {
        {"connect_timeout", QByteArray::number(std::max(2, (g_connectLimitMs + 999) / 1000))},
        {"keepalives", "1"},
        {"keepalives_idle", "5"},
        {"keepalives_interval", "5"},
        {"keepalives_count", "3"},
        {"tcp_user_timeout", "20000"},
    };
    for (const auto &d : defaults) {
        if (given.contains(d.first))
            continue;
        made.keys.emplace_back(d.first);
        made.values.emplace_back(d.second);
    }
    return made;
}

QString seconds(int ms)
{
    return QString::number(ms / 1000.0, 'g', 3);
}

// Why a connection could not be made, in the words a clerk reads.
RecordsError connectFailure(const QString &shown, const QString &why, Wake end, int limitMs)
{
    if (end == Wake::Expired)
        return RecordsError(shown, QStringLiteral("the database server did not answer within %1 seconds").arg(seconds(limitMs)),
                            RecordsError::Kind::Unreachable,
                            QStringLiteral("The database server did not answer within %1 seconds; nothing was "
                                           "written. Try again when it is back.")
                                .arg(seconds(limitMs)));
    if (end == Wake::GivenUp)
        return RecordsError(shown, QStringLiteral("the wait for the database server was given up"),
                            RecordsError::Kind::Unreachable,
                            QStringLiteral("The wait for the database server was given up; nothing was written."));
    const auto has = [&](const char *text) { return why.contains(QLatin1String(text), Qt::CaseInsensitive); };
    if (has("SSL") || has("certificate") || has("GSSAPI encryption"))
        return RecordsError(shown, QStringLiteral("the secure connection (TLS) failed: %1").arg(why));
    if (has("password authentication failed") || has("no password supplied") || has("authentication failed")
        || has("no pg_hba.conf entry") || has("password is required") || has("SCRAM"))
        return RecordsError(shown, QStringLiteral("the server refused the log-in (authentication failed): %1").arg(why));
    if (has("database \"") && has("does not exist"))
        return RecordsError(shown, QStringLiteral("the server has no such database: %1").arg(why));
    if (has("role \"") && has("does not exist"))
        return RecordsError(shown, QStringLiteral("the server refused the log-in (no such user): %1").arg(why));
    // A server that answered and refused is not one that cannot be reached.
    const bool answered = has("FATAL") && !has("starting up") && !has("shutting down");
    if (answered)
        return RecordsError(shown, QStringLiteral("the server refused the connection (%1)").arg(why));
    return RecordsError(shown, why, RecordsError::Kind::Unreachable);
}

// The server role and password a log-in gave for a location, in memory
// only: its connections are made as that role until the log-out.
struct Credentials {
    QByteArray user, password;
};
std::map<QString, Credentials> &loggedIn()
{
    static auto *credentials = new std::map<QString, Credentials>;
    return *credentials;
}

// The start of a connection by options, nothing waited for yet; nullptr
// when out of memory.
PGconn *startConnect(const ConnectOptions &options)
{
    std::vector<const char *> keys, values;
    for (size_t i = 0; i < options.keys.size(); ++i) {
        keys.push_back(options.keys[i].constData());
        values.push_back(options.values[i].constData());
    }
    keys.push_back(nullptr);
    values.push_back(nullptr);
    ++g_connectionsMade;
    return PQconnectStartParams(keys.data(), values.data(), 0);
}

// A new connection to location, made without blocking: the windows go on
// repainting, and the attempt ends after the connect limit or when the
// clerk gives it up; as the role of the log-in on it, if any (or of as,
// when given). Throws RecordsError.
PGconn *connectWithin(const QString &location, const QString &shown, const Credentials *as = nullptr)
{
    std::optional<ConnectOptions> options = connectOptions(location);
    if (!options)
        throw RecordsError(shown, QStringLiteral("the address cannot be read as a server address (a postgresql:// "
                                                 "address or key=value settings, as libpq reads them)"));
    if (!as) {
        const auto it = loggedIn().find(location);
        as = it == loggedIn().end() ? nullptr : &it->second;
    }
    if (as) {
        for (const auto &[key, value] :
             {std::pair<QByteArray, QByteArray>{"user", as->user}, {"password", as->password}}) {
            const auto at = std::find(options->keys.begin(), options->keys.end(), key);
            if (at == options->keys.end()) {
                options->keys.push_back(key);
                options->values.push_back(value);
            } else {
                options->values[size_t(at - options->keys.begin())] = value;
            }
        }
    }
    PGconn *conn = startConnect(*options);
    if (!conn)
        throw RecordsError(shown, QStringLiteral("out of memory"));
    std::unique_ptr<PGconn, void (*)(PGconn *)> held(conn, PQfinish);
    ServerWait wait(QStringLiteral("Connecting to the database server %1...").arg(shown), options->connectLimitMs);
    PostgresPollingStatusType state = PQstatus(conn) == CONNECTION_BAD ? PGRES_POLLING_FAILED : PGRES_POLLING_WRITING;
    while (state != PGRES_POLLING_OK && state != PGRES_POLLING_FAILED) {
        const short events = state == PGRES_POLLING_READING ? POLLIN : POLLOUT;
        short got = 0;
        while (!got && wait.end() == Wake::Ready)
            got = wait.step(PQsocket(conn), events);
        if (wait.end() != Wake::Ready)
            throw connectFailure(shown, QString(), wait.end(), options->connectLimitMs);
        state = PQconnectPoll(conn);
    }
    if (state == PGRES_POLLING_FAILED || PQstatus(conn) != CONNECTION_OK)
        throw connectFailure(shown, Secrets::cleared(QString::fromUtf8(PQerrorMessage(conn)).trimmed()), Wake::Ready,
                             options->connectLimitMs);
    PQsetnonblocking(conn, 1);
    return held.release();
}

} // namespace

namespace {

// A field's text as the server sends it, turned into the value the
// windows expect: whole numbers as qlonglong, dates as QDate.
QVariant cellValue(const PGresult *result, int row, int column)
{
    if (PQgetisnull(result, row, column))
        return QVariant();
    const char *text = PQgetvalue(result, row, column);
    const int length = PQgetlength(result, row, column);
    switch (PQftype(result, column)) {
    case kInt8:
    case kInt4:
    case kInt2:
        return QVariant(qlonglong(QByteArray::fromRawData(text, length).toLongLong()));
    case kFloat4:
    case kFloat8:
    case kNumeric:
        return QVariant(QByteArray::fromRawData(text, length).toDouble());
    case kBool:
        return QVariant(qlonglong(text[0] == 't' ? 1 : 0));
    case kDate: {
        const QDate date = QDate::fromString(QString::fromLatin1(text, length), Qt::ISODate);
        return date.isValid() ? QVariant(date) : QVariant(QString::fromLatin1(text, length));
    }
    default:
        return QVariant(QString::fromUtf8(text, length));
    }
}

// The same as fieldText shows it, texts and whole numbers without a QVariant
// in between.
QString cellText(const PGresult *result, int row, int column)
{
    if (PQgetisnull(result, row, column))
        return QString();
    const Oid type = PQftype(result, column);
    if (type == kInt8 || type == kInt4 || type == kInt2)
        return QString::fromLatin1(PQgetvalue(result, row, column), PQgetlength(result, row, column));
    if (type == kDate || type == kFloat4 || type == kFloat8 || type == kNumeric || type == kBool)
        return fieldText(cellValue(result, row, column));
    return QString::fromUtf8(PQgetvalue(result, row, column), PQgetlength(result, row, column));
}

qint64 cellKey(const PGresult *result, int row)
{
    return QByteArray::fromRawData(PQgetvalue(result, row, 0), PQgetlength(result, row, 0)).toLongLong();
}

// Each row of a result as its key (the first column) and the fields after
// it as text.
QVector<TextRow> textRows(const PGresult *result, int fields)
{
    QVector<TextRow> rows;
    const int count = PQntuples(result);
    rows.reserve(count);
    for (int r = 0; r < count; ++r) {
        TextRow row{cellKey(result, r), {}};
        row.texts.reserve(fields);
        for (int c = 1; c <= fields; ++c)
            row.texts << cellText(result, r, c);
        rows << std::move(row);
    }
    return rows;
}

// Parameters in the text form the server parses by the column they meet.
struct Params {
    QVector<QByteArray> texts;
    QVector<bool> nulls;

    void add(const QVariant &value)
    {
        if (value.isNull() || !value.isValid()) {
            texts << QByteArray();
            nulls << true;
            return;
        }
        nulls << false;
        switch (value.typeId()) {
        case QMetaType::QDate:
            texts << value.toDate().toString(Qt::ISODate).toLatin1();
            break;
        case QMetaType::Bool:
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::Short:
        case QMetaType::UShort:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
            texts << QByteArray::number(value.toLongLong());
            break;
        case QMetaType::Double:
        case QMetaType::Float:
            texts << QByteArray::number(value.toDouble(), 'g', 17);
            break;
        default:
            texts << value.toString().toUtf8();
            break;
        }
    }
    Params &operator<<(const QVariant &value)
    {
        add(value);
        return *this;
    }
};

} // namespace

// One statement of a pipeline: prepared once per connection by its text, or
// sent as it is (no parameters).
struct Step {
    QString sql;
    Params params;
    QString what; // what a failure of it says
    bool plain = false;
};

struct PgHandle {
    PGconn *conn = nullptr;
    QString location; // as given to libpq
    QString shown; // as messages show it
    qint64 serial = 0; // tells connections apart for DataVersion
    QHash<QString, QByteArray> prepared; // statement text → its name on the server
    QHash<QString, TableMeta> tables;
    // The ordered reads' statements, by table, fields, order and match
    // fields, and which bounds they have (readOrdered).
    std::map<std::tuple<QString, QVector<int>, int, int, int>, QString> orderedReads;
    int transactionDepth = 0;
    int readDepth = 0;
    bool readOpen = false;
    bool rollbackOnly = false;
    // The version read under the lock when the change began, and the
    // statements written since: each moves it by one (the statement trigger
    // of its table), and nobody else can while the lock is held.
    std::optional<qint64> lockedVersion;
    qint64 writesUnderLock = 0;
    // The change under way locks the rows it reads (beginRows).
    bool rowLocks = false;
    // The database has the one lock row of the older design (and the role
    // may not change it): every change queues on that row.
    bool oldDesign = false;
    // The version as the read group under way saw it first.
    std::optional<qint64> groupVersion;

    // A change costs as few waits for the server as it can: the start of a
    // change of rows (the writers' lock and the version) is sent with its
    // first statement, a change's writes (whose answers it needs not) with
    // its next statement or its commit, and the look-ups it says it makes
    // next with the statement before them, all in one round trip each
    // (libpq's pipeline). See commitWithWrites for what a lost connection
    // then means.
    bool beginPending = false;
    QVector<Step> deferred;
    QVector<Step> ahead;
    // The answers of look-ups made ahead, by statement and parameters.
    std::vector<std::pair<QByteArray, Result>> answered;

    void forgetChange()
    {
        beginPending = false;
        deferred.clear();
        ahead.clear();
        answered.clear();
    }

    ~PgHandle()
    {
        if (conn)
            PQfinish(conn);
        if (attempt)
            PQfinish(attempt);
        auto &handles = registry();
        auto it = handles.find(location);
        if (it != handles.end() && it->second.expired())
            handles.erase(it);
    }

    // How the last wait on this connection ended: anything but Ready
    // dropped the connection (the server did not answer in time, or the
    // clerk gave the wait up).
    Wake dropped = Wake::Ready;
    int droppedAfterMs = 0;
    // A statement is under way: the windows may be repainting meanwhile
    // (Waits::pump), and nothing else may use the connection.
    bool busy = false;
    // The database's own time limits were looked at (the first change).
    bool settingsChecked = false;
    // The version of the server set-up, as last read (serverLayout()).
    int layoutVersion = kServerUnversioned;
    // An upgrade ran in the change under way: once it has ended, committed
    // or not, the set-up is read again (it says how changes are locked).
    bool setUpMoved = false;
    // The role of the log-in the connection was made as (empty: the
    // address's own).
    QByteArray role;

    bool lost() const { return PQstatus(conn) != CONNECTION_OK; }
    bool inTransaction() const { return transactionDepth > 0 || readOpen; }

    [[noreturn]] void unreachable() const
    {
        if (dropped == Wake::Expired)
            throw RecordsError(shown,
                               QStringLiteral("the database server did not answer for %1 seconds; the connection was "
                                              "closed and nothing was written")
                                   .arg(seconds(droppedAfterMs)),
                               RecordsError::Kind::Unreachable,
                               QStringLiteral("The database server did not answer for %1 seconds, so the program "
                                              "stopped waiting; nothing was written. Try again when it is back.")
                                   .arg(seconds(droppedAfterMs)));
        if (dropped == Wake::GivenUp)
            throw RecordsError(shown, QStringLiteral("the wait for the database server was given up"),
                               RecordsError::Kind::Unreachable,
                               QStringLiteral("The wait for the database server was given up; nothing was written."));
        throw RecordsError(shown, QString::fromUtf8(PQerrorMessage(conn)).trimmed(), RecordsError::Kind::Unreachable);
    }

    void requireWritable() const
    {
        if (readOpen)
            throw RecordsError(shown, QStringLiteral("a change cannot start while a read is under way"));
    }

    // Makes the connection (again): without blocking, within the connect
    // limit. Throws RecordsError; the old connection stays until a new one
    // is made.
    void connectNow(const Credentials *as = nullptr)
    {
        dropAttempt();
        PGconn *made = connectWithin(location, shown, as);
        if (conn)
            PQfinish(conn);
        conn = made;
        const auto it = loggedIn().find(location);
        role = as ? as->user : it == loggedIn().end() ? QByteArray() : it->second.user;
        dropped = Wake::Ready;
        serial = g_connectionsMade;
        prepared.clear();
        sessionLimits();
    }

    // A connection made again in steps, none of them waiting (reconnectStep):
    // the attempt under way and when it started.
    PGconn *attempt = nullptr;
    QElapsedTimer attemptClock;
    int attemptLimitMs = 0;

    void dropAttempt()
    {
        if (attempt)
            PQfinish(attempt);
        attempt = nullptr;
    }

    // Advances the attempt by what its socket has ready now; a failed or
    // overdue attempt is dropped. True once the new connection is made.
    bool advanceAttempt()
    {
        if (!attempt) {
            const std::optional<ConnectOptions> options = connectOptions(location);
            if (!options)
                return false;
            attempt = startConnect(*options);
            if (!attempt || PQstatus(attempt) == CONNECTION_BAD) {
                dropAttempt();
                return false;
            }
            attemptLimitMs = options->connectLimitMs;
            attemptClock.start();
            attemptState = PGRES_POLLING_WRITING;
        }
        while (attemptState != PGRES_POLLING_OK && attemptState != PGRES_POLLING_FAILED) {
            pollfd watched{PQsocket(attempt), attemptState == PGRES_POLLING_READING ? short(POLLIN) : short(POLLOUT),
                           0};
            if (watched.fd < 0 || ::poll(&watched, 1, 0) <= 0)
                break;
            attemptState = PQconnectPoll(attempt);
        }
        if (attemptState == PGRES_POLLING_FAILED || (attemptState != PGRES_POLLING_OK
                                                     && attemptClock.elapsed() > attemptLimitMs)) {
            dropAttempt();
            return false;
        }
        return attemptState == PGRES_POLLING_OK && PQstatus(attempt) == CONNECTION_OK;
    }
    PostgresPollingStatusType attemptState = PGRES_POLLING_WRITING;

    // A connection that went away is made again before anything starts:
    // the next action after a lost server works once it is back.
    void reconnect()
    {
        connectNow();
        listen();
    }

    // Sends what send() sends and waits for the answer: at most limitMs of
    // silence from the server, the windows repainting meanwhile. On expiry
    // (or when the clerk gives up) the connection is dropped, and the
    // result is an error on a lost connection.
    Result await(const std::function<int(PGconn *)> &send, int limitMs, bool quietResets, const QString &line)
    {
        if (busy)
            throw RecordsError(shown, QStringLiteral("the program is still waiting for the server's answer to "
                                                     "another statement"));
        busy = true;
        const auto done = qScopeGuard([this] { busy = false; });
        if (!send(conn))
            return wrap(PQmakeEmptyPGresult(conn, PGRES_FATAL_ERROR));
        Wake end = Wake::Ready;
        Result result = awaitAnswer(conn, line, limitMs, quietResets, &end);
        if (end != Wake::Ready) {
            dropped = end;
            droppedAfterMs = limitMs;
        }
        return result;
    }

    QString answerLine() const { return QStringLiteral("Waiting for the database server %1 to answer...").arg(shown); }

    // Runs statements without parameters, not prepared.
    Result run(const char *sql)
    {
        return await([sql](PGconn *c) { return PQsendQuery(c, sql); }, g_answerLimitMs, true, answerLine());
    }

    // The time limits of the program's own sessions where the database sets
    // none (inventory-admin create sets them for every session): a change
    // left open by a program that died lets go of the writers' lock, and
    // the server notices a peer that went silent.
    void sessionLimits()
    {
        static const char *const statement =
            "SELECT pg_catalog.current_setting('idle_in_transaction_session_timeout') <> '0', "
            "CASE WHEN pg_catalog.current_setting('idle_in_transaction_session_timeout') = '0' "
            "THEN pg_catalog.set_config('idle_in_transaction_session_timeout', '25s', false) END, "
            "CASE WHEN pg_catalog.current_setting('lock_timeout') = '0' "
            "THEN pg_catalog.set_config('lock_timeout', '20s', false) END, "
            "CASE WHEN pg_catalog.current_setting('tcp_keepalives_idle') = '0' "
            "THEN pg_catalog.set_config('tcp_keepalives_idle', '5', false) END, "
            "CASE WHEN pg_catalog.current_setting('tcp_keepalives_interval') = '0' "
            "THEN pg_catalog.set_config('tcp_keepalives_interval', '5', false) END, "
            "CASE WHEN pg_catalog.current_setting('tcp_keepalives_count') = '0' "
            "THEN pg_catalog.set_config('tcp_keepalives_count', '3', false) END, "
            "CASE WHEN pg_catalog.current_setting('tcp_user_timeout') = '0' "
            "THEN pg_catalog.set_config('tcp_user_timeout', '20000', false) END";
        Result result = run(statement);
        if (lost())
            unreachable();
        // Set for the database (or the role, or the server) already: its
        // first change need not look again.
        if (PQresultStatus(result.get()) == PGRES_TUPLES_OK && PQntuples(result.get()) == 1
            && PQgetvalue(result.get(), 0, 0)[0] == 't')
            settingsChecked = true;
    }

    // The database's own time limits, which every session gets (a clerk's
    // psql too): set by inventory-admin create, and at the first change a
    // program makes on a database that lacks them, where its role may (the
    // database's owner); sessionLimits covers the program's own sessions
    // anyway.
    void databaseLimits()
    {
        if (settingsChecked)
            return;
        settingsChecked = true;
        Result result = run(
            "SELECT d.datname, EXISTS (SELECT 1 FROM pg_catalog.pg_db_role_setting s WHERE s.setdatabase = d.oid "
            "AND s.setrole = 0 AND EXISTS (SELECT 1 FROM pg_catalog.unnest(s.setconfig) c "
            "WHERE c LIKE 'idle\\_in\\_transaction\\_session\\_timeout=%')), "
            "pg_catalog.pg_has_role(d.datdba, 'USAGE') OR (SELECT r.rolsuper FROM pg_catalog.pg_roles r "
            "WHERE r.rolname = CURRENT_USER) FROM pg_catalog.pg_database d "
            "WHERE d.datname = pg_catalog.current_database()");
        if (PQresultStatus(result.get()) != PGRES_TUPLES_OK || PQntuples(result.get()) != 1)
            return;
        const bool has = PQgetvalue(result.get(), 0, 1)[0] == 't';
        const bool may = PQgetvalue(result.get(), 0, 2)[0] == 't';
        if (has || !may)
            return;
        const char *name = PQgetvalue(result.get(), 0, 0);
        char *quotedName = PQescapeIdentifier(conn, name, qstrlen(name));
        if (!quotedName)
            return;
        QByteArray statements;
        for (const char *setting : {"idle_in_transaction_session_timeout = '25s'", "lock_timeout = '20s'",
                                    "tcp_keepalives_idle = 5", "tcp_keepalives_interval = 5",
                                    "tcp_keepalives_count = 3", "tcp_user_timeout = 20000"})
            statements += QByteArrayLiteral("ALTER DATABASE ") + quotedName + QByteArrayLiteral(" SET ") + setting
                          + QByteArrayLiteral("; ");
        PQfreemem(quotedName);
        run(statements.constData());
    }

    // Other programs' changes come as notifications on the channel the
    // triggers use; what happened while the connection was lost is not
    // told, so a new connection reports every table once.
    QVector<TableChange> pendingChanges;
    void listen()
    {
        run("LISTEN inventory");
        if (lost())
            unreachable();
        pendingChanges.clear();
        for (const char *table : {"Items", "Itemsout", "Misc"})
            pendingChanges << TableChange{QString::fromLatin1(table), {}, true, true};
    }

    // Whether the connection is of another role than the log-in on the
    // location asks for now (a log-in or a log-out came since).
    bool ofAnotherRole() const
    {
        const auto it = loggedIn().find(location);
        return role != (it == loggedIn().end() ? QByteArray() : it->second.user);
    }

    // Outside a change or a read: made again as the role a log-in or a
    // log-out asks for now.
    void followLogIn()
    {
        if (inTransaction() || readDepth > 0 || !ofAnotherRole())
            return;
        reconnect();
        // Another role may read other fields.
        readCatalog();
    }

    void ensureConnected()
    {
        followLogIn();
        if (lost() && !inTransaction())
            reconnect();
        if (setUpMoved && !lost() && !readOpen && !beginPending && PQtransactionStatus(conn) == PQTRANS_IDLE) {
            setUpMoved = false;
            readCatalog();
            checkSetUp();
        }
    }

    // Throws for a result that is not a success: a lost connection as
    // Unreachable (inside a change the server rolls it back), anything else
    // with the server's own words.
    void check(const PGresult *result, const QString &what) const
    {
        const ExecStatusType status = PQresultStatus(result);
        if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK)
            return;
        if (lost())
            unreachable();
        const char *state = PQresultErrorField(result, PG_DIAG_SQLSTATE);
        QString message = QString::fromUtf8(PQresultErrorField(result, PG_DIAG_MESSAGE_PRIMARY));
        if (message.isEmpty())
            message = QString::fromUtf8(PQerrorMessage(conn)).trimmed();
        if (isConflict(state))
            message = QStringLiteral("another change got in the way; nothing was written, try again (%1)").arg(message);
        // A row another change holds, waited for up to the lock's limit.
        if (qstrcmp(state, "55P03") == 0)
            throw RecordsError(shown, lockHeld());
        throw RecordsError(shown, what + QStringLiteral(": ") + message);
    }

    // Runs a statement, prepared once per connection. Outside a
    // transaction a statement that meets a lost connection runs again on a
    // new one: only reads and the start of a change run outside one. One
    // that the program stopped waiting for is not run again.
    Result exec(const QString &sql, const Params &params, const QString &what)
    {
        if (transactionDepth > 0 && (beginPending || !deferred.isEmpty() || !ahead.isEmpty() || !answered.empty()))
            return execInChange(Step{sql, params, what});
        ensureConnected();
        for (int attempt = 0;; ++attempt) {
            Result result = execOnce(sql, params);
            if (PQresultStatus(result.get()) != PGRES_FATAL_ERROR || !lost() || inTransaction() || attempt > 0
                || dropped != Wake::Ready) {
                check(result.get(), what);
                return result;
            }
            reconnect();
        }
    }

    static QByteArray answerKey(const Step &step)
    {
        QByteArray key = step.sql.toUtf8();
        for (int i = 0; i < step.params.texts.size(); ++i)
            key += '\0' + (step.params.nulls[i] ? QByteArrayLiteral("\1") : step.params.texts[i]);
        return key;
    }

    // The statements that start a change (see lockStatement), one by one.
    QVector<Step> beginSteps() const
    {
        QVector<Step> steps;
        const QString what = QStringLiteral("cannot start a change");
        for (const QByteArray &statement : lockStatement(rowLocks, oldDesign).split(';'))
            steps << Step{QString::fromUtf8(statement.trimmed()), {}, what}; // prepared once, as any
        return steps;
    }

    // Sends the steps in one round trip and waits for every answer: one
    // result per step (an error for a step the server skipped after an
    // error, or that a lost connection took).
    std::vector<Result> pipeline(const QVector<Step> &steps, bool starts)
    {
        if (busy)
            throw RecordsError(shown, QStringLiteral("the program is still waiting for the server's answer to "
                                                     "another statement"));
        busy = true;
        const auto done = qScopeGuard([this] { busy = false; });
        std::vector<Result> results;
        const auto failed = [this] { return wrap(PQmakeEmptyPGresult(conn, PGRES_FATAL_ERROR)); };
        if (!PQenterPipelineMode(conn)) {
            for (int i = 0; i < steps.size(); ++i)
                results.push_back(failed());
            return results;
        }
        // Each answer the server sends, in order: a step's, or the
        // preparation of a step's statement (its text, to forget it should
        // it fail).
        std::vector<std::optional<QString>> answers;
        bool sent = true;
        for (const Step &step : steps) {
            const QByteArray text = step.sql.toUtf8();
            if (step.plain) {
                sent = sent && PQsendQueryParams(conn, text.constData(), 0, nullptr, nullptr, nullptr, nullptr, 0);
                answers.emplace_back();
                continue;
            }
            auto it = prepared.find(step.sql);
            if (it == prepared.end()) {
                const QByteArray name = "s" + QByteArray::number(prepared.size());
                sent = sent && PQsendPrepare(conn, name.constData(), text.constData(), 0, nullptr);
                answers.emplace_back(step.sql);
                it = prepared.insert(step.sql, name);
            }
            QVector<const char *> values(step.params.texts.size());
            for (int i = 0; i < step.params.texts.size(); ++i)
                values[i] = step.params.nulls[i] ? nullptr : step.params.texts[i].constData();
            sent = sent && PQsendQueryPrepared(conn, it->constData(), int(values.size()), values.constData(), nullptr,
                                               nullptr, 0);
            answers.emplace_back();
        }
        sent = sent && PQpipelineSync(conn);
        // A change's start waits for the writers' lock and the rows other
        // clerks' changes hold, as long as the server's lock wait lasts.
        const int limitMs = starts ? g_lockWaitMs + std::min(kLockGraceMs, g_answerLimitMs) : g_answerLimitMs;
        ServerWait wait(starts ? QStringLiteral("Waiting for another clerk's change to %1 to finish...").arg(shown)
                               : answerLine(),
                        limitMs);
        size_t answer = 0;
        Result current = wrap(nullptr);
        const auto endAnswer = [&] {
            if (answer >= answers.size())
                return;
            const bool ok = current && (PQresultStatus(current.get()) == PGRES_COMMAND_OK
                                        || PQresultStatus(current.get()) == PGRES_TUPLES_OK);
            if (answers[answer]) {
                if (!ok)
                    prepared.remove(*answers[answer]);
            } else {
                results.push_back(current ? std::move(current) : failed());
            }
            current = wrap(nullptr);
            ++answer;
        };
        while (sent) {
            Wake end = Wake::Ready;
            awaitResult(conn, wait, !starts, &end);
            if (end != Wake::Ready) {
                dropped = end;
                droppedAfterMs = limitMs;
            }
            if (PQstatus(conn) != CONNECTION_OK)
                break;
            PGresult *next = PQgetResult(conn);
            if (!next) {
                endAnswer();
                continue;
            }
            if (PQresultStatus(next) == PGRES_PIPELINE_SYNC) {
                PQclear(next);
                break;
            }
            if (!current)
                current = wrap(next);
            else
                PQclear(next);
        }
        if (PQstatus(conn) == CONNECTION_OK)
            PQexitPipelineMode(conn);
        else
            // Gone: the answers that came are kept, the rest failed.
            endAnswer();
        for (; answer < answers.size(); ++answer)
            if (answers[answer])
                prepared.remove(*answers[answer]);
        while (results.size() < size_t(steps.size()))
            results.push_back(failed());
        return results;
    }

    // Sends what the change holds back: its start and its writes, then
    // statement (if any) and the look-ups made ahead, in one round trip.
    // Throws for the first step that failed; the result of statement.
    Result flush(const std::optional<Step> &statement)
    {
        for (int attempt = 0;; ++attempt) {
            QVector<Step> steps;
            const int starts = beginPending ? int(beginSteps().size()) : 0;
            if (beginPending)
                steps << beginSteps();
            steps << deferred;
            const int writes = int(deferred.size());
            if (statement)
                steps << *statement;
            const QVector<Step> looked = statement ? ahead : QVector<Step>();
            steps << looked;
            if (steps.isEmpty())
                return wrap(nullptr);
            std::vector<Result> results = pipeline(steps, beginPending);
            const bool lost = this->lost();
            // Nothing was written yet when the start itself failed on a lost
            // connection: it runs again once on a new one.
            if (beginPending && lost && attempt == 0 && dropped == Wake::Ready && writes == 0
                && PQresultStatus(results[0].get()) != PGRES_COMMAND_OK) {
                reconnect();
                continue;
            }
            const bool wasPending = beginPending;
            beginPending = false;
            deferred.clear();
            if (statement)
                ahead.clear();
            if (wasPending) {
                const PGresult *version = results[starts - 1].get();
                for (int i = 0; i < starts; ++i) {
                    const PGresult *r = results[i].get();
                    const ExecStatusType status = PQresultStatus(r);
                    if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK)
                        continue;
                    if (dropped != Wake::Ready || lost)
                        unreachable();
                    if (qstrcmp(PQresultErrorField(r, PG_DIAG_SQLSTATE), "55P03") == 0)
                        throw RecordsError(shown, lockHeld());
                    check(r, QStringLiteral("cannot start a change"));
                }
                if (PQntuples(version) == 1)
                    lockedVersion = cellKey(version, 0);
            }
            for (int i = starts; i < starts + writes; ++i)
                check(results[i].get(), steps[i].what);
            if (!statement)
                return wrap(nullptr);
            for (int i = 0; i < looked.size(); ++i) {
                Result &r = results[starts + writes + 1 + i];
                if (PQresultStatus(r.get()) == PGRES_TUPLES_OK)
                    answered.emplace_back(answerKey(looked[i]), std::move(r));
            }
            Result result = std::move(results[starts + writes]);
            check(result.get(), statement->what);
            return result;
        }
    }

    // Commits a change whose writes (and maybe its start) are held back,
    // all in one round trip. The server runs nothing after a statement it
    // refuses or dies at (and says so before it goes), so such an answer
    // means that nothing was written; a connection lost without a word from
    // the server leaves the commit's outcome unknown.
    void commitWithWrites()
    {
        QVector<Step> steps;
        const bool starting = beginPending;
        const int starts = starting ? int(beginSteps().size()) : 0;
        if (starting)
            steps << beginSteps();
        steps << deferred;
        steps << Step{QStringLiteral("COMMIT"), {}, QStringLiteral("cannot save the change"), true};
        forgetChange();
        std::vector<Result> results = pipeline(steps, starting);
        for (int i = 0; i + 1 < steps.size(); ++i) {
            const PGresult *r = results[i].get();
            const ExecStatusType status = PQresultStatus(r);
            if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK)
                continue;
            if (!PQresultErrorField(r, PG_DIAG_SQLSTATE))
                break; // no word from the server
            if (!lost() && PQtransactionStatus(conn) != PQTRANS_IDLE)
                run("ROLLBACK");
            if (i < starts && !lost() && qstrcmp(PQresultErrorField(r, PG_DIAG_SQLSTATE), "55P03") == 0)
                throw RecordsError(shown, lockHeld());
            check(r, steps[i].what);
        }
        PGresult *done = results.back().get();
        if (PQresultStatus(done) == PGRES_COMMAND_OK) {
            if (qstrcmp(PQcmdStatus(done), "ROLLBACK") == 0)
                throw RecordsError(shown, QStringLiteral("a part of the change failed, nothing was written"));
            return;
        }
        if (lost())
            throw RecordsError(shown, QString::fromUtf8(PQerrorMessage(conn)).trimmed(),
                               RecordsError::Kind::OutcomeUnknown);
        const QString why = QString::fromUtf8(PQresultErrorField(done, PG_DIAG_MESSAGE_PRIMARY));
        if (PQtransactionStatus(conn) != PQTRANS_IDLE)
            run("ROLLBACK");
        throw RecordsError(shown, QStringLiteral("the change could not be saved, nothing was written (%1)").arg(why));
    }

    // A statement in a change that holds something back, or whose answer
    // came ahead.
    Result execInChange(const Step &step)
    {
        const QByteArray key = answerKey(step);
        for (auto it = answered.begin(); it != answered.end(); ++it)
            if (it->first == key) {
                Result result = std::move(it->second);
                answered.erase(it);
                return result;
            }
        return flush(step);
    }

    Result execOnce(const QString &sql, const Params &params)
    {
        auto it = prepared.find(sql);
        if (it == prepared.end()) {
            const QByteArray name = "s" + QByteArray::number(prepared.size());
            const QByteArray text = sql.toUtf8();
            Result made = await(
                [&](PGconn *c) { return PQsendPrepare(c, name.constData(), text.constData(), 0, nullptr); },
                g_answerLimitMs, true, answerLine());
            if (PQresultStatus(made.get()) != PGRES_COMMAND_OK)
                return made;
            it = prepared.insert(sql, name);
        }
        QVector<const char *> values(params.texts.size());
        for (int i = 0; i < params.texts.size(); ++i)
            values[i] = params.nulls[i] ? nullptr : params.texts[i].constData();
        const QByteArray name = *it;
        return await(
            [&](PGconn *c) {
                return PQsendQueryPrepared(c, name.constData(), int(values.size()), values.constData(), nullptr,
                                           nullptr, 0);
            },
            g_answerLimitMs, true, answerLine());
    }

    // A statement without parameters, not prepared (the ends of a change).
    Result simple(const char *sql, const QString &what)
    {
        Result result = run(sql);
        check(result.get(), what);
        return result;
    }

    const TableMeta &meta(const QString &table) const
    {
        auto it = tables.find(table);
        if (it == tables.end())
            throw RecordsError(shown, QStringLiteral("the table %1 is missing").arg(table));
        return *it;
    }

    const TableMeta &metaField(const QString &table, int field) const
    {
        const TableMeta &m = meta(table);
        fieldAt(m.fields, field, table, shown);
        return m;
    }

    void readCatalog()
    {
        Result result = exec(QString::fromLatin1(kCatalogStatement), {}, QStringLiteral("cannot read the tables"));
        tables.clear();
        for (int r = 0; r < PQntuples(result.get()); ++r) {
            TableMeta &m = tables[QString::fromUtf8(PQgetvalue(result.get(), r, 0))];
            m.addField(QString::fromUtf8(PQgetvalue(result.get(), r, 1)),
                       Oid(QByteArray(PQgetvalue(result.get(), r, 2)).toUInt()),
                       PQgetvalue(result.get(), r, 3)[0] == 't');
        }
    }

    // What the server keeps beside the records tables, in one read: the
    // triggers, the rows of the one-row tables that are there, the
    // version. The tables as readCatalog last found them.
    ServerCatalogue readSetUp()
    {
        ServerCatalogue found;
        for (auto it = tables.cbegin(); it != tables.cend(); ++it)
            found.tables << it.key();
        QString sql = QStringLiteral(
            "SELECT 't', c.relname::text, t.tgname::text, p.proname::text, t.tgenabled::text, t.tgtype::bigint "
            "FROM pg_catalog.pg_trigger t JOIN pg_catalog.pg_class c ON c.oid = t.tgrelid "
            "JOIN pg_catalog.pg_proc p ON p.oid = t.tgfoid "
            "WHERE c.relnamespace = pg_catalog.current_schema()::regnamespace AND NOT t.tgisinternal");
        for (const ServerRow &row : serverLayout().rows) {
            const QString table = QString::fromLatin1(row.table);
            if (found.tables.contains(table))
                sql += QStringLiteral(" UNION ALL SELECT 'r', '%1', NULL, NULL, NULL, count(*) FROM %2")
                           .arg(table, quoted(table));
        }
        const QString versionTable = QString::fromLatin1(kServerVersionTable);
        if (found.tables.contains(versionTable))
            sql += QStringLiteral(" UNION ALL SELECT 'v', NULL, NULL, NULL, NULL, version::bigint FROM %1")
                       .arg(quoted(versionTable));
        Result result = exec(sql, {}, QStringLiteral("cannot read its set-up"));
        for (int r = 0; r < PQntuples(result.get()); ++r) {
            const char kind = PQgetvalue(result.get(), r, 0)[0];
            const qint64 number = QByteArray(PQgetvalue(result.get(), r, 5)).toLongLong();
            if (kind == 't')
                found.triggers << ServerCatalogue::Trigger{QString::fromUtf8(PQgetvalue(result.get(), r, 1)),
                                                           QString::fromUtf8(PQgetvalue(result.get(), r, 2)),
                                                           QString::fromUtf8(PQgetvalue(result.get(), r, 3)),
                                                           PQgetvalue(result.get(), r, 4)[0], int(number)};
            else if (kind == 'r')
                found.rowCounts[QString::fromUtf8(PQgetvalue(result.get(), r, 1))] = number;
            else
                found.versions << number;
        }
        return found;
    }

    // Reads the set-up and refuses one this program cannot work on: of a
    // later version than it knows, or with a trigger, the lock row or the
    // version missing, disabled or doubled.
    void checkSetUp()
    {
        const ServerCatalogue found = readSetUp();
        const std::optional<int> version = serverVersionOf(found);
        if (version && *version > kServerSchemaVersion)
            throw RecordsError(shown, QStringLiteral("it was set up by a newer version of the program (layout %1; this "
                                                     "program knows up to %2): use the newer program")
                                          .arg(*version)
                                          .arg(kServerSchemaVersion));
        const QStringList problems = serverSetUpProblems(found);
        if (!problems.isEmpty())
            throw RecordsError(shown,
                               QStringLiteral("its set-up on the server is not sound (%1), so clerks' changes could "
                                              "go unnoticed or unguarded; the owner of its tables puts it right")
                                   .arg(problems.join(QLatin1String("; "))),
                               RecordsError::Kind::Damaged);
        layoutVersion = version.value_or(kServerUnversioned);
        // Until its owner's program upgrades it, a database of the one lock
        // row is worked the older way: every change queues on that row.
        oldDesign = layoutVersion < kServerRowLocks;
    }
};

namespace {

std::optional<qint64> firstKeyOf(const Result &result)
{
    if (PQntuples(result.get()) == 0 || PQgetisnull(result.get(), 0, 0))
        return std::nullopt;
    return cellKey(result.get(), 0);
}

// Row r of a result that holds the key first and then every field.
Row rowOf(const PGresult *result, int r)
{
    Row row;
    row.key = cellKey(result, r);
    const int columns = PQnfields(result);
    row.values.reserve(columns - 1);
    for (int c = 1; c < columns; ++c)
        row.values << cellValue(result, r, c);
    return row;
}

// Every row of such a result.
QVector<Row> rowsOf(const Result &result)
{
    QVector<Row> rows;
    const int count = PQntuples(result.get());
    rows.reserve(count);
    for (int r = 0; r < count; ++r)
        rows << rowOf(result.get(), r);
    return rows;
}

std::shared_ptr<PgHandle> connect(const QString &location)
{
    auto h = std::make_shared<PgHandle>();
    h->location = location;
    h->shown = locationWithoutPassword(location);
    h->connectNow();
    h->readCatalog();
    h->listen();
    h->pendingChanges.clear();
    for (const TableDef &table : recordsTables()) {
        const QString name = QString::fromLatin1(table.name);
        if (!h->tables.contains(name))
            throw RecordsError(h->shown, QStringLiteral("the table %1 is missing: inventory-admin create makes the "
                                                        "records tables in an empty database")
                                             .arg(name));
        for (const QString &field : table.required)
            if (!h->tables[name].fields.contains(field))
                throw RecordsError(h->shown,
                                   QStringLiteral("the field %1 of the table %2 is missing").arg(field, name));
    }
    if (!h->tables.contains(QStringLiteral("inventory_state")))
        throw RecordsError(h->shown, QStringLiteral("the table inventory_state is missing: inventory-admin create "
                                                    "makes the records tables in an empty database"));
    h->checkSetUp();
    return h;
}

} // namespace

std::shared_ptr<PgConnection> PgConnection::open(const QString &location)
{
    auto &handles = registry();
    std::shared_ptr<PgHandle> handle;
    if (auto it = handles.find(location); it != handles.end())
        handle = it->second.lock();
    if (!handle) {
        handle = connect(location);
        handles[location] = handle;
    }
    return std::shared_ptr<PgConnection>(new PgConnection(handle));
}

void PgConnection::setLockWait(int ms)
{
    g_lockWaitMs = ms;
}

void PgConnection::setTimeLimits(int connectMs, int answerMs)
{
    g_connectLimitMs = connectMs;
    g_answerLimitMs = answerMs;
}

int PgConnection::connectionsMade()
{
    return g_connectionsMade;
}

PgConnection::PgConnection(std::shared_ptr<PgHandle> handle) : m_handle(std::move(handle))
{
}

PgConnection::~PgConnection() = default;

QString PgConnection::path() const
{
    return m_handle->shown;
}

QStringList PgConnection::fields(const QString &table)
{
    return m_handle->meta(table).fields;
}

qint64 PgConnection::count(const QString &table)
{
    m_handle->meta(table);
    return firstKeyOf(m_handle->exec(QStringLiteral("SELECT count(*) FROM %1").arg(quoted(table)), {},
                                     QStringLiteral("cannot count the rows of %1").arg(table)))
        .value_or(0);
}

std::optional<qint64> PgConnection::firstKey(const QString &table)
{
    m_handle->meta(table);
    return firstKeyOf(m_handle->exec(QStringLiteral("SELECT \"ID\" FROM %1 ORDER BY \"ID\" LIMIT 1").arg(quoted(table)),
                                     {}, QStringLiteral("cannot read the table %1").arg(table)));
}

std::optional<qint64> PgConnection::lastKey(const QString &table)
{
    m_handle->meta(table);
    return firstKeyOf(
        m_handle->exec(QStringLiteral("SELECT \"ID\" FROM %1 ORDER BY \"ID\" DESC LIMIT 1").arg(quoted(table)), {},
                       QStringLiteral("cannot read the table %1").arg(table)));
}

std::optional<qint64> PgConnection::nextKey(const QString &table, qint64 key)
{
    return keyAtOffset(table, key, 1);
}

std::optional<qint64> PgConnection::keyAtOffset(const QString &table, qint64 key, qint64 offset)
{
    m_handle->meta(table);
    if (offset == 0)
        return key;
    const QString sql =
        offset > 0 ? QStringLiteral("SELECT \"ID\" FROM %1 WHERE \"ID\" > $1 ORDER BY \"ID\" LIMIT 1 OFFSET $2")
                   : QStringLiteral("SELECT \"ID\" FROM %1 WHERE \"ID\" < $1 ORDER BY \"ID\" DESC LIMIT 1 OFFSET $2");
    return firstKeyOf(m_handle->exec(sql.arg(quoted(table)), Params() << key << ((offset > 0 ? offset : -offset) - 1),
                                     QStringLiteral("cannot read the table %1").arg(table)));
}

namespace {

Step readStep(const PgHandle &h, const QString &table, qint64 key)
{
    const TableMeta &meta = h.meta(table);
    // In a change of rows the row is the change's until it ends.
    const QString sql = h.rowLocks ? QStringLiteral("SELECT \"ID\", %2 FROM %1 WHERE \"ID\" = $1 FOR UPDATE")
                                   : QStringLiteral("SELECT \"ID\", %2 FROM %1 WHERE \"ID\" = $1");
    return Step{sql.arg(quoted(table), meta.allFields), Params() << key,
                QStringLiteral("cannot read the table %1").arg(table)};
}

Step findFirstStep(const PgHandle &h, const QString &table, int field, const QString &text)
{
    const TableMeta &meta = h.metaField(table, field);
    // Exact and case-sensitive: the text columns compare byte by byte
    // (collation "C") and their index serves the look-up. A field of another
    // type is compared as the text it reads as.
    const QString column = quoted(meta.fields[field]);
    const QString condition = meta.isText(field) ? QStringLiteral("%1 = $1::text").arg(column)
                                                 : QStringLiteral("%1::text = $1::text").arg(column);
    // In a change of rows the row found is the change's until it ends.
    const QString sql = h.rowLocks
                            ? QStringLiteral("SELECT \"ID\", %3 FROM %1 WHERE %2 ORDER BY \"ID\" LIMIT 1 FOR UPDATE")
                            : QStringLiteral("SELECT \"ID\", %3 FROM %1 WHERE %2 ORDER BY \"ID\" LIMIT 1");
    return Step{sql.arg(quoted(table), condition, meta.allFields), Params() << text,
                QStringLiteral("cannot read the table %1").arg(table)};
}

} // namespace

void PgConnection::readAhead(const QString &table, qint64 key)
{
    if (m_handle->transactionDepth > 0)
        m_handle->ahead << readStep(*m_handle, table, key);
}

void PgConnection::findFirstAhead(const QString &table, int field, const QString &text)
{
    if (m_handle->transactionDepth > 0)
        m_handle->ahead << findFirstStep(*m_handle, table, field, text);
}

std::optional<Row> PgConnection::read(const QString &table, qint64 key)
{
    const Step step = readStep(*m_handle, table, key);
    Result result = m_handle->exec(step.sql, step.params, step.what);
    if (PQntuples(result.get()) == 0)
        return std::nullopt;
    return rowOf(result.get(), 0);
}

void PgConnection::forEach(const QString &table, const std::function<void(const Row &)> &fn)
{
    // The whole result is in memory before the first call: the callback may
    // run statements of its own on the same connection.
    Result result = m_handle->exec(
        QStringLiteral("SELECT \"ID\", %2 FROM %1 ORDER BY \"ID\"").arg(quoted(table), m_handle->meta(table).allFields),
        {}, QStringLiteral("cannot read the table %1").arg(table));
    for (int r = 0; r < PQntuples(result.get()); ++r)
        fn(rowOf(result.get(), r));
}

void PgConnection::forEachValue(const QString &table, int field,
                                const std::function<void(qint64 key, const QVariant &value)> &fn)
{
    const TableMeta &meta = m_handle->metaField(table, field);
    Result result =
        m_handle->exec(QStringLiteral("SELECT \"ID\", %2 FROM %1").arg(quoted(table), quoted(meta.fields[field])), {},
                       QStringLiteral("cannot read the table %1").arg(table));
    for (int r = 0; r < PQntuples(result.get()); ++r)
        fn(cellKey(result.get(), r), cellValue(result.get(), r, 1));
}

QStringList PgConnection::columnText(const QString &table, int field)
{
    const TableMeta &meta = m_handle->metaField(table, field);
    Result result = m_handle->exec(
        QStringLiteral("SELECT %2 FROM %1 ORDER BY \"ID\"").arg(quoted(table), quoted(meta.fields[field])), {},
        QStringLiteral("cannot read the table %1").arg(table));
    QStringList texts;
    const int rows = PQntuples(result.get());
    texts.reserve(rows);
    for (int r = 0; r < rows; ++r)
        texts << cellText(result.get(), r, 0);
    return texts;
}

namespace {

// The statement that reads the key and the given fields of up to $2 rows in
// stored order: from the row whose key is $1 on (skip 0), or beginning $3 + 1
// rows after it (skip > 0) or before it (skip < 0).
QString rowsStatement(const PgHandle &h, const QString &table, const QVector<int> &fields, int skip)
{
    const TableMeta &meta = h.meta(table);
    QStringList columns{QStringLiteral("\"ID\"")};
    for (int field : fields)
        columns << quoted(fieldAt(meta.fields, field, table, h.shown));
    QString sql;
    if (skip == 0)
        sql = QStringLiteral("SELECT %2 FROM %1 WHERE \"ID\" >= $1 ORDER BY \"ID\" LIMIT $2");
    else if (skip > 0)
        sql = QStringLiteral("SELECT %2 FROM %1 WHERE \"ID\" > $1 ORDER BY \"ID\" LIMIT $2 OFFSET $3");
    else
        sql =
            QStringLiteral("SELECT %2 FROM %1 WHERE \"ID\" >= (SELECT \"ID\" FROM %1 WHERE \"ID\" < $1 ORDER BY \"ID\" "
                           "DESC LIMIT 1 OFFSET $3) ORDER BY \"ID\" LIMIT $2");
    return sql.arg(quoted(table), columns.join(QLatin1String(", ")));
}

} // namespace

QVector<Row> PgConnection::readRows(const QString &table, const QVector<int> &fields, std::optional<qint64> from,
                                    int limit)
{
    Result result = m_handle->exec(rowsStatement(*m_handle, table, fields, 0),
                                   Params() << from.value_or(std::numeric_limits<qint64>::min()) << limit,
                                   QStringLiteral("cannot read the table %1").arg(table));
    return rowsOf(result);
}

QVector<Row> PgConnection::readKeys(const QString &table, const QVector<int> &fields, const QVector<qint64> &keys)
{
    const TableMeta &meta = m_handle->meta(table);
    QStringList columns{QStringLiteral("\"ID\"")};
    for (int field : fields)
        columns << quoted(fieldAt(meta.fields, field, table, m_handle->shown));
    QStringList list;
    for (qint64 key : keys)
        list << QString::number(key);
    Result result = m_handle->exec(QStringLiteral("SELECT %2 FROM %1 WHERE \"ID\" = ANY ($1::bigint[]) ORDER BY \"ID\"")
                                       .arg(quoted(table), columns.join(QLatin1String(", "))),
                                   Params() << QStringLiteral("{%1}").arg(list.join(QLatin1Char(','))),
                                   QStringLiteral("cannot read the table %1").arg(table));
    return rowsOf(result);
}

QVector<TextRow> PgConnection::readTextsFrom(const QString &table, const QVector<int> &fields, qint64 from, int skip,
                                             int limit)
{
    Params params;
    params << from << limit;
    if (skip != 0)
        params << ((skip > 0 ? qint64(skip) : -qint64(skip)) - 1);
    Result result = m_handle->exec(rowsStatement(*m_handle, table, fields, skip), params,
                                   QStringLiteral("cannot read the table %1").arg(table));
    return textRows(result.get(), int(fields.size()));
}

DataVersion PgConnection::dataVersion()
{
    // Every write moves the version row (the tables' triggers), so one
    // number says it all; inside a change it is read under the change's
    // lock, in a read group as the group sees the database.
    try {
        PgHandle &h = *m_handle;
        if (h.transactionDepth > 0 && h.beginPending)
            h.flush(std::nullopt);
        if (h.transactionDepth > 0 && h.lockedVersion)
            return DataVersion{h.serial, 0, *h.lockedVersion + h.writesUnderLock};
        // The version moves outside the group's snapshot: the group keeps
        // the first it read.
        if (h.readOpen && h.groupVersion)
            return DataVersion{h.serial, 0, *h.groupVersion};
        h.ensureConnected(); // an upgrade just ended changes the statement
        Result result = h.exec(QString::fromLatin1(h.oldDesign ? kOldVersionStatement : kVersionStatement), {},
                               QStringLiteral("cannot read the version"));
        const std::optional<qint64> version = firstKeyOf(result);
        if (!version)
            return {};
        if (h.readOpen)
            h.groupVersion = version;
        return DataVersion{h.serial, 0, *version};
    } catch (const RecordsError &) {
        return {};
    }
}

namespace {

// The rows of an ordered read: the key, then the fields, of the rows
// readOrdered describes.
Result orderedRows(PgHandle &h, const QString &table, const QVector<int> &fields, const OrderedRead &how)
{
    const int bounds = (how.match >= 0 ? 1 : 0) | (!how.from.isNull() ? 2 : 0) | (!how.until.isNull() ? 4 : 0)
                       | (how.after ? 8 : 0) | (how.inclusive ? 16 : 0) | (how.descending ? 32 : 0);
    // Made once per shape: a page turn builds no text of SQL.
    const auto shape = std::make_tuple(table, fields, how.order, how.match, bounds);
    auto it = h.orderedReads.find(shape);
    if (it == h.orderedReads.end()) {
        const auto column = [&](int field) { return quoted(h.metaField(table, field).fields[field]); };
        QStringList columns{QStringLiteral("\"ID\"")};
        for (int field : fields)
            columns << column(field);
        const QString order = column(how.order);
        // Plain comparisons and a row value, which the indexes on (order,
        // ID) and (match, order, ID) serve: no sort, and the rows before the
        // place are not stepped over.
        QStringList where;
        int parameter = 0;
        const auto next = [&] { return QStringLiteral("$%1").arg(++parameter); };
        if (how.match >= 0)
            where << column(how.match) + QStringLiteral(" = ") + next();
        if (!how.from.isNull())
            where << order + QStringLiteral(" >= ") + next();
        if (!how.until.isNull())
            where << order + QStringLiteral(" < ") + next();
        if (how.after) {
            const QString op = how.descending ? (how.inclusive ? QStringLiteral("<=") : QStringLiteral("<"))
                                              : (how.inclusive ? QStringLiteral(">=") : QStringLiteral(">"));
            const QString value = next();
            where << QStringLiteral("(%1, \"ID\") %2 (%3, %4)").arg(order, op, value, next());
        }
        const QString direction = how.descending ? QStringLiteral(" DESC") : QString();
        const QString limit = next();
        const QString offset = next();
        it = h.orderedReads
                 .emplace(shape,
                          QStringLiteral("SELECT %1 FROM %2%3 ORDER BY %4%5, \"ID\"%5 LIMIT %6 OFFSET %7")
                              .arg(columns.join(QLatin1String(", ")), quoted(table),
                                   where.isEmpty() ? QString()
                                                   : QStringLiteral(" WHERE ") + where.join(QLatin1String(" AND ")),
                                   order, direction, limit, offset))
                 .first;
    }
    Params params;
    if (how.match >= 0)
        params << how.matchValue;
    if (!how.from.isNull())
        params << how.from;
    if (!how.until.isNull())
        params << how.until;
    if (how.after)
        params << how.after->first << how.after->second;
    params << how.limit << how.skip;
    return h.exec(it->second, params, QStringLiteral("cannot read the table %1").arg(table));
}

} // namespace

QVector<Row> PgConnection::readOrdered(const QString &table, const QVector<int> &fields, const OrderedRead &how)
{
    Result result = orderedRows(*m_handle, table, fields, how);
    return rowsOf(result);
}

QVector<TextRow> PgConnection::readOrderedTexts(const QString &table, const QVector<int> &fields,
                                                const OrderedRead &how)
{
    Result result = orderedRows(*m_handle, table, fields, how);
    return textRows(result.get(), int(fields.size()));
}

std::optional<Row> PgConnection::findFirst(const QString &table, int field, const QString &text)
{
    const Step step = findFirstStep(*m_handle, table, field, text);
    Result result = m_handle->exec(step.sql, step.params, step.what);
    if (PQntuples(result.get()) == 0)
        return std::nullopt;
    return rowOf(result.get(), 0);
}

namespace {

// A write outside a change is a change of its own: it takes the writers'
// lock too, and its commit is one whose outcome can be lost.
class OwnChange {
public:
    explicit OwnChange(PgConnection &connection) : m_connection(connection) { m_connection.begin(); }
    ~OwnChange()
    {
        if (!m_done) {
            try {
                m_connection.rollback();
            } catch (...) {
            }
        }
    }
    void commit()
    {
        m_done = true;
        m_connection.commit();
    }

private:
    PgConnection &m_connection;
    bool m_done = false;
};

} // namespace

void PgConnection::update(const QString &table, qint64 key, const FieldChanges &changes)
{
    if (changes.isEmpty())
        return;
    m_handle->requireWritable();
    const TableMeta &meta = m_handle->meta(table);
    QStringList sets;
    Params params;
    for (const auto &change : changes) {
        sets << QStringLiteral("%1 = $%2").arg(quoted(meta.fields.value(change.first))).arg(sets.size() + 1);
        params << change.second;
    }
    params << key;
    OwnChange change(*this);
    ++m_handle->writesUnderLock;
    m_handle->deferred << Step{QStringLiteral("UPDATE %1 SET %2 WHERE \"ID\" = $%3")
                                   .arg(quoted(table), sets.join(QLatin1String(", ")))
                                   .arg(params.texts.size()),
                               params, QStringLiteral("cannot write to the table %1").arg(table)};
    change.commit();
}

qint64 PgConnection::insert(const QString &table, const FieldChanges &values)
{
    m_handle->requireWritable();
    const TableMeta &meta = m_handle->meta(table);
    QString sql;
    Params params;
    if (values.isEmpty()) {
        sql = QStringLiteral("INSERT INTO %1 DEFAULT VALUES RETURNING \"ID\"").arg(quoted(table));
    } else {
        QStringList names, marks;
        for (const auto &value : values) {
            names << quoted(meta.fields.value(value.first));
            marks << QStringLiteral("$%1").arg(marks.size() + 1);
            params << value.second;
        }
        sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3) RETURNING \"ID\"")
                  .arg(quoted(table), names.join(QLatin1String(", ")), marks.join(QLatin1String(", ")));
    }
    OwnChange change(*this);
    ++m_handle->writesUnderLock;
    const std::optional<qint64> key =
        firstKeyOf(m_handle->exec(sql, params, QStringLiteral("cannot add a row to the table %1").arg(table)));
    change.commit();
    return key.value_or(0);
}

void PgConnection::append(const QString &table, const FieldChanges &values)
{
    m_handle->requireWritable();
    const TableMeta &meta = m_handle->meta(table);
    if (values.isEmpty()) {
        insert(table, values);
        return;
    }
    QStringList names, marks;
    Params params;
    for (const auto &value : values) {
        names << quoted(meta.fields.value(value.first));
        marks << QStringLiteral("$%1").arg(marks.size() + 1);
        params << value.second;
    }
    OwnChange change(*this);
    ++m_handle->writesUnderLock;
    m_handle->deferred << Step{QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                   .arg(quoted(table), names.join(QLatin1String(", ")), marks.join(QLatin1String(", "))),
                               params, QStringLiteral("cannot add a row to the table %1").arg(table)};
    // A long run of rows (an import) goes in batches, each one round trip.
    if (m_handle->deferred.size() >= kWritesABatch && m_handle->transactionDepth > 1)
        m_handle->flush(std::nullopt);
    change.commit();
}

void PgConnection::remove(const QString &table, qint64 key)
{
    m_handle->requireWritable();
    m_handle->meta(table);
    OwnChange change(*this);
    ++m_handle->writesUnderLock;
    m_handle->deferred << Step{QStringLiteral("DELETE FROM %1 WHERE \"ID\" = $1").arg(quoted(table)), Params() << key,
                               QStringLiteral("cannot delete from the table %1").arg(table)};
    change.commit();
}

void PgConnection::removeAll(const QString &table)
{
    m_handle->requireWritable();
    m_handle->meta(table);
    OwnChange change(*this);
    ++m_handle->writesUnderLock;
    m_handle->exec(QStringLiteral("DELETE FROM %1").arg(quoted(table)), {},
                   QStringLiteral("cannot delete from the table %1").arg(table));
    change.commit();
}

void PgConnection::begin()
{
    startChange(false);
}

void PgConnection::beginRows()
{
    startChange(true);
}

bool PgConnection::locksRows() const
{
    return m_handle->transactionDepth > 0 && m_handle->rowLocks;
}

void PgConnection::startChange(bool rows)
{
    m_handle->requireWritable();
    m_handle->followLogIn();
    if (m_handle->transactionDepth++ > 0)
        return;
    try {
        m_handle->ensureConnected();
        m_handle->databaseLimits();
        m_handle->forgetChange();
        m_handle->rowLocks = rows && !m_handle->oldDesign;
        if (m_handle->rowLocks) {
            // Sent with the change's first statement.
            m_handle->beginPending = true;
            m_handle->lockedVersion.reset();
            m_handle->writesUnderLock = 0;
            return;
        }
        // The writers' lock first: every read of the change is made under
        // it. Nothing is read or written yet, so a lost connection or a
        // conflict here is simply tried again.
        for (int attempt = 0;; ++attempt) {
            const QByteArray statement = lockStatement(rows, m_handle->oldDesign);
            Result result = m_handle->await([&](PGconn *c) { return PQsendQuery(c, statement.constData()); },
                                            g_lockWaitMs + std::min(kLockGraceMs, g_answerLimitMs), false,
                                            QStringLiteral("Waiting for another clerk's change to %1 to finish...")
                                                .arg(m_handle->shown));
            const bool ok = PQresultStatus(result.get()) == PGRES_TUPLES_OK;
            if (ok) {
                m_handle->lockedVersion = firstKeyOf(result);
                m_handle->writesUnderLock = 0;
                m_handle->rowLocks = rows && !m_handle->oldDesign;
                return;
            }
            const bool lost = m_handle->lost();
            const char *state = PQresultErrorField(result.get(), PG_DIAG_SQLSTATE);
            const bool conflict = isConflict(state);
            if (!lost && PQtransactionStatus(m_handle->conn) != PQTRANS_IDLE)
                m_handle->run("ROLLBACK");
            if (!lost && qstrcmp(state, "55P03") == 0)
                throw RecordsError(m_handle->shown, lockHeld());
            // A wait that ran out or was given up is not tried again.
            if (m_handle->dropped != Wake::Ready)
                m_handle->unreachable();
            if (attempt >= 2 || !(lost || conflict)) {
                m_handle->check(result.get(), QStringLiteral("cannot start a change"));
                throw RecordsError(m_handle->shown, QStringLiteral("cannot start a change"));
            }
            if (lost)
                m_handle->reconnect();
        }
    } catch (...) {
        --m_handle->transactionDepth;
        throw;
    }
}

void PgConnection::commit()
{
    PgHandle &h = *m_handle;
    if (h.transactionDepth == 0 || --h.transactionDepth > 0)
        return;
    h.lockedVersion.reset();
    h.rowLocks = false;
    h.ahead.clear();
    h.answered.clear();
    if (h.beginPending && h.deferred.isEmpty() && !h.rollbackOnly) {
        // Nothing was sent: nothing to commit.
        h.forgetChange();
        return;
    }
    if (!h.rollbackOnly && !h.lost() && !h.deferred.isEmpty()) {
        // The writes held back go with the commit.
        h.commitWithWrites();
        return;
    }
    h.forgetChange();
    if (h.rollbackOnly) {
        h.rollbackOnly = false;
        if (!h.lost())
            h.run("ROLLBACK");
        throw RecordsError(h.shown, QStringLiteral("a part of the change failed, nothing was written"));
    }
    if (h.lost())
        h.unreachable(); // the server rolled the change back when the connection went
    // Its answer is waited for as for any statement; one that never comes
    // leaves the outcome unknown (the connection is dropped).
    Result result = h.run("COMMIT");
    if (PQresultStatus(result.get()) != PGRES_COMMAND_OK) {
        if (h.lost())
            throw RecordsError(h.shown, QString::fromUtf8(PQerrorMessage(h.conn)).trimmed(),
                               RecordsError::Kind::OutcomeUnknown);
        const QString why = QString::fromUtf8(PQresultErrorField(result.get(), PG_DIAG_MESSAGE_PRIMARY));
        if (PQtransactionStatus(h.conn) != PQTRANS_IDLE)
            h.run("ROLLBACK");
        throw RecordsError(h.shown, QStringLiteral("the change could not be saved, nothing was written (%1)").arg(why));
    }
    // A change in which a statement failed ends in a rollback, not a commit.
    if (qstrcmp(PQcmdStatus(result.get()), "ROLLBACK") == 0)
        throw RecordsError(h.shown, QStringLiteral("a part of the change failed, nothing was written"));
}

void PgConnection::rollback()
{
    PgHandle &h = *m_handle;
    if (h.transactionDepth == 0)
        return;
    if (--h.transactionDepth > 0) {
        h.rollbackOnly = true;
        return;
    }
    h.rollbackOnly = false;
    h.lockedVersion.reset();
    h.rowLocks = false;
    h.forgetChange();
    // A lost connection took the change with it: nothing is left to undo.
    if (!h.lost() && PQtransactionStatus(h.conn) != PQTRANS_IDLE)
        h.simple("ROLLBACK", QStringLiteral("cannot roll back"));
}

Connection::Liveness PgConnection::reconnectStep()
{
    PgHandle &h = *m_handle;
    if (!h.lost()) {
        h.dropAttempt();
        return Liveness::Live;
    }
    // A change or a read cut off is the action's to report; its statements
    // wait on this connection and must not meet another one.
    if (h.inTransaction() || h.busy)
        return Liveness::Down;
    if (!h.advanceAttempt())
        return h.attempt ? Liveness::Connecting : Liveness::Down;
    PGconn *made = std::exchange(h.attempt, nullptr);
    PQsetnonblocking(made, 1);
    PQfinish(h.conn);
    h.conn = made;
    h.dropped = Wake::Ready;
    h.serial = g_connectionsMade;
    h.prepared.clear();
    try {
        h.sessionLimits();
        h.listen();
    } catch (const RecordsError &) {
        // Lost again already: the next step starts over.
        return Liveness::Down;
    }
    return h.lost() ? Liveness::Down : Liveness::Live;
}

int PgConnection::changeSocket()
{
    return m_handle->lost() ? -1 : PQsocket(m_handle->conn);
}

QVector<TableChange> PgConnection::takeTableChanges()
{
    PgHandle &h = *m_handle;
    QVector<TableChange> changes;
    std::swap(changes, h.pendingChanges);
    if (h.lost())
        return changes;
    PQconsumeInput(h.conn);
    const int self = PQbackendPID(h.conn);
    while (PGnotify *notify = PQnotifies(h.conn)) {
        // This program's own writes: its windows follow them already.
        if (notify->be_pid != self) {
            const TableChange change = noticeChange(QString::fromUtf8(notify->extra));
            auto same = std::find_if(changes.begin(), changes.end(),
                                     [&](const TableChange &c) { return c.table == change.table; });
            if (same == changes.end())
                changes << change;
            else
                same->merge(change);
        }
        PQfreemem(notify);
    }
    return changes;
}

void PgConnection::beginRead()
{
    PgHandle &h = *m_handle;
    h.followLogIn();
    if (h.readDepth++ > 0 || h.transactionDepth > 0)
        return;
    h.groupVersion.reset();
    try {
        h.ensureConnected();
        Result result = h.run("BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY");
        if (PQresultStatus(result.get()) != PGRES_COMMAND_OK && h.lost() && h.dropped == Wake::Ready) {
            h.reconnect();
            result = h.run("BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY");
        }
        h.check(result.get(), QStringLiteral("cannot read"));
    } catch (...) {
        --h.readDepth;
        throw;
    }
    h.readOpen = true;
}

void PgConnection::endRead()
{
    PgHandle &h = *m_handle;
    if (h.readDepth == 0 || --h.readDepth > 0 || !h.readOpen)
        return;
    h.readOpen = false;
    if (!h.lost() && PQtransactionStatus(h.conn) != PQTRANS_IDLE)
        h.simple("COMMIT", QStringLiteral("cannot end a read"));
}

std::optional<QString> makeServerRecords(const QString &location, const QStringList &statements,
                                         const std::function<void(const AddRow &add)> &fill)
{
    const QString shown = locationWithoutPassword(location);
    auto h = std::make_shared<PgHandle>();
    h->location = location;
    h->shown = shown;
    try {
        h->connectNow();
    } catch (const RecordsError &e) {
        return e.message();
    }
    const auto run = [&](const QString &sql, const Params &params = {}) {
        QVector<const char *> values(params.texts.size());
        for (int i = 0; i < params.texts.size(); ++i)
            values[i] = params.nulls[i] ? nullptr : params.texts[i].constData();
        const QByteArray text = sql.toUtf8();
        Result result = h->await(
            [&](PGconn *c) {
                return PQsendQueryParams(c, text.constData(), int(values.size()), nullptr, values.constData(), nullptr,
                                         nullptr, 0);
            },
            g_answerLimitMs, true, h->answerLine());
        const ExecStatusType status = PQresultStatus(result.get());
        if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
            if (h->lost())
                h->unreachable();
            throw RecordsError(shown, QString::fromUtf8(PQerrorMessage(h->conn)).trimmed());
        }
        return result;
    };
    try {
        run(QStringLiteral("BEGIN"));
        // Whatever of ours is there already, the database is left as it is.
        Result present =
            run(QStringLiteral("SELECT count(*) FROM pg_catalog.pg_class WHERE relnamespace = "
                               "pg_catalog.current_schema()::regnamespace AND relname IN ('Items', 'Itemsout', 'Misc', "
                               "'inventory_state', 'inventory_schema')"));
        if (QByteArray(PQgetvalue(present.get(), 0, 0)) != "0") {
            run(QStringLiteral("ROLLBACK"));
            return QStringLiteral("%1 already holds records tables; it is left as it is").arg(shown);
        }
        for (const QString &statement : statements)
            run(statement);
        fill([&](const QString &table, const QStringList &fields, const QVariantList &values) {
            QStringList names, marks;
            Params params;
            for (int i = 0; i < fields.size(); ++i) {
                names << quoted(fields[i]);
                marks << QStringLiteral("$%1").arg(i + 1);
                params << values.value(i);
            }
            run(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                    .arg(quoted(table), names.join(QLatin1String(", ")), marks.join(QLatin1String(", "))),
                params);
        });
        run(QStringLiteral("COMMIT"));
        // Every session of the database gets the time limits.
        h->databaseLimits();
    } catch (const RecordsError &e) {
        return e.reason();
    }
    return std::nullopt;
}

bool PgConnection::upgradeDue()
{
    PgHandle &h = *m_handle;
    if (h.layoutVersion >= kServerSchemaVersion)
        return false;
    // Read again: another program may have upgraded it meanwhile (under
    // the writers' lock inside a change, so exactly one does).
    h.readCatalog();
    h.checkSetUp();
    return h.layoutVersion < kServerSchemaVersion;
}

void PgConnection::upgradeSchema()
{
    PgHandle &h = *m_handle;
    h.requireWritable();
    if (h.transactionDepth == 0)
        throw RecordsError(h.shown, QStringLiteral("an upgrade of the database needs a change under way"));
    const int from = h.layoutVersion;
    for (const QString &statement : serverUpgradeStatements(from)) {
        Result result = h.run(statement.toUtf8().constData());
        const ExecStatusType status = PQresultStatus(result.get());
        if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK)
            continue;
        if (h.lost())
            h.unreachable();
        // A role that may not change the tables (a clerk's): the owner does it.
        if (qstrcmp(PQresultErrorField(result.get(), PG_DIAG_SQLSTATE), "42501") == 0)
            throw RecordsError(h.shown, QStringLiteral("its set-up on the server is of an older version (%1) that "
                                                       "only the owner of its tables may upgrade: the owner opens it "
                                                       "once with the program, then it works for every clerk")
                                            .arg(from));
        h.check(result.get(), QStringLiteral("it cannot be upgraded"));
    }
    // The version itself is read again at the next look: a roll-back
    // leaves it as it was.
    h.readCatalog();
    h.setUpMoved = true;
}

bool PgConnection::logIn(const QString &user, const QString &password)
{
    const QString &location = m_handle->location;
    const QString &shown = m_handle->shown;
    Secrets::note(password);
    const Credentials as{user.toUtf8(), password.toUtf8()};
    // An empty password would let libpq look for one in ~/.pgpass: the
    // log-in is the typed one or none.
    if (as.user.isEmpty() || as.password.isEmpty())
        return false;
    PGconn *made = nullptr;
    try {
        made = connectWithin(location, shown, &as);
    } catch (const RecordsError &e) {
        if (e.reason().startsWith(QLatin1String("the server refused the log-in")))
            return false;
        throw;
    }
    // libpq used the typed password, not one of ~/.pgpass: a server that
    // asked for none (trust) proves nothing of it.
    const bool asked = PQconnectionUsedPassword(made);
    PQfinish(made);
    if (!asked)
        throw RecordsError(shown, QStringLiteral("its server lets the role %1 in without a password, so the log-in "
                                                 "cannot be checked; the server's admin makes it ask for one "
                                                 "(pg_hba.conf: scram-sha-256)")
                                      .arg(user));
    loggedIn()[location] = as;
    return true;
}

void PgConnection::logOut()
{
    // The connections follow at their next statement (ofAnotherRole).
    loggedIn().clear();
}

QStringList PgConnection::hiddenFields()
{
    QStringList hidden;
    for (const TableDef &table : recordsTables()) {
        const auto it = m_handle->tables.constFind(QString::fromLatin1(table.name));
        if (it == m_handle->tables.constEnd())
            continue;
        for (int f = 0; f < it->fields.size(); ++f)
            if (!it->readable.value(f))
                hidden << it.key() + QLatin1Char('.') + it->fields[f];
    }
    return hidden;
}

bool PgConnection::accountsAreLogIns()
{
    const TableMeta &misc = m_handle->meta(QStringLiteral("Misc"));
    const int pass = int(misc.fields.indexOf(QStringLiteral("pass")));
    return pass >= 0 && !misc.readable.value(pass);
}

void PgConnection::changeOwnPassword(const QString &password)
{
    PgHandle &h = *m_handle;
    h.ensureConnected();
    const QByteArray role = h.role.isEmpty() ? QByteArray(PQuser(h.conn)) : h.role;
    const QByteArray typed = password.toUtf8();
    Secrets::note(password);
    // The server gets the password's verifier, never the password itself.
    char *verifier = PQencryptPasswordConn(h.conn, typed.constData(), role.constData(), nullptr);
    if (!verifier)
        throw RecordsError(h.shown, QStringLiteral("the password cannot be stored safely"));
    char *literal = PQescapeLiteral(h.conn, verifier, qstrlen(verifier));
    PQfreemem(verifier);
    if (!literal)
        throw RecordsError(h.shown, QStringLiteral("the password cannot be stored safely"));
    const QByteArray statement = QByteArrayLiteral("ALTER ROLE CURRENT_USER PASSWORD ") + literal;
    PQfreemem(literal);
    Result result = h.run(statement.constData());
    h.check(result.get(), QStringLiteral("cannot change the password"));
    if (auto it = loggedIn().find(h.location); it != loggedIn().end())
        it->second.password = typed;
}

QVector<QStringList> PgConnection::queryTexts(const QString &sql, const QStringList &params)
{
    Params values;
    for (const QString &param : params)
        values << param;
    Result result = m_handle->exec(sql, values, QStringLiteral("cannot read its rights"));
    QVector<QStringList> rows;
    for (int r = 0; r < PQntuples(result.get()); ++r) {
        QStringList row;
        for (int c = 0; c < PQnfields(result.get()); ++c)
            row << QString::fromUtf8(PQgetvalue(result.get(), r, c));
        rows << row;
    }
    return rows;
}

void PgConnection::runInOneChange(const QStringList &statements)
{
    OwnChange change(*this);
    for (const QString &statement : statements) {
        const QByteArray text = statement.toUtf8();
        Result result = m_handle->run(text.constData());
        m_handle->check(result.get(), QStringLiteral("cannot change its rights"));
    }
    change.commit();
}

qint64 PgConnection::otherClients()
{
    // The server hides the kind of another role's session from a role
    // without the right to see statistics (the database's owner, say): a
    // session with a user whose kind is hidden is a client too. The
    // server's own workers have no user.
    Result result = m_handle->exec(
        QStringLiteral("SELECT count(*) FROM pg_catalog.pg_stat_activity WHERE datname = pg_catalog.current_database() "
                       "AND pid <> pg_catalog.pg_backend_pid() AND (backend_type = 'client backend' OR "
                       "(backend_type IS NULL AND usesysid IS NOT NULL))"),
        {}, QStringLiteral("cannot tell who is connected"));
    return firstKeyOf(result).value_or(0);
}

void PgConnection::insertRows(const QString &table, const QVector<int> &fields, const QVector<Row> &rows)
{
    if (rows.isEmpty())
        return;
    m_handle->requireWritable();
    const TableMeta &meta = m_handle->meta(table);
    QStringList names;
    for (int field : fields)
        names << quoted(fieldAt(meta.fields, field, table, m_handle->shown));
    // Well within the server's limit of parameters a statement.
    const int perStatement = std::clamp(30000 / int(std::max<qsizetype>(1, fields.size())), 1, 1000);
    OwnChange change(*this);
    for (int first = 0; first < rows.size(); first += perStatement) {
        const int count = std::min(perStatement, int(rows.size()) - first);
        QStringList tuples;
        Params params;
        for (int r = first; r < first + count; ++r) {
            QStringList marks;
            for (int c = 0; c < fields.size(); ++c) {
                params << rows[r].values.value(c);
                marks << QStringLiteral("$%1").arg(params.texts.size());
            }
            tuples << QLatin1Char('(') + marks.join(QLatin1String(", ")) + QLatin1Char(')');
        }
        ++m_handle->writesUnderLock;
        m_handle->exec(QStringLiteral("INSERT INTO %1 (%2) VALUES %3")
                           .arg(quoted(table), names.join(QLatin1String(", ")), tuples.join(QLatin1String(", "))),
                       params, QStringLiteral("cannot add rows to the table %1").arg(table));
    }
    change.commit();
}

void PgConnection::numberPastKeys()
{
    for (const TableDef &table : recordsTables()) {
        const QString name = quoted(QString::fromLatin1(table.name));
        m_handle->exec(
            QStringLiteral("SELECT pg_catalog.setval(s::regclass, greatest((SELECT coalesce(max(\"ID\"), 0) FROM %1), "
                           "coalesce(pg_catalog.pg_sequence_last_value(s::regclass), 0), 1)) "
                           "FROM pg_catalog.pg_get_serial_sequence($1, 'ID') AS s")
                .arg(name),
            Params() << name, QStringLiteral("cannot number the rows of %1").arg(name));
    }
}

} // namespace inv
