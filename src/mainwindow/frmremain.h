#pragma once
// "Remaining Items": the Items table as a grid.

#include "data/stock/session.h"

#include <memory>

#include "gridwindow.h"

namespace inv {

class frmremain : public GridWindow {
    Q_OBJECT

public:
    explicit frmremain(std::shared_ptr<Session> session);

    // Opens the connection and the cursor and fills the grid. False when the
    // database failed (a message was shown).
    bool Form_Load();

private:
    std::shared_ptr<Session> m_session;
};

} // namespace inv
