#pragma once
// The run a benchmark drives: the session the program hands to its
// windows, on one records database.

#include "data/stock/session.h"

#include <memory>

namespace bench {

// The run a benchmark drives, as the program hands it to its windows.
inline std::shared_ptr<inv::Session> &runSession()
{
    static std::shared_ptr<inv::Session> run;
    return run;
}

// A run on the records file at path, its connection open there, as the
// main window's load leaves it after a log-in.
inline void startRun(const QString &path)
{
    runSession() = std::make_shared<inv::Session>(path);
    runSession()->holdUpgrades(false);
    runSession()->openStart();
}

} // namespace bench
