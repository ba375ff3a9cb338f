#pragma once
// Where the program's records database is by default, and the one way a
// records database is opened.

#include "data/core/connection.h"

#include <functional>

namespace inv {

// Records.mdb in the data folder of the installed tree (var/lib/inventory)
// when the program runs from its installed folder (opt/inventory of the same
// tree); elsewhere, in a build tree say, in the program's folder.
QString defaultDatabasePath();
// For tests and tools: the folder that stands for the program's folder.
void setProgramFolder(const QString &folder);

// The engine: opens a connection on a location. A server address opens a
// server database, anything else a file; tests may put another in.
using ConnectionFactory = std::function<std::shared_ptr<Connection>(const QString &location)>;
void setConnectionFactory(ConnectionFactory factory);
// Opens a connection on location through the factory: every open of a
// records database in the program goes through here. Throws RecordsError.
std::shared_ptr<Connection> openConnection(const QString &location);

} // namespace inv
