/*
 * Looks up the row by its typed item number, keeps a copy of what was shown rather than a cursor,
 * asks Yes or No, then deletes only if the row still matches that copy. A database failure at
 * either guarded step ends as NotFound, and a row that no longer matches ends as Changed.
 */
#include "deleteconfirmed.h"

#include "guard.h"
#include "prompts.h"

namespace inv::ui {

DeleteOutcome deleteConfirmed(QWidget *window, Session &session, ItemTable table, const QString &itemNo)
{
    // Filled only when the lookup finds the row; it is what deleteShownRow later compares against.
    ShownRow shown;
    bool found = false;
    if (!guarded(window,
                 [&] {
                     const ItemNoFind find = findByItemNo(session, table, itemNo);
                     found = find.match == ItemNoMatch::Found;
                     if (found)
                         shown = shownRow(table, *find.cursor);
                 })
        || !found)
        return DeleteOutcome::NotFound;
    // No cursor is held across the box: while it is open another program
    // may change the table.
    if (Prompts::message(window, QStringLiteral("Are you sure you want to delete this item?"),
                         QStringLiteral("Confirm"), Buttons::YesNo)
        != Answer::Yes)
        return DeleteOutcome::Declined;
    bool deleted = false;
    if (!guarded(window, [&] { deleted = deleteShownRow(session, shown); }))
        return DeleteOutcome::NotFound;
    // False when the row no longer matches the copy taken before the box.
    if (!deleted) {
        Prompts::message(window, shownRowChanged());
        return DeleteOutcome::Changed;
    }
    Prompts::message(window, QStringLiteral("Item Deleted"), QStringLiteral("Success"));
    return DeleteOutcome::Deleted;
}

} // namespace inv::ui
