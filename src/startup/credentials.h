#pragma once
// The one account of the system: a user name kept as typed (trimmed) and a
// password kept as a salted hash, in the first Misc row.

#include <QString>

namespace inv {
class Recordset;
class Session;
}

namespace inv::startup {

// Whether user and password match the account in misc, a cursor on the
// first Misc row (nullptr: the table has no row).
// Both are compared exactly as typed (case-sensitive, untrimmed); a field
// without a value matches nothing. A password still stored as plain text by
// an older version is replaced by its hash once it has matched.
// False when the table has no row. Throws RecordsError.
bool checkAccount(Session &session, Recordset *misc, const QString &user, const QString &password);

// Sets the user name and the hash of password in the current row of a Misc
// cursor (a new row after AddNew) and writes the row. Throws RecordsError.
void writeAccount(Session &session, Recordset &misc, const QString &user, const QString &password);

} // namespace inv::startup
