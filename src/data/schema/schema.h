#pragma once
// The records schema: the tables, their fields in stored order, and the
// statements each engine makes them with. It knows no engine class: the
// engines and the admin commands ask it what to make (the making of a new
// database is in admin/provisioning.h).

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <functional>
#include <optional>

namespace inv {

// The fixed password every records database is keyed with.
extern const char *const kRecordsPassword;

struct FieldDef {
    const char *name;
    const char *type; // declared type; "DATE" fields hold calendar dates
};

struct IndexDef {
    const char *name;
    const char *columns; // comma-separated, in index order
};

struct TableDef {
    const char *name;
    QVector<FieldDef> fields; // stored order: the grids address columns by position
    QStringList required; // the fields the windows read or write
    // The schema version that brought the table: a database of an older
    // version lacks it until it is upgraded.
    int since = 1;
    QVector<IndexDef> indexes; // beyond those every database was made with
};

// The version of the records schema this program writes: 1 for Items,
// Itemsout and Misc, 2 with the Journal (the stock history).
constexpr int kSchemaVersion = 2;

// Items, Itemsout, Misc and Journal.
const QVector<TableDef> &recordsTables();
// The table of that name (nullptr when the schema has none).
const TableDef *recordsTable(const QString &name);

// The engines a records database lives in.
enum class Engine { File, Server };

// The CREATE TABLE statement of a table, its fields in stored order, with
// each declared type as the engine spells it.
QString createTableStatement(const TableDef &table, Engine engine = Engine::File);

// The CREATE INDEX statements of a table's own indexes (TableDef::indexes).
QStringList createIndexStatements(const TableDef &table);
// The CREATE INDEX statements of the records tables' look-ups: look-ups by name and
// by number find the first row without a scan.
QStringList createIndexStatements(Engine engine);

// Every statement that makes the records tables of a new, empty database,
// in order: the tables with their own indexes, the look-up indexes and the
// schema version of a file; on a server also the lock table, the version
// sequence and the triggers that keep them and tell the clerks' programs of
// each change.
QStringList newDatabaseStatements(Engine engine);

// -- What a server database keeps beside the records tables -----------------
//
// A server database carries the version of its layout: the records tables
// (as kSchemaVersion) and what the server keeps beside them for the
// clerks' programs (the lock table, the version, the triggers). Version 5
// replaced the one lock row that every change queued on, and its version
// that every statement rewrote, by a lock table taken in two modes, a
// version sequence and row triggers that name the rows written. Each object below is
// declared with the layout version that brought it; opening and
// inventory-admin check compare the server's catalogue with this list, and
// the upgrade of an older database runs the steps of the versions it lacks.

// The layout this program makes and works on.
constexpr int kServerSchemaVersion = 5;
// A database made before its version was stored: the records tables, the
// lock row and the statement triggers, and no version table.
constexpr int kServerUnversioned = 2;
// The table that holds the version, in one row: anyone may read it, only
// the owner of the tables writes it.
inline constexpr const char *kServerVersionTable = "inventory_schema";

// A trigger the layout needs, as CREATE TRIGGER spells it.
struct ServerTrigger {
    const char *table;
    const char *name;
    const char *timing; // "AFTER" or "BEFORE"
    const char *events; // "INSERT OR UPDATE OR DELETE OR TRUNCATE", ...
    bool forEachRow;
    const char *function; // the function it runs (no arguments)
    int since;
    int until = 0; // the last version that has it (0: every version since)
};

// Whether a database of version has the trigger.
bool hasTrigger(const ServerTrigger &trigger, int version);

// The lock table's version sequence, and the version step that brought it.
inline constexpr const char *kServerVersionSequence = "inventory_version";
constexpr int kServerRowLocks = 5;

// A table that holds exactly one row.
struct ServerRow {
    const char *table;
    const char *what; // as a message names it: "the lock row"
    int since;
};

struct ServerLayout {
    QVector<ServerTrigger> triggers;
    QVector<ServerRow> rows;
    // The statements that bring a database of version step.from to the
    // next version it lists (in order, all in the upgrade's transaction).
    struct Step {
        int to;
        QStringList statements;
    };
    QVector<Step> steps;
};
const ServerLayout &serverLayout();

// The CREATE TRIGGER statement of a declared trigger.
QString createTriggerStatement(const ServerTrigger &trigger);
// The trigger's type as the server's catalogue stores it (pg_trigger.tgtype).
int triggerType(const ServerTrigger &trigger);

// The statements that bring a server database of version from to
// kServerSchemaVersion: each step it lacks, the triggers those versions
// brought, and the version itself. Run in one transaction.
QStringList serverUpgradeStatements(int from);

// What a server's catalogue holds of the layout, as opening reads it.
struct ServerCatalogue {
    struct Trigger {
        QString table, name, function;
        char enabled = 'O'; // pg_trigger.tgenabled: 'D' disabled, 'R' only on replicas
        int type = 0;
    };
    QVector<Trigger> triggers; // every trigger of the records' schema that is not the server's own
    QStringList tables; // the tables of the records' schema
    QHash<QString, qint64> rowCounts; // of the tables of ServerLayout::rows that are there
    QVector<qint64> versions; // the version table's rows (empty when it has none, or is not there)
};

// The layout version a catalogue shows: kServerUnversioned without a
// version table, the version row's otherwise (nullopt when the table holds
// no single row).
std::optional<int> serverVersionOf(const ServerCatalogue &found);
// What is wrong with the set-up the catalogue shows, one short clause
// each ("the trigger inventory_changed on Items is disabled"), against
// what its version declares.
QStringList serverSetUpProblems(const ServerCatalogue &found);

// The step to version 5: on a database of one lock row that every change
// queued on, the statements that replace its statement triggers by the
// lock and version of a new database (the triggers the layout declares for
// version 5 are made after it). Under the old lock and the new one at once,
// in the upgrade's transaction, by the tables' owner.
QStringList serverLockUpgradeStatements();

// A row given to a new database: its table, and its values by field name.
using AddRow = std::function<void(const QString &table, const QStringList &fields, const QVariantList &values)>;

} // namespace inv
