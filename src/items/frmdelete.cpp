/*
 * Deletes the item whose number is typed, through deleteConfirmed. The outcome decides whether the
 * boxes are read again, emptied, or left as they are.
 */
#include "frmdelete.h"

#include "data/stock/itemlookup.h"
#include "ui/deleteconfirmed.h"

#include <QLineEdit>
#include <QPushButton>

namespace inv {

frmdelete::frmdelete(std::shared_ptr<Session> session)
    : ItemShowWindow(std::move(session), "frmdelete", QStringLiteral("Delete Item"), "cmddelete", QStringLiteral("&Delete"))
{
    cmddelete = defaultButton();
    connect(cmddelete, &QPushButton::clicked, this, &frmdelete::cmddelete_Click);
}

void frmdelete::cmddelete_Click()
{
    const DeleteOutcome outcome = deleteConfirmed(this, *m_session, ItemTable::Items, txtitemno->text());
    if (outcome == DeleteOutcome::Changed)
        txtitemno_Change(); // the boxes show what the number finds now
    // Only Deleted empties the window. Changed has already refreshed the boxes, and any other
    // outcome leaves them untouched.
    if (outcome != DeleteOutcome::Deleted)
        return;
    txtitemno->clear();
    showItem(QString(), QString(), QString(), QString());
    txtitemno->setFocus();
}

} // namespace inv
