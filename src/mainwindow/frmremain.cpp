/*
 * Shows the Items table in a grid: Form_Load hands GridWindow's load a callback that checks the
 * session before it opens the cursor, along with a fixed column layout.
 */
#include "frmremain.h"

namespace inv {

frmremain::frmremain(std::shared_ptr<Session> session)
    : GridWindow(QStringLiteral("frmremain"), QStringLiteral("Remaining Items")), m_session(std::move(session))
{
}

bool frmremain::Form_Load()
{
    // Shown: item_no, item_name, Description, remaining_quantity, Status.
    return load(
        [this] {
            m_session->check();
            return m_session->open(QStringLiteral("Items"));
        },
        {{0, 4, 7, 8, 9}, {{5, 102}, {3, 210}, {6, 50}}});
}

} // namespace inv
