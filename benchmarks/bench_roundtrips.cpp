// The round trips of one change on a server over a slow link: the program's
// own routines (a click on a name, a scanned number, an undo, the update
// window's Add, a new item) through a proxy on loopback that delays each
// direction by 10 ms (tests/support/delayproxy.h), each timed whole; its
// round trips are its time over the 20 ms of one round trip. Beside them a
// bare libpq click, one statement at a time, over the same link.
//
//   bench_roundtrips [delay ms]      (10 by default)
//   BENCH_PGHOST=DIR                 a running server's socket folder instead of one of its own

#include "benchserver.h"

#include "admin/provisioning.h"
#include "data/stock/locations.h"
#include "data/stock/session.h"
#include "items/itemrecords.h"
#include "items/stockchange.h"
#include "mainwindow/stockdesk.h"
#include "support/delayproxy.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

using namespace bench;

namespace {

constexpr int kItems = 1000;
constexpr int kSamples = 7;

// The median time of what, in milliseconds, over kSamples runs (each
// after prepare, untimed).
double median(const std::function<void(int)> &prepare, const std::function<void(int)> &what)
{
    std::vector<double> times;
    for (int i = 0; i < kSamples; ++i) {
        prepare(i);
        QElapsedTimer clock;
        clock.start();
        what(i);
        times.push_back(clock.nsecsElapsed() / 1e6);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

void expect(bool ok, const char *what)
{
    if (!ok)
        qFatal("%s failed", what);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const int delayMs = argc > 1 ? std::max(1, QByteArray(argv[1]).toInt()) : 10;
    const QString location = freshDatabase(QStringLiteral("roundtrips"));
    if (auto error = inv::createServerRecords(location, {}))
        qFatal("%s", qPrintable(*error));
    {
        Pg db(location);
        db.exec(QStringLiteral("INSERT INTO \"Items\" (item_no, item_name, \"Description\", original_quantity, "
                               "remaining_quantity, \"Status\", max_quantity, date_updated, tempdate) "
                               "SELECT 'N-' || i, 'Item ' || lpad(i::text, 6, '0'), 'A stock item', 32000, 30000, "
                               "'93%', 32000, '2026-01-15', '2026-01-15' FROM generate_series(1, %1) i")
                    .arg(kItems));
        db.exec(QStringLiteral("ANALYZE"));
    }
    inv::writeOpeningRows(location);

    testing::DelayProxy proxy(server().host + QStringLiteral("/.s.PGSQL.5432"), delayMs);
    if (!proxy.port())
        qFatal("the delay proxy cannot listen");
    const QString slow = QStringLiteral("postgresql://127.0.0.1:%1/roundtrips?sslmode=disable").arg(proxy.port());
    startRun(slow);
    const auto name = [](int i) { return QStringLiteral("Item %1").arg(i + 1, 6, 10, QLatin1Char('0')); };
    const auto none = [](int) {};
    // One of each first: every statement prepared on the connection.
    std::optional<qint64> counted;
    {
        const inv::StockDesk::Outcome click = inv::StockDesk::removeOne(*runSession(), name(900));
        expect(click.changed, "a click");
        expect(inv::StockDesk::undoRemoval(*runSession(), name(900), click.tally->key).changed, "an undo");
        expect(inv::StockDesk::removeOne(*runSession(), std::optional(inv::StockDesk::ItemKey::number(QStringLiteral("N-900"))))
                   .changed,
               "a scan");
        inv::StockChange::changeQuantity(*runSession(), inv::StockChange::Direction::Add, QStringLiteral("N-900"), name(899),
                                         QStringLiteral("1"));
        inv::ItemRecords::addItem(*runSession(), {QStringLiteral("W-0"), QStringLiteral("Warm-up"), "10", "10", "d"});
    }

    const double roundTrip = 2.0 * delayMs;
    std::printf("Round trips of one change through a link of %d ms each way (%d items; median of %d)\n", delayMs,
                kItems, kSamples);
    std::printf("%-40s %10s %12s\n", "change", "ms", "round trips");
    const auto show = [&](const char *what, double ms) {
        std::printf("%-40s %10.1f %12.1f\n", what, ms, ms / roundTrip);
        std::fflush(stdout);
    };
    // A click whose name has a tally row already (the usual click).
    show("click, tally row there", median([&](int i) { inv::StockDesk::removeOne(*runSession(), name(i)); },
                                         [&](int i) { expect(inv::StockDesk::removeOne(*runSession(), name(i)).changed, "a click"); }));
    // The first unit of an item since the tally was cleared: a new row.
    show("click, new tally row", median(none, [&](int i) {
             expect(inv::StockDesk::removeOne(*runSession(), name(100 + i)).changed, "a click");
         }));
    show("scan of an item number",
         median(none, [&](int i) {
             expect(inv::StockDesk::removeOne(*runSession(), std::optional(inv::StockDesk::ItemKey::number(
                                                  QStringLiteral("N-%1").arg(i + 1))))
                        .changed,
                    "a scan");
         }));
    show("undo of a click", median(
                                [&](int i) {
                                    const inv::StockDesk::Outcome click = inv::StockDesk::removeOne(*runSession(), name(i));
                                    counted = click.tally->key;
                                },
                                [&](int i) {
                                    expect(inv::StockDesk::undoRemoval(*runSession(), name(i), counted).changed, "an undo");
                                }));
    show("Add of the update window", median(none, [&](int i) {
             expect(inv::StockChange::changeQuantity(*runSession(), inv::StockChange::Direction::Add,
                                                     QStringLiteral("N-%1").arg(i + 1), name(i), QStringLiteral("1"))
                        .changed,
                    "an Add");
         }));
    show("new item (Add Item window)", median(none, [&](int i) {
             expect(inv::ItemRecords::addItem(*runSession(), {QStringLiteral("A-%1").arg(i), QStringLiteral("Added %1").arg(i), "10",
                                               "10", "d"})
                            .result
                        == inv::ItemRecords::Result::Written,
                    "an add");
         }));

    // The bare click: its statements one at a time, keys known.
    Pg bare(slow);
    bare.exec(QStringLiteral("PREPARE take AS UPDATE \"Items\" SET remaining_quantity = remaining_quantity - 1 "
                             "WHERE \"ID\" = $1"));
    show("bare: BEGIN, one UPDATE, COMMIT", median(none, [&](int) {
             bare.exec(QStringLiteral("BEGIN"));
             bare.exec(QStringLiteral("EXECUTE take(1)"));
             bare.exec(QStringLiteral("COMMIT"));
         }));
    return 0;
}
