/*
 * Holds the shared parts of every records engine: the error type, the base Connection's plain
 * reads built on its row walk, and the guards around transactions and groups of reads. Any text
 * passed to Secrets::note is later replaced by "***" in every RecordsError, in its file, its
 * reason, its sentence and its what() text. The base reads call forEach or read, then filter, sort
 * and cut rows in memory. Transaction checks that the connection may be written, begins, and rolls
 * back on destruction unless commit ran; ReadGroup brackets reads with beginRead and endRead.
 */
#include "data/core/connection.h"
#include "data/core/fieldindex.h"

#include "data/core/recordset.h"
#include "data/core/location.h"

#include <QMutex>
#include <QUrl>
#include <QSet>

#include <algorithm>

namespace inv {

namespace Secrets {

namespace {

// Guards the set of secrets, which note adds to and cleared reads.
QMutex g_lock;

QSet<QString> &secrets()
{
    static auto *kept = new QSet<QString>; // used until the very end
    return *kept;
}

} // namespace

void note(const QString &secret)
{
    // An empty text hides nothing, so it is not kept.
    if (secret.isEmpty())
        return;
    QMutexLocker locked(&g_lock);
    secrets().insert(secret);
    // As an address would carry it, too.
    secrets().insert(QString::fromLatin1(QUrl::toPercentEncoding(secret)));
}

QString cleared(const QString &text)
{
    QMutexLocker locked(&g_lock);
    if (secrets().isEmpty())
        return text;
    QString out = text;
    // Longest first: a secret that holds another is cleared whole.
    QStringList all(secrets().cbegin(), secrets().cend());
    // With the secrets "ab" and "abc" in "xabcx", longest first gives "x***x"; shortest first
    // would give "x***cx" and leave part of the longer one.
    std::sort(all.begin(), all.end(), [](const QString &a, const QString &b) { return a.size() > b.size(); });
    for (const QString &secret : std::as_const(all))
        out.replace(secret, QStringLiteral("***"));
    return out;
}

} // namespace Secrets

// Each stored text is cleared, including the what() text built from file and reason, so a noted
// password inside a location never reaches a message.
RecordsError::RecordsError(QString file, QString reason, Kind kind, QString sentence)
    : std::runtime_error(Secrets::cleared(file + QStringLiteral(": ") + reason).toStdString()),
      m_file(Secrets::cleared(file)),
      m_reason(Secrets::cleared(reason)),
      m_kind(kind),
      m_sentence(Secrets::cleared(sentence))
{
}

// An explicit sentence wins; otherwise the kind picks a fixed sentence, and anything else is
// worded for a server or for a file by the location.
QString RecordsError::message() const
{
    if (!m_sentence.isEmpty())
        return m_sentence;
    if (m_kind == Kind::Unreachable)
        return QStringLiteral("The database server cannot be reached; nothing was written. Try again when it is back.");
    if (m_kind == Kind::OutcomeUnknown)
        return QStringLiteral("The database server stopped answering while a change was being saved: it may or may "
                              "not have been written. Look at the lists again before you repeat it.");
    if (isServerLocation(m_file))
        return QStringLiteral("The database \"%1\" cannot be used: %2").arg(m_file, m_reason);
    return QStringLiteral("The database file \"%1\" cannot be used: %2").arg(m_file, m_reason);
}

QString RecordsError::advice() const
{
    if (!damaged())
        return QString();
    return QStringLiteral("The file is damaged or is not a records database. It was left untouched: nothing "
                          "is written to it.\n\n"
                          "To check it:\n    inventory-admin check \"%1\"\n\n"
                          "To put back a copy from a backup:\n    inventory-admin restore BACKUP \"%1\"")
        .arg(m_file);
}

QString RecordsError::description() const
{
    const QString more = advice();
    // The plain sentences end with their full stop already.
    const QString said = message();
    // A reason such as "no such field in the table Items" gets a full stop; the fixed sentences
    // already end with one and are left alone.
    const bool sentence = said.endsWith(QLatin1Char('.'));
    return said + (sentence ? QString() : QStringLiteral("."))
           + (more.isEmpty() ? QString() : QStringLiteral("\n\n") + more);
}

// An index outside the list throws, naming the table, instead of reading past it.
const QString &fieldAt(const QStringList &fields, int field, const QString &table, const QString &location)
{
    if (field < 0 || field >= fields.size())
        throw RecordsError(location, QStringLiteral("no such field in the table %1").arg(table));
    return fields[field];
}

Connection::~Connection() = default;

// Plain versions on top of the row walk, for engines without their own.
QStringList Connection::columnText(const QString &table, int field)
{
    QStringList texts;
    // value() gives an empty QVariant for a field a row lacks, so a short row yields the text of
    // an empty value instead of failing.
    forEach(table, [&](const Row &row) { texts << fieldText(row.values.value(field)); });
    return texts;
}

QVector<Row> Connection::readKeys(const QString &table, const QVector<int> &fields, const QVector<qint64> &keys)
{
    // Keys {5, 2, 5} are read as 2 then 5, once each; keys with no row are skipped, so the result
    // follows key order and may be shorter than keys.
    QVector<qint64> sorted = keys;
    std::sort(sorted.begin(), sorted.end());
    sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
    QVector<Row> rows;
    for (qint64 key : sorted) {
        const std::optional<Row> row = read(table, key);
        if (!row)
            continue;
        Row picked{row->key, {}};
        for (int field : fields)
            picked.values << row->values.value(field);
        rows << picked;
    }
    return rows;
}

QVector<Row> Connection::readRows(const QString &table, const QVector<int> &fields, std::optional<qint64> from,
                                  int limit)
{
    QVector<Row> rows;
    forEach(table, [&](const Row &row) {
        // The walk still visits every row: rows before from are ignored, and once limit rows are
        // held the rest are ignored too, in the order forEach gives them.
        if (rows.size() >= limit || (from && row.key < *from))
            return;
        Row picked{row.key, {}};
        for (int field : fields)
            picked.values << row.values.value(field);
        rows << picked;
    });
    return rows;
}

QVector<TextRow> Connection::readTextsFrom(const QString &table, const QVector<int> &fields, qint64 from, int skip,
                                           int limit)
{
    std::optional<qint64> start = from;
    // A skip moves the start by keyAtOffset; no key there means an empty result.
    if (skip != 0)
        start = keyAtOffset(table, from, skip);
    QVector<TextRow> texts;
    if (!start)
        return texts;
    for (const Row &row : readRows(table, fields, *start, limit)) {
        TextRow text{row.key, {}};
        for (const QVariant &value : row.values)
            text.texts << fieldText(value);
        texts << text;
    }
    return texts;
}

void Connection::removeAll(const QString &table)
{
    // Every remove runs in one transaction, so on any failure it is rolled back and rethrown,
    // leaving the table whole.
    begin();
    try {
        // Keys first: a walk must not see the rows it deletes go.
        QVector<qint64> keys;
        forEach(table, [&](const Row &row) { keys << row.key; });
        for (qint64 key : std::as_const(keys))
            remove(table, key);
    } catch (...) {
        rollback();
        throw;
    }
    commit();
}

DataVersion Connection::dataVersion()
{
    // Without its own version an engine reports an empty DataVersion.
    return {};
}

namespace {

// Order values compared as the engines compare them: numbers by value,
// anything else by its text; no value first.
int compareValues(const QVariant &a, const QVariant &b)
{
    // No value sorts first: a null a against a value b gives 0 - 1 = -1, and two nulls are equal.
    if (a.isNull() || b.isNull())
        return int(!a.isNull()) - int(!b.isNull());
    bool aNumber = false, bNumber = false;
    const double x = a.toDouble(&aNumber), y = b.toDouble(&bNumber);
    // A text that looks like a number still compares as text: "10" before "9", while the numbers
    // 10 and 9 give 1.
    if (aNumber && bNumber && a.typeId() != QMetaType::QString && b.typeId() != QMetaType::QString)
        return x < y ? -1 : x > y ? 1 : 0;
    return fieldText(a).compare(fieldText(b));
}

} // namespace

QVector<Row> Connection::readOrdered(const QString &table, const QVector<int> &fields, const OrderedRead &how)
{
    // Descending flips both the value and the key tie-break, so equal values still have one fixed
    // order.
    const int sign = how.descending ? -1 : 1;
    // Where a row stands against a place in the order: < 0 before it.
    const auto place = [&](const QVariant &value, qint64 key, const QVariant &at, qint64 atKey) {
        const int c = compareValues(value, at);
        return sign * (c != 0 ? c : (key < atKey ? -1 : key > atKey ? 1 : 0));
    };
    QVector<Row> rows;
    forEach(table, [&](const Row &row) {
        const QVariant value = row.values.value(how.order);
        // A row is dropped when its match field or matchValue is null or when they differ, so a
        // null matchValue drops every row.
        if (how.match >= 0
            && (row.values.value(how.match).isNull() || how.matchValue.isNull()
                || compareValues(row.values.value(how.match), how.matchValue) != 0))
            return;
        // from is inclusive and until exclusive: values in [from, until) are kept.
        if (!how.from.isNull() && compareValues(value, how.from) < 0)
            return;
        if (!how.until.isNull() && compareValues(value, how.until) >= 0)
            return;
        // after is a (value, key) place in the order; rows before it are dropped, and the row at
        // it is kept only when inclusive is set.
        if (how.after) {
            const int p = place(value, row.key, how.after->first, how.after->second);
            if (p < 0 || (p == 0 && !how.inclusive))
                return;
        }
        rows << row;
    });
    // The whole filtered set is sorted in memory before skip and limit apply.
    std::sort(rows.begin(), rows.end(), [&](const Row &a, const Row &b) {
        return place(a.values.value(how.order), a.key, b.values.value(how.order), b.key) < 0;
    });
    QVector<Row> picked;
    for (int i = how.skip; i < rows.size() && picked.size() < how.limit; ++i) {
        Row row{rows[i].key, {}};
        for (int field : fields)
            row.values << rows[i].values.value(field);
        picked << row;
    }
    return picked;
}

QVector<TextRow> Connection::readOrderedTexts(const QString &table, const QVector<int> &fields, const OrderedRead &how)
{
    QVector<TextRow> texts;
    for (const Row &row : readOrdered(table, fields, how)) {
        TextRow text{row.key, {}};
        for (const QVariant &value : row.values)
            text.texts << fieldText(value);
        texts << text;
    }
    return texts;
}

bool Connection::logIn(const QString &, const QString &)
{
    return false;
}

void Connection::changeOwnPassword(const QString &)
{
    throw RecordsError(path(), QStringLiteral("its accounts are kept in its own account row"));
}

// names and whole are joined; keys are added without duplicates. 200 keys merged with 100 new ones
// make 300, over 256, so the change becomes whole with no keys.
void TableChange::merge(const TableChange &other)
{
    // Beyond a page of keys the follower reads the table whole anyway.
    constexpr qsizetype kMostKeys = 256;
    names = names || other.names;
    whole = whole || other.whole;
    if (!whole)
        for (qint64 key : other.keys)
            if (!keys.contains(key))
                keys << key;
    if (whole || keys.size() > kMostKeys) {
        whole = true;
        keys.clear();
    }
}

// Only the table names are kept; which rows or names changed is dropped.
QStringList Connection::takeChanges()
{
    QStringList tables;
    for (const TableChange &change : takeTableChanges())
        tables << change.table;
    return tables;
}

void Connection::checkWritable() const
{
    // A non-empty refusal marks the connection as not writable and is the reason given.
    if (!m_refusal.isEmpty())
        throw RecordsError(path(), m_refusal);
}

Transaction::Transaction(std::shared_ptr<Connection> connection, Scope scope) : m_connection(std::move(connection))
{
    // The check runs before begin, so a refused connection never opens a transaction; m_open is
    // set only once begin has returned.
    m_connection->checkWritable();
    if (scope == Scope::Rows)
        m_connection->beginRows();
    else
        m_connection->begin();
    m_open = true;
}

Transaction::~Transaction()
{
    if (m_open) {
        try {
            m_connection->rollback();
        } catch (...) {
            // Nothing more can be done from a destructor; the engine rolls
            // back an unfinished transaction when the connection closes.
        }
    }
}

void Transaction::commit()
{
    m_connection->commit();
    // m_open is cleared only after commit returns, so a failed commit is still rolled back by the
    // destructor.
    m_open = false;
}

ReadGroup::ReadGroup(std::shared_ptr<Connection> connection) : m_connection(std::move(connection))
{
    // A null connection is allowed: the group then begins and ends nothing.
    if (m_connection)
        m_connection->beginRead();
}

ReadGroup::~ReadGroup()
{
    if (!m_connection)
        return;
    try {
        m_connection->endRead();
    } catch (...) {
        // Ending a group of reads writes nothing; the engine lets go of its
        // lock when the connection closes at the latest.
    }
}

} // namespace inv
