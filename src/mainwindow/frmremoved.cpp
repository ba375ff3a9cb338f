/*
 * Shows the Itemsout tally as a grid in the same way: load gets a callback that checks the
 * session, then opens Itemsout, along with a column layout.
 */
#include "frmremoved.h"

namespace inv {

frmremoved::frmremoved(std::shared_ptr<Session> session)
    : GridWindow(QStringLiteral("frmremoved"), QStringLiteral("Removed Items")), m_session(std::move(session))
{
}

bool frmremoved::Form_Load()
{
    // Shown: item_no, item_name, Description, quantity.
    return load(
        [this] {
            m_session->check();
            return m_session->open(QStringLiteral("Itemsout"));
        },
        {{0, 5, 6}, {{3, 245}}});
}

} // namespace inv
