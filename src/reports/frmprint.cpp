/*
 * Describes the item list printout as a table: five columns in one group, read from an Items
 * cursor, with a layout of its own. The constructor then ties the heading boxes and lists that the
 * base window builds from that table to this window's members.
 */
#include "frmprint.h"

namespace inv {

namespace {

// This is the description's open. The base window's openRows calls it at every page read, so the
// session is checked before each new cursor.
std::shared_ptr<Recordset> openItems(Session &session)
{
    session.check();
    return session.open(QStringLiteral("Items"));
}

// Neighbouring columns overlap by 15 twips so that their borders coincide.
const reports::ReportDescription kItemList{
    "frmprint",
    QStringLiteral("Item List"),
    openItems,
    QStringLiteral("List of items as of"),
    3,
    reports::kItemListPage,
    {
        {"Text7", "Item Number", "lstno", "item_no", 0, 840, 1335, "item number column"},
        {"Text1", "Item Name", "lstname", "item_name", 0, 2160, 3015, "item name column"},
        {"Text6", "Description", "lstdesc", "Description", 0, 5160, 6255, "description column"},
        {"Text5", "Present Quantity", "lstqua", "remaining_quantity", 0, 11400, 1575, "present quantity column"},
        {"Text4", "Status", "lststa", "Status", 0, 12960, 1455, "status column"},
    },
    {QRect(840, 1320, 2340, 360), QRect(10800, 1200, 1695, 450), QRect(8880, 1200, 1815, 450),
     QRect(12600, 1200, 1815, 450), 1680, 2160, 9030},
};

} // namespace

// Each name looked up here must match a heading or list name in kItemList. A name with no match
// leaves its member null.
frmprint::frmprint(std::shared_ptr<Session> session) : PrintoutWindow(std::move(session), kItemList)
{
    Text7 = headingBox("Text7");
    Text1 = headingBox("Text1");
    Text6 = headingBox("Text6");
    Text5 = headingBox("Text5");
    Text4 = headingBox("Text4");
    lstno = list("lstno");
    lstname = list("lstname");
    lstdesc = list("lstdesc");
    lstqua = list("lstqua");
    lststa = list("lststa");
}

} // namespace inv
