/*
 * Looks up Items or Itemsout rows by exact item number and deletes a row a window showed, but only
 * while it is unchanged. findByItemNo opens a cursor through the session and stands it on the
 * match; shownRow takes the key, number and name from that cursor. deleteShownRow later reopens
 * the table, reads that key again inside its own transaction and removes it only when the number
 * and name still match. For Items it also writes a Journal delete row.
 */
#include "data/stock/itemlookup.h"

#include "data/core/fields.h"
#include "data/stock/journal.h"
#include "data/stock/session.h"

namespace inv {

bool findItemNo(Recordset &rs, const QString &text)
{
    return rs.FindFirst(kItemNo, text);
}

namespace {

QString tableName(ItemTable table)
{
    return table == ItemTable::Items ? QStringLiteral("Items") : QStringLiteral("Itemsout");
}

} // namespace

ItemNoFind findByItemNo(Session &session, ItemTable table, const QString &text)
{
    session.check();
    ItemNoFind find;
    find.cursor = session.open(tableName(table));
    Recordset &rs = *find.cursor;
    // One read of the file: the row comes with the look-up, so the window's
    // boxes cost no further read. Only a miss asks whether the table has
    // rows at all.
    if (findItemNo(rs, text)) {
        find.match = ItemNoMatch::Found;
        return find;
    }
    // On a miss, moving to the first row tells an empty table (no current row) from one that lacks
    // the number.
    rs.MoveFirst();
    find.match = rs.hasCurrent() ? ItemNoMatch::None : ItemNoMatch::EmptyTable;
    return find;
}

ShownRow shownRow(ItemTable table, Recordset &rs)
{
    // Reads only the current row's number and name. An empty result means no row is current, for
    // example after a miss.
    const QVector<TextRow> rows = rs.GetRowTexts(1, {kItemNo, kItemName});
    if (rows.isEmpty())
        throw RecordsError(rs.connection()->path(), QStringLiteral("no row of %1 is current").arg(rs.table()));
    return ShownRow{table, rows.first().key, rows.first().texts};
}

bool deleteShownRow(Session &session, const ShownRow &shown)
{
    const std::shared_ptr<Recordset> cursor = session.open(tableName(shown.table));
    Recordset &rs = *cursor;
    const std::shared_ptr<Connection> connection = rs.connection();
    const QVector<int> fields{rs.fieldIndex(kItemNo), rs.fieldIndex(kItemName)};
    Transaction transaction(connection);
    // A read from shown.key for one row may return a later key when that row is gone, so the key
    // is compared as well as the texts.
    const QVector<TextRow> now = connection->readTextsFrom(rs.table(), fields, shown.key, 0, 1);
    if (now.isEmpty() || now.first().key != shown.key || now.first().texts != shown.identity)
        return false;
    if (shown.table == ItemTable::Items) {
        // The history keeps what leaves with the item, as stored under the
        // delete's lock.
        const std::optional<Row> stored = connection->read(rs.table(), shown.key);
        // The change is minus the stored remaining quantity, so the item's history sums to zero
        // once it leaves: remaining 30 gives a change of -30.
        const double remaining = stored ? Journal::quantityOf(stored->values.value(rs.fieldIndex(kRemaining))) : 0;
        connection->remove(rs.table(), shown.key);
        Journal::write(*connection, Journal::Kind::Delete, shown.identity.value(0), shown.identity.value(1),
                       -remaining, 0);
    } else {
        connection->remove(rs.table(), shown.key);
    }
    transaction.commit();
    return true;
}

QString shownRowChanged()
{
    return QStringLiteral("This item was deleted or changed by another program after it was shown, so nothing was "
                          "deleted.");
}

} // namespace inv
