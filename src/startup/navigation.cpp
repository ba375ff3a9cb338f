#include "navigation.h"

#include "data/stock/session.h"
#include "frmlogin.h"
#include "frmwelcome.h"
#include "mainwindow/frmmain.h"
#include "ui/loadwindow.h"

#include <QApplication>

namespace inv::startup {

void showWelcome(const std::shared_ptr<Session> &session)
{
    // The user is to choose again: nothing upgrades the file before that.
    session->setViewOnly(false);
    session->holdUpgrades(true);
    auto *welcome = ui::loadWindow<frmwelcome>(session, ui::OnClose::Delete);
    if (!welcome) {
        QApplication::exit(1);
        return;
    }
    welcome->show();
}

bool showLogin(const std::shared_ptr<Session> &session)
{
    // Admin was chosen: the log-in's connection may upgrade an older file.
    session->holdUpgrades(false);
    auto *login = ui::loadWindow<frmlogin>(session, ui::OnClose::Delete);
    if (!login)
        return false;
    login->show();
    return true;
}

frmmain *showMain(const std::shared_ptr<Session> &session, Mode mode)
{
    // Before the main window opens its connection: the view-only entry
    // writes nothing, not even the upgrade of an older file.
    session->setViewOnly(mode == Mode::Restricted);
    session->holdUpgrades(false);
    if (mode == Mode::Restricted)
        session->setAccount({});
    auto *main = ui::loadWindow<frmmain>(session, ui::OnClose::Delete);
    if (!main) {
        showWelcome(session);
        return nullptr;
    }
    if (mode == Mode::Restricted)
        main->setRestrictedMode();
    QObject::connect(main, &frmmain::loggedOut, main, [session] {
        session->end();
        showWelcome(session);
    });
    main->show();
    return main;
}

} // namespace inv::startup
