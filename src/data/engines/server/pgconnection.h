#pragma once
// The PostgreSQL engine behind Connection, for a location that is a server
// address (postgresql://… or postgres://…, or libpq's key=value settings
// such as "host=db.example dbname=stock"), given to libpq as it is: the
// user's ~/.pgpass, service files and TLS settings in the address all apply.
//
// Every wait for the server is bounded and lets the windows repaint
// (Waits): a connection is made without blocking within a connect limit,
// with TCP keepalives and a user time-out unless the address sets its own;
// a statement whose answer stays away too long, or whose wait the clerk
// gives up, drops the connection (a change is rolled back by the server, a
// commit's outcome is unknown).
//
// As with a file, one server connection is shared by every Connection on the
// same location for as long as one of them is alive, and statements are
// prepared once on it.
//
// Changes lock what they read. A change of rows (beginRows: a click, an
// undo) takes the writers' lock, the table inventory_state, shared and then
// locks each row it reads, in the order it reads them (an item, then a tally
// row), so that clicks on different items never wait for each other; any
// other change takes the writers' lock whole, as a file's changes take the
// file's write lock, and reads under it. Statement triggers on the records
// tables move a version sequence and tell the channel "inventory" which rows
// of which table changed, whoever writes (see newDatabaseStatements). A
// version read under a whole change tells exactly whether anything changed;
// beside changes of rows a write under way when the version was read is told
// by its notice at its commit.

#include "data/core/connection.h"
#include "data/core/location.h"
#include "data/schema/schema.h"

namespace inv {

struct PgHandle;

class PgConnection : public Connection {
public:
    // Connects to (or shares the connection to) the server database at
    // location and checks that it holds the records tables. Throws
    // RecordsError: Unreachable when no server answers there.
    static std::shared_ptr<PgConnection> open(const QString &location);

    ~PgConnection() override;

    QString path() const override;
    QStringList fields(const QString &table) override;
    qint64 count(const QString &table) override;
    std::optional<qint64> firstKey(const QString &table) override;
    std::optional<qint64> lastKey(const QString &table) override;
    std::optional<qint64> nextKey(const QString &table, qint64 key) override;
    std::optional<qint64> keyAtOffset(const QString &table, qint64 key, qint64 offset) override;
    std::optional<Row> read(const QString &table, qint64 key) override;
    void forEach(const QString &table, const std::function<void(const Row &)> &fn) override;
    void forEachValue(const QString &table, int field,
                      const std::function<void(qint64 key, const QVariant &value)> &fn) override;
    QStringList columnText(const QString &table, int field) override;
    QVector<Row> readKeys(const QString &table, const QVector<int> &fields, const QVector<qint64> &keys) override;
    QVector<Row> readRows(const QString &table, const QVector<int> &fields, std::optional<qint64> from,
                          int limit) override;
    QVector<TextRow> readTextsFrom(const QString &table, const QVector<int> &fields, qint64 from, int skip,
                                   int limit) override;
    DataVersion dataVersion() override;
    QVector<Row> readOrdered(const QString &table, const QVector<int> &fields, const OrderedRead &how) override;
    QVector<TextRow> readOrderedTexts(const QString &table, const QVector<int> &fields,
                                      const OrderedRead &how) override;
    std::optional<Row> findFirst(const QString &table, int field, const QString &text) override;
    void update(const QString &table, qint64 key, const FieldChanges &changes) override;
    qint64 insert(const QString &table, const FieldChanges &values) override;
    void append(const QString &table, const FieldChanges &values) override;
    void findFirstAhead(const QString &table, int field, const QString &text) override;
    void readAhead(const QString &table, qint64 key) override;
    void remove(const QString &table, qint64 key) override;
    void removeAll(const QString &table) override;
    void begin() override;
    void beginRows() override;
    bool locksRows() const override;
    void commit() override;
    void rollback() override;
    void beginRead() override;
    void endRead() override;
    // The records schema (its tables) is whole from the creation on; what
    // a server database's set-up gains is upgradeDue's and upgradeSchema's.
    int schemaVersion() override { return kSchemaVersion; }

    // Every connection listens to the channel "inventory", on which the
    // triggers name the rows of the table that changed, and whether a name
    // may have.
    int changeSocket() override;
    Liveness reconnectStep() override;
    QVector<TableChange> takeTableChanges() override;

    // The layout of the server set-up (serverLayout()): a database of an
    // older version is upgraded inside a change, by a role that may change
    // the tables (their owner's).
    bool upgradeDue() override;
    void upgradeSchema() override;

    // The number of server connections made so far in this process
    // (reconnections included); for tests and benchmarks.
    static int connectionsMade();
    // How long a change waits for the writers' lock that another program's
    // change holds before it gives up (20 s; tests make it shorter).
    static void setLockWait(int ms);
    // How long a connection may take to be made (10 s, unless the address
    // sets connect_timeout), and how long a statement's answer may stay
    // away (25 s of silence) before the connection is dropped: a change is
    // then rolled back, a commit's outcome unknown. Tests make them shorter.
    static void setTimeLimits(int connectMs, int answerMs);

    // For inventory-admin restore. The programs connected to the same
    // database besides this one (the server's own workers not counted).
    qint64 otherClients();
    // Inside a change that wrote rows with keys of their own: each records
    // table's numbering goes on past its highest key (and never back), so
    // that the next row added gets a key no row has.
    void numberPastKeys();
    // Inside a change: adds rows to a table a thousand or so a statement
    // (each row its values for fields, in that order; keys as given among
    // them, or numbered).
    void insertRows(const QString &table, const QVector<int> &fields, const QVector<Row> &rows);

    // Accounts on a server whose roles may not read the account's password
    // hash (as inventory-admin grant sets them) are its roles: the log-in's
    // name and password are the connection's credentials, held in memory
    // until the log-out and never stored.
    bool accountsAreLogIns() override;
    // Whether the server lets user in with password (a server that asks
    // for no password is refused: it proves nothing); from then on every
    // connection to the same location is made as that role. Throws
    // RecordsError when the server cannot be reached.
    bool logIn(const QString &user, const QString &password) override;
    // Every location's connections go back to the address's own role.
    static void logOut();
    // The session's role gets a new password (the server keeps its
    // verifier only).
    void changeOwnPassword(const QString &password) override;

    // The fields of the records tables the session's role may not read
    // ("Misc.pass"), which read as empty.
    QStringList hiddenFields();

    // For inventory-admin grant and check: the rows of a query, each
    // field as text (empty for none); and statements run in one change of
    // their own, all or none. Throw RecordsError.
    QVector<QStringList> queryTexts(const QString &sql, const QStringList &params = {});
    void runInOneChange(const QStringList &statements);

private:
    explicit PgConnection(std::shared_ptr<PgHandle> handle);
    void startChange(bool rows);
    std::shared_ptr<PgHandle> m_handle;
};

// For inventory-admin create. In one transaction on the empty server
// database at location: runs statements (the schema's for a new database),
// then fill, which adds rows through the AddRow it is given. Refuses a
// database that holds records tables already. Returns an error text, or
// nothing on success.
std::optional<QString> makeServerRecords(const QString &location, const QStringList &statements,
                                         const std::function<void(const AddRow &add)> &fill);

} // namespace inv
