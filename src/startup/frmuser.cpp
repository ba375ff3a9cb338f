/*
 * Builds the credential-change window, which works in two states kept in m_newCredentials. First
 * the boxes take the current user name and password, checked by checkAccount against the first
 * Misc row. A match makes setState switch the labels and button to the new-credentials state.
 * There, Save trims both boxes, writeAccount stores them in that row, and the window returns to
 * the first state. Each click runs in one guarded block that checks the database first; blank
 * boxes are refused in either state.
 */
#include "frmuser.h"

#include "credentials.h"
#include "data/stock/locations.h"
#include "ui/controls.h"
#include "ui/fonts.h"
#include "ui/guard.h"
#include "ui/prompts.h"
#include "ui/twips.h"

#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace inv {

using ui::place;

namespace {
// Bold 8-point captions with a transparent background, used for the two box labels whose text
// setState fills in.
QLabel *caption(QWidget *parent, const char *name, const QString &text)
{
    return ui::makeLabel(parent, name, text, ui::sansFont(8, true),
                         QStringLiteral("color: black; background: transparent;"));
}
} // namespace

frmuser::frmuser(std::shared_ptr<Session> session)
    : StartupDialog(QString(), startup::toolWindowFlags()), m_session(std::move(session))
{
    setObjectName(QStringLiteral("frmuser"));
    setWindowTitle(QStringLiteral("Change Username/Password"));
    setWindowIcon(QIcon(QStringLiteral(":/app_icon.png")));
    ui::setFixedClientArea(this, 4140, 2160);

    Shape1 = new QFrame(this);
    Shape1->setObjectName(QStringLiteral("Shape1"));
    Shape1->setStyleSheet(QStringLiteral("QFrame#Shape1 { border: 1px solid black; background: transparent; }"));
    // A bordered frame around both boxes. Label1 sits across its top edge (120 to 315 twips
    // against the frame's 240).
    place(Shape1, 120, 240, 3855, 1335);
    // Opaque, so that the frame's top line stops at the caption.
    Label1 = ui::makeLabel(this, "Label1", QStringLiteral("Please Enter"), ui::sansFont(8, true),
                           QStringLiteral("color: black; background: palette(window);"));
    place(Label1, 360, 120, 1095, 195);

    lbluser = caption(this, "lbluser", QString());
    place(lbluser, 240, 480, 1260, 195);
    txtuser = ui::makeTextBox(this, "txtuser");
    place(txtuser, 1680, 480, 2175, 285);
    lblpass = caption(this, "lblpass", QString());
    place(lblpass, 240, 960, 1230, 195);
    // Shown as typed: this window does not mask the password.
    txtpass = ui::makeTextBox(this, "txtpass");
    place(txtpass, 1680, 960, 2175, 285);
    lbluser->setBuddy(txtuser);
    lblpass->setBuddy(txtpass);

    cmdenter = ui::makeButton(this, "cmdenter", QString());
    cmdenter->setFont(ui::sansFont(9.75, true));
    place(cmdenter, 1320, 1680, 1215, 375);
    // Starts in the checking state: "Old" labels and an Enter button.
    setState(false);

    // Tab order: the button, the password, the user name.
    setTabOrder(cmdenter, txtpass);
    setTabOrder(txtpass, txtuser);
    cmdenter->setFocus();

    connect(cmdenter, &QPushButton::clicked, this, &frmuser::cmdenter_Click);
}

void frmuser::setState(bool newCredentials)
{
    // The labels and the button caption always follow the flag, so the window's text shows which
    // step the next click performs.
    lbluser->setText(newCredentials ? QStringLiteral("New Username:") : QStringLiteral("Old Username:"));
    lblpass->setText(newCredentials ? QStringLiteral("New Password:") : QStringLiteral("Old Password:"));
    m_newCredentials = newCredentials;
    cmdenter->setText(newCredentials ? QStringLiteral("Save") : QStringLiteral("Enter"));
}

void frmuser::cmdenter_Click()
{
    // The state as of this click; a successful check calls setState(true) inside the block, which
    // changes the flag but not this copy.
    const bool saving = m_newCredentials;
    ui::guarded(this, [&] {
        m_session->check();
        // Null when Misc has no row; a check then fails unless the accounts are engine log-ins,
        // and a save throws below.
        const auto misc = m_session->miscRow();
        // Blanks alone are no name and no password: the account could not
        // be used (or guarded) with them.
        if (txtuser->text().trimmed().isEmpty() || txtpass->text().trimmed().isEmpty()) {
            ui::Prompts::message(this, QStringLiteral("Please fill empty box"), QStringLiteral("Cannot Process..."));
            txtuser->setFocus();
            return;
        }
        if (!saving) {
            // The check compares the untrimmed text, while a save trims it, so a name saved from "
            // bob " must later be typed as "bob".
            if (startup::checkAccount(*m_session, misc.get(), txtuser->text(), txtpass->text())) {
                setState(true);
            } else {
                ui::Prompts::message(this, QStringLiteral("Username and/or Password is invalid"),
                                     QStringLiteral("Error"));
                txtuser->setFocus();
            }
        } else {
            // With no row there is nothing to overwrite; the error names the records connection's
            // path and is reported by guarded.
            if (!misc)
                throw RecordsError(m_session->records()->path(), QStringLiteral("it holds no account"));
            // On a database whose accounts are engine log-ins, writeAccount changes only the
            // log-in's own password and throws when the name differs from the session's account.
            startup::writeAccount(*m_session, *misc, txtuser->text().trimmed(), txtpass->text().trimmed());
            // Back to the checking state, so the next change must first pass the credentials just
            // saved.
            setState(false);
            ui::Prompts::message(this, QStringLiteral("Account successfully change!"), QStringLiteral("Success"));
        }
        // Reached after a failed check, a passed check and a save alike, so the boxes are emptied
        // each time; a throw skips this and leaves them filled.
        txtuser->setFocus();
        txtuser->clear();
        txtpass->clear();
    });
}

} // namespace inv
