/*
 * Adds a new item: the constructor takes the description box and Add button from ItemWindow,
 * filters keys in the quantity and description boxes, and wires Add to cmdadd_Click. cmdadd_Click
 * passes the five box texts to ItemRecords::addItem under ui::guarded. A refused outcome is shown
 * as a message, while a written item empties the boxes for the next one.
 */
#include "frmadd.h"

#include "itemrecords.h"
#include "ui/guard.h"
#include "ui/prompts.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

namespace inv {

frmadd::frmadd(std::shared_ptr<Session> session)
    : ItemWindow(std::move(session), "frmadd", QStringLiteral("Add Item"), DescriptionBox::SeveralLines, "cmdadd", QStringLiteral("&Add"))
{
    txtdesc = static_cast<QPlainTextEdit *>(descriptionBox());
    cmdadd = defaultButton();
    // These three boxes pass their events through eventFilter below; the item number and name
    // boxes do not.
    txtoqua->installEventFilter(this);
    txtrqua->installEventFilter(this);
    txtdesc->installEventFilter(this);
    connect(cmdadd, &QPushButton::clicked, this, &frmadd::cmdadd_Click);
}

bool frmadd::eventFilter(QObject *watched, QEvent *event)
{
    // Only key presses are filtered; every other event goes to ItemWindow's filter.
    if (event->type() != QEvent::KeyPress)
        return ItemWindow::eventFilter(watched, event);
    auto *key = static_cast<QKeyEvent *>(event);
    if (watched == txtdesc) {
        // Enter adds, as in every other box; Ctrl+Enter (or Shift+Enter)
        // breaks the line.
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        if (enter && (key->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier))) {
            txtdesc->insertPlainText(QStringLiteral("\n"));
            return true;
        }
        // Other keys in the description box go to ui::pressDefaultButton, whose result decides
        // whether the box still receives the key.
        return ui::pressDefaultButton(this, key);
    }
    // The quantity boxes take typed digits only; editing and moving keys
    // (which type no printable character) and pasting still work.
    const QString typed = key->text();
    // A non-printable first character skips the check, so editing keys and paste pass. Typed "7"
    // returns false and reaches the box; "a" or "1a" is swallowed whole.
    if (!typed.isEmpty() && typed.at(0).isPrint()) {
        for (QChar c : typed)
            if (c < QLatin1Char('0') || c > QLatin1Char('9'))
                return true;
    }
    return false;
}

void frmadd::cmdadd_Click()
{
    ItemRecords::Outcome outcome;
    const bool done = ui::guarded(this, [&] {
        outcome = ItemRecords::addItem(*m_session, 
            {txtitemno->text(), txtname->text(), txtoqua->text(), txtrqua->text(), txtdesc->toPlainText()});
    });
    // When ui::guarded reports the call did not complete, outcome is never read.
    if (!done)
        return;
    // Every refusal leaves the boxes as typed; a Duplicate also puts the cursor back in the number
    // box.
    if (outcome.result != ItemRecords::Result::Written) {
        ui::Prompts::message(this, outcome.message, outcome.title);
        if (outcome.result == ItemRecords::Result::Duplicate)
            txtitemno->setFocus();
        return;
    }
    ui::Prompts::message(this, QStringLiteral("Item Added"), QStringLiteral("Success"));
    txtitemno->clear();
    txtname->clear();
    txtoqua->clear();
    txtrqua->clear();
    txtdesc->clear();
    txtitemno->setFocus();
}

} // namespace inv
