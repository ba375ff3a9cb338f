// inventory-admin grant, and the rights check of inventory-admin check on a
// server: both read the one table of rights below.

#include "admin/rights.h"

#include "admin/admintables.h"
#include "data/engines/server/pgconnection.h"
#include "data/schema/schema.h"

#include <QMap>

namespace inv {

namespace {

// A right on a table of the records (or on the lock row's table), and the
// least kind of user that needs it: a kind holds its own and those of the
// kinds below it. columns, when given, limits it to those fields.
struct Right {
    const char *table;
    const char *privilege;
    QStringList columns;
    RoleKind least;
};

const QVector<Right> &rights()
{
    static const QVector<Right> table = {
        {"Items", "SELECT", {}, RoleKind::Viewer},
        {"Items", "INSERT", {}, RoleKind::Clerk},
        {"Items", "UPDATE", {}, RoleKind::Clerk},
        {"Items", "DELETE", {}, RoleKind::Clerk},
        {"Itemsout", "SELECT", {}, RoleKind::Viewer},
        {"Itemsout", "INSERT", {}, RoleKind::Clerk},
        {"Itemsout", "UPDATE", {}, RoleKind::Clerk},
        {"Itemsout", "DELETE", {}, RoleKind::Clerk},
        // The history is added to, never changed.
        {"Journal", "SELECT", {}, RoleKind::Viewer},
        {"Journal", "INSERT", {}, RoleKind::Clerk},
        // The account row without its password hash and the remembered
        // location; the whole row is the admin's.
        {"Misc", "SELECT", {"ID", "User", "coname"}, RoleKind::Viewer},
        {"Misc", "SELECT", {}, RoleKind::Admin},
        {"Misc", "INSERT", {}, RoleKind::Admin},
        {"Misc", "UPDATE", {}, RoleKind::Admin},
        {"Misc", "DELETE", {}, RoleKind::Admin},
        // On a database of the one lock row the writers' lock is taken with
        // SELECT ... FOR UPDATE, which needs the right to change some
        // field: the one that can only be true. The version moves by the
        // triggers alone (its sequence is no role's but the owner's).
        {"inventory_state", "SELECT", {}, RoleKind::Viewer},
        {"inventory_state", "UPDATE", {"one"}, RoleKind::Clerk},
    };
    return table;
}

// The functions a kind calls beside the triggers, with the owner's rights:
// the writers' lock, in the two modes a change takes it (reading the
// version needs no right; no kind may lock the table itself). Every role
// may have called them but for the owner's REVOKE that makes them.
struct Routine {
    const char *signature;
    RoleKind least;
};

const QVector<Routine> &routines()
{
    static const QVector<Routine> list = {{"inventory_lock(boolean)", RoleKind::Clerk}};
    return list;
}

// The numbering of each records table's keys: used by the kinds that add
// rows to it (USAGE, which never sets it back).
RoleKind numberingKind(const QString &table)
{
    return table == QLatin1String("Misc") ? RoleKind::Admin : RoleKind::Clerk;
}

QString identifier(const QString &name)
{
    QString s = name;
    s.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + s + QLatin1Char('"');
}

QString kindWord(RoleKind kind)
{
    switch (kind) {
    case RoleKind::Viewer:
        return QStringLiteral("viewer");
    case RoleKind::Clerk:
        return QStringLiteral("clerk");
    case RoleKind::Admin:
        break;
    }
    return QStringLiteral("admin");
}

QStringList protectedTables()
{
    QStringList tables;
    for (const TableDef &table : recordsTables())
        tables << QString::fromLatin1(table.name);
    return tables << QStringLiteral("inventory_state");
}

// Whether any kind needs privilege on table (on column, when given).
bool needed(const QString &table, const QString &privilege, const QString &column)
{
    if (table == QLatin1String(kServerVersionTable))
        return privilege == QLatin1String("SELECT");
    for (const Right &right : rights())
        if (table == QLatin1String(right.table) && privilege == QLatin1String(right.privilege)
            && (right.columns.isEmpty() || (!column.isEmpty() && right.columns.contains(column))))
            return true;
    return false;
}

} // namespace

std::optional<RoleKind> roleKindNamed(const QString &word)
{
    for (RoleKind kind : {RoleKind::Viewer, RoleKind::Clerk, RoleKind::Admin})
        if (word == kindWord(kind))
            return kind;
    return std::nullopt;
}

AdminReport grantRole(const QString &location, const QString &role, RoleKind kind)
{
    AdminReport report;
    const QString shown = Admin::shown(location);
    try {
        const std::shared_ptr<PgConnection> server = PgConnection::open(location);
        const QVector<QStringList> facts = server->queryTexts(
            QStringLiteral("SELECT r.rolsuper::text, pg_catalog.pg_has_role(r.oid, c.relowner, 'MEMBER')::text, "
                           "pg_catalog.current_database(), pg_catalog.current_schema() FROM pg_catalog.pg_roles r, "
                           "pg_catalog.pg_class c WHERE r.rolname = $1 AND c.oid = '\"Items\"'::regclass"),
            {role});
        // Anyone else's GRANT and REVOKE would only warn, changing nothing.
        const QVector<QStringList> owner = server->queryTexts(
            QStringLiteral("SELECT pg_catalog.pg_has_role(relowner, 'USAGE')::text FROM pg_catalog.pg_class "
                           "WHERE oid = '\"Items\"'::regclass"));
        if (owner.isEmpty() || owner[0][0] != QLatin1String("true")) {
            report.problems << QStringLiteral("%1: only the owner of its tables sets the rights of its users; "
                                              "nothing was changed (connect as the owner)")
                                   .arg(shown);
            return report;
        }
        if (facts.isEmpty()) {
            report.problems << QStringLiteral("%1: there is no role %2 on its server; make it first (CREATE ROLE "
                                              "%2 LOGIN PASSWORD ...), then grant")
                                   .arg(shown, role);
            return report;
        }
        if (facts[0][0] == QLatin1String("true") || facts[0][1] == QLatin1String("true")) {
            report.problems << QStringLiteral("%1: %2 owns its tables (or is a superuser or a member of their owner) "
                                              "and so may do anything there; give each user a role of their own")
                                   .arg(shown, role);
            return report;
        }
        const QString who = identifier(role);
        QStringList objects;
        for (const QString &table : protectedTables())
            objects << identifier(table);
        QStringList statements{
            QStringLiteral("REVOKE ALL ON TABLE %1 FROM %2").arg(objects.join(QLatin1String(", ")), who),
            QStringLiteral("GRANT CONNECT ON DATABASE %1 TO %2").arg(identifier(facts[0][2]), who),
            QStringLiteral("GRANT USAGE ON SCHEMA %1 TO %2").arg(identifier(facts[0][3]), who)};
        for (const TableDef &table : recordsTables()) {
            const QString name = QString::fromLatin1(table.name);
            const QVector<QStringList> sequence = server->queryTexts(
                QStringLiteral("SELECT pg_catalog.pg_get_serial_sequence($1, 'ID')"), {identifier(name)});
            if (sequence.isEmpty() || sequence[0][0].isEmpty())
                continue;
            statements << QStringLiteral("REVOKE ALL ON SEQUENCE %1 FROM %2").arg(sequence[0][0], who);
            if (numberingKind(name) <= kind)
                statements << QStringLiteral("GRANT USAGE ON SEQUENCE %1 TO %2").arg(sequence[0][0], who);
        }
        for (const Routine &routine : routines()) {
            // A database of an older layout has none yet.
            const QVector<QStringList> there = server->queryTexts(
                QStringLiteral("SELECT (pg_catalog.to_regprocedure($1) IS NOT NULL)::text"),
                {QString::fromLatin1(routine.signature)});
            if (there.isEmpty() || there[0][0] != QLatin1String("true"))
                continue;
            statements << QStringLiteral("REVOKE ALL ON FUNCTION %1 FROM %2").arg(QLatin1String(routine.signature), who);
            if (routine.least <= kind)
                statements << QStringLiteral("GRANT EXECUTE ON FUNCTION %1 TO %2")
                                  .arg(QLatin1String(routine.signature), who);
        }
        const QVector<QStringList> version = server->queryTexts(
            QStringLiteral("SELECT (pg_catalog.to_regclass($1) IS NOT NULL)::text"),
            {QString::fromLatin1(kServerVersionSequence)});
        if (!version.isEmpty() && version[0][0] == QLatin1String("true"))
            statements << QStringLiteral("REVOKE ALL ON SEQUENCE %1 FROM %2")
                              .arg(identifier(QString::fromLatin1(kServerVersionSequence)), who);
        for (const Right &right : rights()) {
            if (right.least > kind)
                continue;
            QStringList columns;
            for (const QString &column : right.columns)
                columns << identifier(column);
            statements << QStringLiteral("GRANT %1%2 ON TABLE %3 TO %4")
                              .arg(QLatin1String(right.privilege),
                                   columns.isEmpty() ? QString()
                                                     : QStringLiteral(" (%1)").arg(columns.join(QLatin1String(", "))),
                                   identifier(QString::fromLatin1(right.table)), who);
        }
        server->runInOneChange(statements);
    } catch (const RecordsError &e) {
        report.problems << QStringLiteral("%1: the rights of %2 cannot be set (%3); nothing was changed")
                               .arg(shown, role, e.reason());
        return report;
    }
    report.summary = QStringLiteral("%1: %2 has the rights of a%3 %4 and no others")
                         .arg(shown, role, kind == RoleKind::Admin ? QStringLiteral("n") : QString(), kindWord(kind));
    return report;
}

QStringList widerRights(PgConnection &server)
{
    // Every right granted on the records' tables and the numbering of
    // their keys, by whom it is held (PUBLIC: every role), and each
    // member of the tables' owner.
    const QVector<QStringList> held = server.queryTexts(QStringLiteral(
        "SELECT coalesce(t.relname, c.relname)::text, CASE WHEN t.relname IS NULL THEN '' ELSE 'numbering' END, "
        "coalesce(g.rolname, 'PUBLIC')::text, x.privilege_type, '' "
        "FROM pg_catalog.pg_class c CROSS JOIN LATERAL pg_catalog.aclexplode(c.relacl) x "
        "LEFT JOIN pg_catalog.pg_roles g ON g.oid = x.grantee "
        "LEFT JOIN pg_catalog.pg_depend d ON d.objid = c.oid AND d.classid = 'pg_catalog.pg_class'::regclass "
        "AND d.refclassid = 'pg_catalog.pg_class'::regclass AND c.relkind = 'S' "
        "LEFT JOIN pg_catalog.pg_class t ON t.oid = d.refobjid "
        "WHERE c.relnamespace = pg_catalog.current_schema()::regnamespace AND c.relkind IN ('r', 'S') "
        "AND x.grantee <> c.relowner "
        "UNION ALL SELECT c.relname::text, 'column', coalesce(g.rolname, 'PUBLIC')::text, x.privilege_type, "
        "a.attname::text FROM pg_catalog.pg_attribute a JOIN pg_catalog.pg_class c ON c.oid = a.attrelid "
        "CROSS JOIN LATERAL pg_catalog.aclexplode(a.attacl) x LEFT JOIN pg_catalog.pg_roles g ON g.oid = x.grantee "
        "WHERE c.relnamespace = pg_catalog.current_schema()::regnamespace AND a.attacl IS NOT NULL "
        "AND x.grantee <> c.relowner "
        "UNION ALL SELECT p.oid::pg_catalog.regprocedure::text, 'function', coalesce(g.rolname, 'PUBLIC')::text, "
        "x.privilege_type, '' FROM pg_catalog.pg_proc p CROSS JOIN LATERAL pg_catalog.aclexplode(p.proacl) x "
        "LEFT JOIN pg_catalog.pg_roles g ON g.oid = x.grantee "
        "WHERE p.pronamespace = pg_catalog.current_schema()::regnamespace AND p.proname = 'inventory_lock' "
        "AND x.grantee <> p.proowner "
        "UNION ALL SELECT o.rolname::text, 'member', m.rolname::text, '', '' FROM pg_catalog.pg_class c "
        "JOIN pg_catalog.pg_auth_members am ON am.roleid = c.relowner "
        "JOIN pg_catalog.pg_roles m ON m.oid = am.member JOIN pg_catalog.pg_roles o ON o.oid = c.relowner "
        "WHERE c.oid = '\"Items\"'::regclass AND NOT m.rolsuper"));
    const QStringList ours = protectedTables() << QString::fromLatin1(kServerVersionTable)
                                               << QString::fromLatin1(kServerVersionSequence);
    QMap<QString, QStringList> wider;
    for (const QStringList &row : held) {
        const QString &object = row[0], &what = row[1], &grantee = row[2], &privilege = row[3], &column = row[4];
        if (what == QLatin1String("member")) {
            wider[grantee] << QStringLiteral("membership of %1, the owner of the tables").arg(object);
            continue;
        }
        if (what == QLatin1String("function")) {
            // The lock is for the roles given it, never for every role.
            if (grantee == QLatin1String("PUBLIC"))
                wider[grantee] << QStringLiteral("%1 on %2").arg(privilege, object);
            continue;
        }
        if (!ours.contains(object))
            continue;
        if (what == QLatin1String("numbering")) {
            if (privilege != QLatin1String("USAGE") || grantee == QLatin1String("PUBLIC"))
                wider[grantee] << QStringLiteral("%1 on the numbering of %2").arg(privilege, object);
            continue;
        }
        // Every role (PUBLIC) needs nothing but to read the version.
        const bool everyone = grantee == QLatin1String("PUBLIC");
        if (everyone ? !(object == QLatin1String(kServerVersionTable) && privilege == QLatin1String("SELECT"))
                     : !needed(object, privilege, column))
            wider[grantee] << (column.isEmpty() ? QStringLiteral("%1 on %2").arg(privilege, object)
                                                : QStringLiteral("%1 on %2 (%3)").arg(privilege, object, column));
    }
    QStringList sentences;
    for (auto it = wider.cbegin(); it != wider.cend(); ++it) {
        QStringList rights = it.value();
        rights.removeDuplicates();
        sentences << QStringLiteral("%1 holds rights that no user of the program needs (%2); inventory-admin grant "
                                    "gives a role exactly what its kind of user needs")
                         .arg(it.key() == QLatin1String("PUBLIC") ? QStringLiteral("every role (PUBLIC)")
                                                                  : QStringLiteral("the role ") + it.key(),
                              rights.join(QLatin1String(", ")));
    }
    return sentences;
}

} // namespace inv
