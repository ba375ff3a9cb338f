#pragma once
// The rights each kind of user needs on a server database, in one table:
// inventory-admin grant gives a server role exactly those of its kind, and
// inventory-admin check names the rights any role holds beyond them.
//
// A viewer reads the stock, the tally and the history; a clerk also changes
// the stock and the tally, adds to the history and takes the writers' lock
// (through the owner's function, in the modes the program uses);
// an admin also keeps the account row. None of them may read or change the
// account's password hash or the remembered location (save the admin), move
// the version (the triggers do it with the owner's rights), or change the
// history; what stays the owner's: creating, upgrading and restoring.

#include "admin/maintenance.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace inv {

class PgConnection;

enum class RoleKind { Viewer, Clerk, Admin };

// "clerk", "viewer" or "admin".
std::optional<RoleKind> roleKindNamed(const QString &word);

// Gives the existing server role exactly the rights of kind on the records
// of the server database at location (what it held there before is taken
// back first), in one change. Run by the owner of the tables.
AdminReport grantRole(const QString &location, const QString &role, RoleKind kind);

// The rights on the records that a role (or every role, PUBLIC) holds
// beyond what any kind of user needs, one sentence per role.
QStringList widerRights(PgConnection &server);

} // namespace inv
