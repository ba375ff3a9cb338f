/*
 * Runs a worker process for the kill-safety tests: it checks the arguments, opens a run on the
 * database, then creates the ready file so the test knows work is about to start, and works until
 * killed. Every return is a failure: 2 for bad arguments or no ready file, 1 when the work ended
 * or threw.
 */
#include "killworker.h"

#include "support/testdb.h"
#include "data/core/connection.h"
#include "data/stock/locations.h"

#include <QCoreApplication>
#include <QFile>

#include <cstdio>
#include <stdexcept>

namespace testing {

int runKillWorker(int argc, char *argv[], const char *usage, int leastWords,
                  const std::function<void(const QString &number, const QStringList &words)> &work)
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    // The program, database, number and ready file come first; leastWords more must follow, and
    // they reach work as words.
    if (args.size() < 4 + leastWords) {
        std::fprintf(stderr, "usage: %s\n", usage);
        return 2;
    }
    try {
        testing::openRun(args.at(1));
        QFile ready(args.at(3));
        if (!ready.open(QIODevice::WriteOnly)) {
            std::fprintf(stderr, "cannot create the ready file\n");
            return 2;
        }
        ready.close();
        work(args.at(2), args.mid(4));
        std::fprintf(stderr, "the work ended before the kill\n");
    } catch (const inv::RecordsError &e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.message()));
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
    }
    return 1;
}

void expectWritten(bool written, const char *what, const QString &message)
{
    if (!written)
        throw std::runtime_error(std::string(what) + " was refused: " + message.toStdString());
}

} // namespace testing
