/*
 * A child window that deletes one row of the removal tally (Itemsout), found by the item number
 * the user types. Each change of the number looks the row up and shows its name, quantity and
 * description in display boxes. Delete hands the typed number to a confirm-and-delete step, and
 * the outcome decides whether the boxes are read again or emptied. readShownAgain repeats the
 * look-up, but an empty tally then empties the boxes instead of leaving them.
 */
#include "frmdeleteremove.h"

#include "data/core/fields.h"
#include "data/stock/itemlookup.h"
#include "ui/controls.h"
#include "ui/deleteconfirmed.h"
#include "ui/fonts.h"
#include "ui/guard.h"
#include "ui/prompts.h"
#include "ui/twips.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

namespace inv {

using ui::place;
using ui::showOnly;

frmdeleteremove::frmdeleteremove(std::shared_ptr<Session> session)
    : ChildWindow("frmdeleteremove", QStringLiteral("Delete Removed Item"), 4635, 5415), m_session(std::move(session))
{

    const QFont captionFont = ui::timesFont(11.25, true);
    Label1 = ui::makeLabel(this, "Label1", QStringLiteral("Item Number:"), captionFont);
    place(Label1, 240, 240, 1395, 255);
    Label2 = ui::makeLabel(this, "Label2", QStringLiteral("Item Name:"), captionFont);
    place(Label2, 240, 600, 1170, 255);
    Label3 = ui::makeLabel(this, "Label3", QStringLiteral("Description:"), captionFont);
    place(Label3, 240, 1320, 1215, 255);
    Label5 = ui::makeLabel(this, "Label5", QStringLiteral("Quantity:"), captionFont);
    place(Label5, 240, 960, 915, 255);

    txtitemno = ui::makeTextBox(this, "txtitemno");
    place(txtitemno, 1680, 240, 2655, 285);
    txtname = ui::makeTextBox(this, "txtname");
    showOnly(txtname);
    place(txtname, 1440, 600, 2895, 285);
    txtqua = ui::makeTextBox(this, "txtqua");
    showOnly(txtqua);
    place(txtqua, 1320, 960, 3015, 285);
    txtdesc = new QPlainTextEdit(this);
    txtdesc->setObjectName(QStringLiteral("txtdesc"));
    txtdesc->setReadOnly(true);
    showOnly(txtdesc);
    place(txtdesc, 240, 1680, 4095, 2685);
    Label1->setBuddy(txtitemno);
    Label2->setBuddy(txtname);
    Label5->setBuddy(txtqua);
    Label3->setBuddy(txtdesc);

    cmddelete = ui::makeButton(this, "cmddelete", QStringLiteral("&Delete"));
    cmddelete->setFont(ui::sansFont(9.75, true));
    cmddelete->setDefault(true);
    place(cmddelete, 840, 4680, 1215, 495);
    cmdcancel = ui::makeButton(this, "cmdcancel", QStringLiteral("&Cancel"));
    cmdcancel->setFont(ui::sansFont(9.75, true));
    place(cmdcancel, 2400, 4680, 1215, 495);

    // Tab runs from the number box through the shown boxes to the two buttons, and focus starts in
    // the number box.
    setTabOrder(txtitemno, txtname);
    setTabOrder(txtname, txtqua);
    setTabOrder(txtqua, txtdesc);
    setTabOrder(txtdesc, cmddelete);
    setTabOrder(cmddelete, cmdcancel);
    txtitemno->setFocus();

    // Every keystroke in the number box runs a fresh look-up.
    connect(txtitemno, &QLineEdit::textChanged, this, &frmdeleteremove::txtitemno_Change);
    connect(cmddelete, &QPushButton::clicked, this, &frmdeleteremove::cmddelete_Click);
    connect(cmdcancel, &QPushButton::clicked, this, &frmdeleteremove::cmdcancel_Click);
}

void frmdeleteremove::showRow(const QString &name, const QString &quantity, const QString &description)
{
    txtname->setText(name);
    txtqua->setText(quantity);
    txtdesc->setPlainText(description);
}

void frmdeleteremove::txtitemno_Change()
{
    // guarded reports a failed look-up. Passing true means an empty tally leaves whatever the
    // boxes already show.
    ui::guarded(this, [this] { showTypedRow(true); });
}

void frmdeleteremove::readShownAgain()
{
    // Read again, an empty tally shows nothing: the row shown may be gone.
    showTypedRow(false);
}

void frmdeleteremove::showTypedRow(bool keptOnEmptyTable)
{
    const ItemNoFind find = findByItemNo(*m_session, ItemTable::Itemsout, txtitemno->text());
    const ItemNoMatch match = find.match;
    // This return comes before the cursor is read. Found shows the cursor's current row, and any
    // other match empties the boxes.
    if (match == ItemNoMatch::EmptyTable && keptOnEmptyTable)
        return;
    Recordset &rs = *find.cursor;
    if (match == ItemNoMatch::Found)
        showRow(rs.text(kItemName), rs.text(kQuantity), rs.text(kDescription));
    else
        showRow(QString(), QString(), QString());
}

void frmdeleteremove::cmddelete_Click()
{
    const DeleteOutcome outcome = deleteConfirmed(this, *m_session, ItemTable::Itemsout, txtitemno->text());
    // Changed means the row differs from what was shown, so the boxes are refreshed for the same
    // number. Every outcome other than Deleted stops after this.
    if (outcome == DeleteOutcome::Changed)
        txtitemno_Change(); // the boxes show what the number finds now
    if (outcome != DeleteOutcome::Deleted)
        return;
    // clear() fires textChanged, which runs a look-up on empty text. If that delete emptied the
    // tally, the look-up would leave the old row shown, so the boxes are emptied explicitly.
    txtitemno->clear();
    showRow(QString(), QString(), QString());
    txtitemno->setFocus();
}

void frmdeleteremove::cmdcancel_Click()
{
    // Cancel only closes the window and writes nothing.
    close();
}

} // namespace inv
