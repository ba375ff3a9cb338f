#pragma once
// "Removed Items": the tally of removed units (Itemsout) as a grid.

#include "data/stock/session.h"

#include <memory>

#include "gridwindow.h"

namespace inv {

class frmremoved : public GridWindow {
    Q_OBJECT

public:
    explicit frmremoved(std::shared_ptr<Session> session);

    // Checks the run's database, opens the Itemsout cursor and fills the
    // grid. False when the database failed (a message was shown).
    bool Form_Load();

private:
    std::shared_ptr<Session> m_session;
};

} // namespace inv
