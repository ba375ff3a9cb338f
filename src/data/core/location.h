#pragma once
// Where a records database is: a file's path, or a server address (a
// postgresql:// URL or a key=value connection string, as libpq reads them).

#include <QString>

namespace inv {

// Whether a database location names a server rather than a file.
bool isServerLocation(const QString &location);

// Whether a server address carries a password itself (password or
// sslpassword; which this program never stores: ~/.pgpass or a service file
// keeps it instead). An address libpq cannot read counts as one.
bool locationHasPassword(const QString &location);
// The location as messages show it: a password in it is not (and it is
// noted, so that no RecordsError shows it: Secrets).
QString locationWithoutPassword(const QString &location);

} // namespace inv
