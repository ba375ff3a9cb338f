/*
 * Makes new records databases, fills their first rows and sets the company name on an existing
 * one. A file is built inside one BEGIN/COMMIT: the tables from newDatabaseStatements, then
 * addInitialRows through an AddRow callback that each engine supplies. A server location goes to
 * createServerRecords, which hands the same callback to makeServerRecords. When demo items are
 * asked for, writeOpeningRows runs only after those rows are in, through openConnection, and gives
 * each item its journal opening row in a transaction of its own. setCompanyName changes coname in
 * one Misc row on either engine.
 */
#include "admin/provisioning.h"

#include "data/core/clock.h"
#include "data/core/recordset.h"
#include "data/engines/file/keyedfile.h"
#include "data/engines/server/pgconnection.h"
#include "data/stock/journal.h"
#include "data/stock/locations.h"
#include "data/stock/passwords.h"
#include "data/stock/status.h"

#include <QFile>
#include <QFileInfo>

#include <memory>

namespace inv {

QVector<DemoItem> demoItems()
{
    return {
        {QStringLiteral("P-100"), QStringLiteral("Bond paper"), QStringLiteral("A4 bond paper, 80 gsm, ream of 500"),
         40, 31},
        {QStringLiteral("T-200"), QStringLiteral("Toner"), QStringLiteral("Laser printer toner cartridge, black"), 10,
         4},
        {QStringLiteral("S-310"), QStringLiteral("Stapler"), QStringLiteral("Desk stapler, 20 sheets"), 8, 8},
        {QStringLiteral("S-311"), QStringLiteral("Staples"), QStringLiteral("Staples 26/6, box of 1000"), 50, 18},
        {QStringLiteral("B-120"), QStringLiteral("Ballpen"), QStringLiteral("Ballpoint pen, blue, box of 12"), 25, 2},
        {QStringLiteral("F-050"), QStringLiteral("Folder"), QStringLiteral("Manila folder, long"), 100, 64},
    };
}

std::optional<QString> newDatabaseProblem(const NewDatabase &options)
{
    // Both checks compare trimmed text, so user "admin" with a password of spaces is refused; the
    // company is tested untrimmed, so a company of one space with no user is refused too.
    if (options.user.trimmed().isEmpty() != options.password.trimmed().isEmpty())
        return QStringLiteral("an account needs both a user name and a password");
    if (!options.company.isEmpty() && options.user.trimmed().isEmpty())
        return QStringLiteral("a company name needs an account (a user name and a password)");
    return std::nullopt;
}

void addInitialRows(const NewDatabase &options, const AddRow &add)
{
    // The account row stores the trimmed password's hash, never the password, and a null coname
    // for an empty company. An empty hash throws, so the whole creation fails rather than leave an
    // account nobody can log into.
    if (!options.user.trimmed().isEmpty()) {
        const QString hash = hashPassword(options.password.trimmed());
        if (hash.isEmpty())
            throw RecordsError(QString(), QStringLiteral("the password cannot be hashed"));
        add(QStringLiteral("Misc"), {QStringLiteral("User"), QStringLiteral("pass"), QStringLiteral("coname")},
            {options.user.trimmed(), hash, options.company.isEmpty() ? QVariant() : QVariant(options.company)});
    }
    if (!options.demo)
        return;
    // One date, read once, goes into both date_updated and tempdate of every demo row.
    const QDate today = Clock::today();
    for (const DemoItem &item : demoItems()) {
        // The base is the original quantity, as max_quantity is set below. Should WholeStatusText
        // give nothing, the row is still written, with an empty Status.
        const QString status = WholeStatusText(qint16(item.remaining), qint16(item.original)).value_or(QString());
        add(QStringLiteral("Items"),
            {QStringLiteral("item_no"), QStringLiteral("item_name"), QStringLiteral("Description"),
             QStringLiteral("original_quantity"), QStringLiteral("remaining_quantity"), QStringLiteral("Status"),
             QStringLiteral("max_quantity"), QStringLiteral("date_updated"), QStringLiteral("tempdate")},
            {item.itemNo, item.name, item.description, item.original, item.remaining, status, item.original, today,
             today});
    }
}

// Reads every item, demo or not, and gives each an opening row for its remaining quantity. The
// commit is reached only after every row is written.
void writeOpeningRows(const QString &location)
{
    // The demo items enter the books with the stock they have.
    const auto connection = openConnection(location);
    Transaction transaction(connection);
    Recordset items(connection, QStringLiteral("Items"));
    items.forEach({QStringLiteral("item_no"), QStringLiteral("item_name"), QStringLiteral("remaining_quantity")},
                  [&](const Row &row) { Journal::opening(*connection, row.values[0], row.values[1], row.values[2]); });
    transaction.commit();
}

namespace {

// Removes a file being made unless it is kept: whatever stops its making,
// no half-made file stays behind.
class RemoveUnlessKept {
public:
    explicit RemoveUnlessKept(const QString &path) : m_path(path) { }
    // Removal hangs only on keep(): copying is deleted so that two guards never decide the fate of
    // one file.
    ~RemoveUnlessKept()
    {
        if (!m_kept)
            QFile::remove(m_path);
    }
    RemoveUnlessKept(const RemoveUnlessKept &) = delete;
    RemoveUnlessKept &operator=(const RemoveUnlessKept &) = delete;
    void keep() { m_kept = true; }

private:
    QString m_path;
    bool m_kept = false;
};

// The file at path opened in mode, or nullptr when it cannot be.
std::unique_ptr<KeyedFile> openedOrNull(const QString &path, KeyedFile::Mode mode)
{
    // A failed open becomes nullptr, so each caller reports it in its own words with the path.
    try {
        return std::make_unique<KeyedFile>(path, mode);
    } catch (const RecordsError &) {
        return nullptr;
    }
}

} // namespace

void createRecordsTables(KeyedFile &db)
{
    for (const QString &statement : newDatabaseStatements(Engine::File))
        db.exec(statement);
}

std::optional<QString> createRecordsDatabase(const QString &path, const NewDatabase &options)
{
    if (isServerLocation(path))
        return createServerRecords(path, options);
    // The existing file is refused before the guard exists, so the guard can only ever remove a
    // file this call made.
    if (QFileInfo::exists(path))
        return QStringLiteral("%1 already exists; it is left as it is").arg(path);
    if (auto problem = newDatabaseProblem(options))
        return problem;

    // Declared before file, the guard is destroyed after it, so the file is closed before it is
    // removed.
    RemoveUnlessKept made(path);
    const auto file = openedOrNull(path, KeyedFile::Mode::Create);
    if (!file)
        return QStringLiteral("%1 cannot be created").arg(path);
    KeyedFile &db = *file;
    try {
        db.exec(QStringLiteral("BEGIN"));
        createRecordsTables(db);
        // Dates are bound as ISO text, and one "?" is made per field, so fields and values must be
        // the same length.
        addInitialRows(options, [&db](const QString &table, const QStringList &fields, const QVariantList &values) {
            QVariantList stored = values;
            for (QVariant &value : stored)
                if (value.typeId() == QMetaType::QDate)
                    value = value.toDate().toString(Qt::ISODate);
            db.run(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                       .arg(table, fields.join(QLatin1String(", ")),
                            QStringList(fields.size(), QStringLiteral("?")).join(QLatin1String(", "))),
                   stored);
        });
        db.exec(QStringLiteral("COMMIT"));
        // Runs after COMMIT; should it throw, the catch returns before keep(), and the committed
        // file is still removed.
        if (options.demo)
            writeOpeningRows(path);
        made.keep();
    } catch (const RecordsError &e) {
        return e.reason();
    }
    return std::nullopt;
}

std::optional<QString> createServerRecords(const QString &location, const NewDatabase &options)
{
    if (auto problem = newDatabaseProblem(options))
        return problem;
    // Unlike a file, nothing removes the server database here when the opening rows fail: the
    // reason alone is returned.
    if (auto error = makeServerRecords(location, newDatabaseStatements(Engine::Server),
                                       [&options](const AddRow &add) { addInitialRows(options, add); }))
        return error;
    try {
        if (options.demo)
            writeOpeningRows(location);
    } catch (const RecordsError &e) {
        return e.reason();
    }
    return std::nullopt;
}

std::optional<QString> setCompanyName(const QString &path, const QString &company)
{
    if (isServerLocation(path)) {
        try {
            const std::shared_ptr<Connection> cn = PgConnection::open(path);
            Transaction change(cn);
            // No Misc row means no account: the name is not set and the message says what to do
            // first.
            const std::optional<qint64> first = cn->firstKey(QStringLiteral("Misc"));
            if (!first)
                return QStringLiteral("%1 has no account yet: create the account first (the program offers it at "
                                      "its first start), then set the company name")
                    .arg(cn->path());
            cn->update(QStringLiteral("Misc"), *first,
                       {{int(cn->fields(QStringLiteral("Misc")).indexOf(QStringLiteral("coname"))),
                         company.isEmpty() ? QVariant() : QVariant(company)}});
            change.commit();
        } catch (const RecordsError &e) {
            return e.message();
        }
        return std::nullopt;
    }
    // The program's own open is tried first, so a file it cannot open is refused with that message
    // before the direct open for writing.
    if (auto problem = checkRecordsDatabase(path))
        return problem;
    const auto file = openedOrNull(path, KeyedFile::Mode::ReadWrite);
    if (!file)
        return QStringLiteral("%1 cannot be opened").arg(path);
    KeyedFile &db = *file;
    db.noBusyWait(); // a file busy with another change is reported at once
    try {
        if (db.value(QStringLiteral("SELECT count(*) FROM Misc")).toLongLong() == 0)
            return QStringLiteral("%1 has no account yet: create the account first (the program offers it at "
                                  "its first start), then set the company name")
                .arg(path);
        // Only the Misc row with the smallest rowid changes; any other Misc rows keep their
        // coname.
        db.run(QStringLiteral("UPDATE Misc SET coname = ? WHERE rowid = (SELECT min(rowid) FROM Misc)"),
               {company.isEmpty() ? QVariant() : QVariant(company)});
    } catch (const RecordsError &e) {
        return e.reason();
    }
    return std::nullopt;
}

std::optional<QString> checkRecordsDatabase(const QString &path)
{
    try {
        // The open is the whole check: the connection is dropped at once, and only a failure is
        // reported.
        openConnection(path);
    } catch (const RecordsError &e) {
        return e.message();
    }
    return std::nullopt;
}

} // namespace inv
