// The stock history and the reorder list, timed as the windows run them.
//
// - A click on the desk (the main window's handler: the removal and the
//   tally list's update) with its history row, against the same click with
//   the history row left out: the same window, file and run, the records
//   connection swapped in alternating blocks for one that drops the writes
//   to the Journal and passes everything else through.
// - The Stock History window's load (its first page read and shown) at 1,000
//   and 1,000,000 history rows, and a page turn, each against a bare read of
//   the same rows through the same index.
// - The Reorder List window's load at 100,000 items (every item read, the
//   band's filtered and sorted, the first page shown) against a bare read of
//   the same five fields with the same filter and sort.
//
// - With BENCH_PGHOST set to a server's socket folder: the first page of a
//   1,000,000-row history on the server, read through the server engine
//   (in its group of reads), against the same statement with bare libpq.
//
// Building the 1,000,000-row history takes about a minute.

#include "benchsupport.h"

#include "admin/provisioning.h"
#include "data/engines/file/sqlcipherconnection.h"
#include "data/engines/server/pgconnection.h"
#include "data/stock/journal.h"
#include "data/stock/locations.h"
#include "mainwindow/frmmain.h"
#include "reports/frmhistory.h"
#include "reports/frmreorder.h"

#include <QApplication>
#include <QListView>
#include <QListWidget>

#include <benchmark/benchmark.h>
#include <libpq-fe.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>

using namespace inv;
using namespace bench;

namespace {

constexpr int kBlock = 8;

// Everything passed to the engine's connection but the history's rows.
class WithoutHistory : public Connection {
public:
    // Each override below passes its call unchanged to the engine connection held in m, except
    // insert, so the window, file and transactions stay the same and only the Journal's rows are
    // missing.
    explicit WithoutHistory(std::shared_ptr<Connection> inner) : m(std::move(inner)) { }
    QString path() const override { return m->path(); }
    QStringList fields(const QString &t) override { return m->fields(t); }
    qint64 count(const QString &t) override { return m->count(t); }
    std::optional<qint64> firstKey(const QString &t) override { return m->firstKey(t); }
    std::optional<qint64> lastKey(const QString &t) override { return m->lastKey(t); }
    std::optional<qint64> nextKey(const QString &t, qint64 k) override { return m->nextKey(t, k); }
    std::optional<qint64> keyAtOffset(const QString &t, qint64 k, qint64 o) override { return m->keyAtOffset(t, k, o); }
    std::optional<Row> read(const QString &t, qint64 k) override { return m->read(t, k); }
    void forEach(const QString &t, const std::function<void(const Row &)> &fn) override { m->forEach(t, fn); }
    void forEachValue(const QString &t, int f, const std::function<void(qint64, const QVariant &)> &fn) override
    {
        m->forEachValue(t, f, fn);
    }
    QStringList columnText(const QString &t, int f) override { return m->columnText(t, f); }
    QVector<Row> readRows(const QString &t, const QVector<int> &f, std::optional<qint64> from, int limit) override
    {
        return m->readRows(t, f, from, limit);
    }
    QVector<TextRow> readTextsFrom(const QString &t, const QVector<int> &f, qint64 from, int skip, int limit) override
    {
        return m->readTextsFrom(t, f, from, skip, limit);
    }
    DataVersion dataVersion() override { return m->dataVersion(); }
    QVector<Row> readOrdered(const QString &t, const QVector<int> &f, const OrderedRead &how) override
    {
        return m->readOrdered(t, f, how);
    }
    QVector<TextRow> readOrderedTexts(const QString &t, const QVector<int> &f, const OrderedRead &how) override
    {
        return m->readOrderedTexts(t, f, how);
    }
    int schemaVersion() override { return m->schemaVersion(); }
    bool upgradeDue() override { return m->upgradeDue(); }
    void upgradeSchema() override { m->upgradeSchema(); }
    std::optional<Row> findFirst(const QString &t, int f, const QString &text) override
    {
        return m->findFirst(t, f, text);
    }
    void update(const QString &t, qint64 k, const FieldChanges &c) override { m->update(t, k, c); }
    qint64 insert(const QString &t, const FieldChanges &v) override
    {
        // Rows for Journal::kTable are dropped, and 0 is returned as their key. Inserts into every
        // other table, and every update and remove (the Journal's included), still reach the
        // engine. So a click still takes its unit and updates the tally; only its history row is
        // left out.
        return t == Journal::kTable ? 0 : m->insert(t, v);
    }
    void remove(const QString &t, qint64 k) override { m->remove(t, k); }
    void removeAll(const QString &t) override { m->removeAll(t); }
    // Transactions pass through, so each click's writes are still grouped and committed as the
    // window asks, just without the history insert.
    void begin() override { m->begin(); }
    void commit() override { m->commit(); }
    void rollback() override { m->rollback(); }
    void beginRead() override { m->beginRead(); }
    void endRead() override { m->endRead(); }

private:
    std::shared_ptr<Connection> m;
};

// With history true, the engine opens plain SqlCipherConnections; with false, it wraps each one in
// WithoutHistory. The factory is set before openStart is called on the run session, so anything
// openStart opens comes from the new factory.
void useConnections(bool history)
{
    if (history)
        inv::setConnectionFactory([](const QString &p) { return SqlCipherConnection::open(p); });
    else
        inv::setConnectionFactory(
            [](const QString &p) { return std::make_shared<WithoutHistory>(SqlCipherConnection::open(p)); });
    bench::runSession()->openStart();
}

// ---- The click -----------------------------------------------------------

struct ClickFixture : Fixture {
    // n items with one tally row, their names made by plainName.
    explicit ClickFixture(int n) : Fixture(n, 1, plainName) { }
};

void BM_ClickWithHistory(benchmark::State &state)
{
    const int n = int(state.range(0));
    auto &f = cached<ClickFixture>(n);
    startRun(f.path);
    frmmain window(bench::runSession());
    if (!window.Form_Load()) {
        state.SkipWithError("the main window did not load");
        return;
    }
    const auto entries = window.lstitem->findItems(f.target, Qt::MatchExactly);
    if (entries.isEmpty()) {
        state.SkipWithError("no entry to click");
        return;
    }
    // Signals are blocked so that no slot connected to the list's selection change runs here.
    // Every counted removal then comes from an explicit lstitem_Click in the loop.
    window.lstitem->blockSignals(true);
    window.lstitem->setCurrentItem(entries.first());
    window.lstitem->blockSignals(false);
    double with = 0, without = 0;
    for (auto _ : state) {
        // The connection swap happens outside the timed ranges: w0 is taken after the swap, and w2
        // after the swap back. The blocks alternate, without first and then with, in each
        // iteration.
        useConnections(false);
        const double w0 = wallSeconds();
        for (int i = 0; i < kBlock; ++i) {
            window.lstitem_Click();
            // Events posted by the handler, such as the tally list's update, are handled inside
            // the timed block, so they count toward the click.
            QCoreApplication::processEvents();
        }
        const double w1 = wallSeconds();
        useConnections(true);
        const double w2 = wallSeconds();
        for (int i = 0; i < kBlock; ++i) {
            window.lstitem_Click();
            QCoreApplication::processEvents();
        }
        const double w3 = wallSeconds();
        without += w1 - w0;
        with += w3 - w2;
        // The reported time is the click with its history row. The other side goes into the
        // counters: 8 clicks taking 3.2 ms with history and 2.56 ms without give 400 us per click
        // and a ratio of 1.25.
        state.SetIterationTime((w3 - w2) / kBlock);
    }
    const double count = double(state.iterations()) * kBlock;
    state.counters["without_us"] = without / count * 1e6;
    state.counters["ratio"] = with / without;
    bench::runSession().reset();
}

// ---- The history window --------------------------------------------------

// n history rows over n minutes, on 97 item numbers.
struct HistoryFixture : RecordsFile {
    // Row i is entered i minutes after a fixed start, on item i % 97, with remaining quantity i %
    // 1000. For example, i = 100 is on item 3 and leaves 100; i = 1000 leaves 0.
    explicit HistoryFixture(int n)
    {
        insertRows(path, n,
                   {"INSERT INTO Journal (entered_at, user_name, login_name, kind, item_no, item_name, "
                    "quantity_change, remaining_quantity) VALUES (?1, 'clerk', 'store', 'removal', ?2, ?3, -1, ?4)"},
                   [](int i, sqlite3 *db, const std::vector<sqlite3_stmt *> &s) {
                       // The fixed-width text form sorts as text in the same order as in time. The
                       // page reads' ORDER BY entered_at and their (entered_at, rowid) comparison
                       // depend on this.
                       const QDateTime at = QDateTime(QDate(2024, 1, 1), QTime(8, 0)).addSecs(60LL * i);
                       bindText(s[0], 1, at.toString("yyyy-MM-dd HH:mm:ss").toUtf8());
                       bindText(s[0], 2, itemNo(i % 97));
                       bindText(s[0], 3, plainName(i % 97).toUtf8());
                       sqlite3_bind_int(s[0], 4, i % 1000);
                       step(db, s[0]);
                   });
    }
};

// The bare read of a page newest first: from the start, or past a place.
class BarePage {
public:
    // With past set, the read continues after a place: row-value comparison keeps only rows
    // strictly older than (?1, ?2), with rowid breaking ties. Otherwise it reads the newest 42.
    // Both use the same order and page size.
    BarePage(const QString &path, bool past) : m_db(path)
    {
        m_stmt = m_db.prepare(past ? "SELECT rowid, entered_at, user_name, login_name, kind, item_no, item_name, "
                                     "quantity_change, remaining_quantity FROM Journal WHERE (entered_at, rowid) < "
                                     "(?1, ?2) ORDER BY entered_at DESC, rowid DESC LIMIT 42"
                                   : "SELECT rowid, entered_at, user_name, login_name, kind, item_no, item_name, "
                                     "quantity_change, remaining_quantity FROM Journal ORDER BY entered_at DESC, "
                                     "rowid DESC LIMIT 42");
    }
    ~BarePage() { sqlite3_finalize(m_stmt); }
    // Reads every field of the page as text; the last row's place is kept
    // for the next read past it.
    size_t run(const QByteArray &at = {}, qint64 key = 0)
    {
        // An empty at means the first-page statement, which has no parameters. SQLITE_STATIC means
        // SQLite does not copy the buffer, so at must stay alive through this call's steps.
        if (!at.isEmpty()) {
            sqlite3_bind_text(m_stmt, 1, at.constData(), int(at.size()), SQLITE_STATIC);
            sqlite3_bind_int64(m_stmt, 2, key);
        }
        size_t bytes = 0;
        while (sqlite3_step(m_stmt) == SQLITE_ROW) {
            for (int c = 0; c < sqlite3_column_count(m_stmt); ++c) {
                // column_text is called before column_bytes, so the byte count is that of each
                // field's text form, as the window would show it.
                sqlite3_column_text(m_stmt, c);
                bytes += size_t(sqlite3_column_bytes(m_stmt, c));
            }
            // These are overwritten on each row, so after the loop they hold the page's oldest
            // row. For 1,000 rows the first page runs from i = 999 down to i = 958, and lastAt is
            // i = 958's time.
            lastAt = QByteArray(reinterpret_cast<const char *>(sqlite3_column_text(m_stmt, 1)));
            lastKey = sqlite3_column_int64(m_stmt, 0);
        }
        sqlite3_reset(m_stmt);
        return bytes;
    }
    QByteArray lastAt;
    qint64 lastKey = 0;

private:
    SqliteDb m_db;
    sqlite3_stmt *m_stmt;
};

void BM_HistoryOpen(benchmark::State &state)
{
    auto &f = cached<HistoryFixture>(int(state.range(0)));
    startRun(f.path);
    BarePage bare(f.path, false);
    double open = 0, bareTime = 0, bareCold = 0;
    size_t sink = 0;
    for (auto _ : state) {
        double block = 0;
        for (int i = 0; i < kBlock; ++i) {
            // The window is constructed before t0, so only Form_Load (reading and showing the
            // first page) is timed.
            frmhistory window(bench::runSession()); // made untimed: the timed part reads and shows the first page
            // For comparison only (not in the ratio): the bare read right
            // after a window was made, as the window's own read comes.
            const double c0 = wallSeconds();
            // This bare read comes between constructing the window and loading it. It is kept in
            // its own counter and left out of the ratio.
            sink += bare.run();
            bareCold += wallSeconds() - c0;
            const double t0 = wallSeconds();
            if (!window.Form_Load()) {
                state.SkipWithError("the window did not load");
                return;
            }
            block += wallSeconds() - t0;
        }
        // The ratio's bare side is 8 reads in a row after the block of loads. The same statement
        // is reset and stepped again each time.
        const double b0 = wallSeconds();
        for (int i = 0; i < kBlock; ++i)
            sink += bare.run();
        bareTime += wallSeconds() - b0;
        open += block;
        state.SetIterationTime(block / kBlock);
    }
    // Summing every read's byte count into sink, and passing sink here, keeps the bare reads from
    // being optimized away.
    benchmark::DoNotOptimize(sink);
    const double count = double(state.iterations()) * kBlock;
    state.counters["bare_us"] = bareTime / count * 1e6;
    state.counters["bare_after_making_us"] = bareCold / count * 1e6;
    state.counters["ratio"] = open / bareTime;
    bench::runSession().reset();
}

void BM_HistoryPageTurn(benchmark::State &state)
{
    auto &f = cached<HistoryFixture>(int(state.range(0)));
    startRun(f.path);
    frmhistory window(bench::runSession());
    if (!window.Form_Load()) {
        state.SkipWithError("the window did not load");
        return;
    }
    BarePage first(f.path, false), past(f.path, true);
    // Runs once, untimed, only to record the first page's last row, the place the bare page-two
    // read continues from.
    first.run();
    double turns = 0, bareTime = 0;
    size_t sink = 0;
    for (auto _ : state) {
        double block = 0;
        for (int i = 0; i < kBlock; ++i) {
            // Going back first means each timed cmdnxt_Click turns from page one to page two, the
            // same turn every time.
            window.cmdprev_Click(); // untimed, back to the first page
            const double t0 = wallSeconds();
            window.cmdnxt_Click();
            block += wallSeconds() - t0;
        }
        const double b0 = wallSeconds();
        for (int i = 0; i < kBlock; ++i)
            sink += past.run(first.lastAt, first.lastKey);
        bareTime += wallSeconds() - b0;
        turns += block;
        state.SetIterationTime(block / kBlock);
    }
    // A pageStart of 42 means the last turn showed the rows after the first 42, one page past the
    // first.
    if (window.pageStart() != 42)
        state.SkipWithError("the turn did not show the second page");
    benchmark::DoNotOptimize(sink);
    const double count = double(state.iterations()) * kBlock;
    state.counters["bare_us"] = bareTime / count * 1e6;
    state.counters["ratio"] = turns / bareTime;
    bench::runSession().reset();
}

// ---- The history on a server --------------------------------------------

// n history rows as HistoryFixture's, in a server database of their own on
// the server whose socket folder BENCH_PGHOST names.
struct ServerHistoryFixture {
    // The connection address of the benchmark's own database; the engine side and the bare libpq
    // side both connect to it.
    QString location;
    explicit ServerHistoryFixture(int n)
    {
        const QString host = qEnvironmentVariable("BENCH_PGHOST");
        const QString name = QStringLiteral("bench_history_%1").arg(n);
        // Any status other than command-ok or tuples-ok stops the run, with the statement and the
        // server's message.
        const auto exec = [](PGconn *conn, const QString &sql) {
            PGresult *r = PQexec(conn, sql.toUtf8().constData());
            if (PQresultStatus(r) != PGRES_COMMAND_OK && PQresultStatus(r) != PGRES_TUPLES_OK)
                qFatal("%s: %s", qPrintable(sql), PQerrorMessage(conn));
            PQclear(r);
        };
        // The drop and create go through a connection to the postgres database, because a database
        // cannot be dropped from a connection to itself. The name carries n, so each size has its
        // own database, built afresh on each run.
        PGconn *admin = PQconnectdb(QStringLiteral("postgresql:///postgres?host=%1").arg(host).toUtf8().constData());
        exec(admin, QStringLiteral("DROP DATABASE IF EXISTS %1").arg(name));
        exec(admin, QStringLiteral("CREATE DATABASE %1").arg(name));
        PQfinish(admin);
        location = QStringLiteral("postgresql:///%1?host=%2").arg(name, host);
        // createServerRecords lays down the records tables; an error text returned from it stops
        // the run.
        if (auto error = createServerRecords(location, {}))
            qFatal("%s", qPrintable(*error));
        PGconn *db = PQconnectdb(location.toUtf8().constData());
        // generate_series(0, n - 1) gives exactly n rows, one minute apart, over 97 item numbers.
        // For n = 1,000,000, i runs from 0 to 999,999.
        exec(db, QStringLiteral("INSERT INTO \"Journal\" (entered_at, user_name, login_name, kind, item_no, item_name, "
                                "quantity_change, remaining_quantity) SELECT to_char(timestamp '2024-01-01 08:00' + "
                                "i * interval '1 minute', 'YYYY-MM-DD HH24:MI:SS'), 'clerk', 'store', 'removal', "
                                "'N-' || (i % 97), 'Item ' || (i % 97), -1, i % 1000 FROM generate_series(0, %1) i")
                     .arg(n - 1));
        // ANALYZE brings the planner's statistics up to date after the bulk insert, so the timed
        // reads are planned for a table of the real size.
        exec(db, QStringLiteral("ANALYZE"));
        PQfinish(db);
    }
};

// The history's first page newest first through the server engine's ordered
// read as text (as the window reads it, every field), against the same
// statement prepared once and run with bare libpq, its fields read as text.
void BM_ServerHistoryPage(benchmark::State &state)
{
    // Without a server, the benchmark reports an error and runs nothing.
    if (qEnvironmentVariableIsEmpty("BENCH_PGHOST")) {
        state.SkipWithError("BENCH_PGHOST names no server's socket folder");
        return;
    }
    auto &f = cached<ServerHistoryFixture>(int(state.range(0)));
    const std::shared_ptr<Connection> cn = PgConnection::open(f.location);
    const QVector<int> fields{1, 2, 3, 4, 5, 6, 7, 8};
    PGconn *bare = PQconnectdb(f.location.toUtf8().constData());
    // Prepared once, outside the timed loop, so each bare run only executes the plan and reads the
    // result.
    PQclear(PQprepare(bare, "page",
                      "SELECT \"ID\", entered_at, user_name, login_name, kind, item_no, item_name, quantity_change, "
                      "remaining_quantity FROM \"Journal\" ORDER BY entered_at DESC, \"ID\" DESC LIMIT 42",
                      0, nullptr));
    double window = 0, bareTime = 0;
    size_t sink = 0;
    for (auto _ : state) {
        const double t0 = wallSeconds();
        for (int i = 0; i < kBlock; ++i) {
            // Each page read gets its own ReadGroup, opened and closed around that single read.
            ReadGroup group(cn);
            sink += size_t(Journal::readTexts(*cn, {}, fields, true, std::nullopt, false, 0, 42).size());
        }
        const double t1 = wallSeconds();
        for (int i = 0; i < kBlock; ++i) {
            PGresult *r = PQexecPrepared(bare, "page", 0, nullptr, nullptr, nullptr, 0);
            for (int row = 0; row < PQntuples(r); ++row)
                for (int c = 0; c < PQnfields(r); ++c)
                    sink += size_t(PQgetlength(r, row, c)) + size_t(*PQgetvalue(r, row, c));
            PQclear(r);
        }
        const double t2 = wallSeconds();
        window += t1 - t0;
        bareTime += t2 - t1;
        // The reported time is the engine's page read; the bare libpq time only feeds the
        // counters.
        state.SetIterationTime((t1 - t0) / kBlock);
    }
    PQfinish(bare);
    benchmark::DoNotOptimize(sink);
    const double count = double(state.iterations()) * kBlock;
    state.counters["bare_us"] = bareTime / count * 1e6;
    state.counters["ratio"] = window / bareTime;
}

// ---- The reorder list ----------------------------------------------------

struct ReorderFixture : RecordsFile {
    explicit ReorderFixture(int n)
    {
        insertRows(path, n,
                   {"INSERT INTO Items (item_no, item_name, Description, original_quantity, remaining_quantity, "
                    "Status, max_quantity, date_updated, tempdate) VALUES (?1, ?2, 'A stock item', 100, ?3, ?4, 100, "
                    "'2026-01-15', '2026-01-15')"},
                   [](int i, sqlite3 *db, const std::vector<sqlite3_stmt *> &s) {
                       // Remaining quantity and Status come from the same i % 101, against a
                       // maximum of 100. For example, i = 205 gives 3 and "3%".
                       bindText(s[0], 1, itemNo(i));
                       bindText(s[0], 2, plainName(i).toUtf8());
                       sqlite3_bind_int(s[0], 3, i % 101);
                       bindText(s[0], 4, QStringLiteral("%1%").arg(i % 101).toUtf8());
                       step(db, s[0]);
                   });
    }
};

// The bare side: the same five fields of every item, the same band kept
// and sorted by status.
size_t bareReorder(SqliteDb &db, sqlite3_stmt *stmt)
{
    struct Line {
        double percent;
        QByteArray no, name, status;
        int remaining, max;
    };
    std::vector<Line> lines;
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        const char *status = reinterpret_cast<const char *>(sqlite3_column_text(stmt, 2));
        // atof stops at the '%', so "37%" reads as 37.
        const double percent = std::atof(status);
        // Only statuses of 50% and under are kept. Of every 101 consecutive items, 51 (those from
        // 0 to 50) make the band.
        if (percent > 50)
            continue;
        lines.push_back({percent, QByteArray(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0))),
                         QByteArray(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 1))), QByteArray(status),
                         sqlite3_column_int(stmt, 3), sqlite3_column_int(stmt, 4)});
    }
    sqlite3_reset(stmt);
    (void)db;
    // A stable sort keeps items with equal status in rowid order, the order the query returned
    // them in.
    std::stable_sort(lines.begin(), lines.end(), [](const Line &a, const Line &b) { return a.percent < b.percent; });
    // Returns the count kept, which the caller adds to sink.
    return lines.size();
}

void BM_ReorderOpen(benchmark::State &state)
{
    auto &f = cached<ReorderFixture>(int(state.range(0)));
    startRun(f.path);
    // The bare statement is prepared once and reset inside bareReorder after each pass, so every
    // iteration reads from the first row.
    SqliteDb db(f.path);
    sqlite3_stmt *stmt =
        db.prepare("SELECT item_no, item_name, Status, remaining_quantity, max_quantity FROM Items ORDER BY rowid");
    double open = 0, bareTime = 0;
    size_t sink = 0;
    for (auto _ : state) {
        // Constructed before t0; only Form_Load is timed.
        frmreorder window(bench::runSession());
        const double t0 = wallSeconds();
        if (!window.Form_Load()) {
            state.SkipWithError("the window did not load");
            return;
        }
        const double t1 = wallSeconds();
        sink += bareReorder(db, stmt);
        const double t2 = wallSeconds();
        open += t1 - t0;
        bareTime += t2 - t1;
        state.SetIterationTime(t1 - t0);
    }
    // The statement is finalized here, before db is destroyed at the end of the function.
    sqlite3_finalize(stmt);
    benchmark::DoNotOptimize(sink);
    state.counters["bare_us"] = bareTime / double(state.iterations()) * 1e6;
    state.counters["ratio"] = open / bareTime;
    bench::runSession().reset();
}

} // namespace

BENCHMARK(BM_ClickWithHistory)
    ->ArgName("items")
    ->Arg(1000)
    ->Arg(100000)
    ->Apply(fiveTimedRuns<benchmark::kMicrosecond>);
BENCHMARK(BM_HistoryOpen)
    ->ArgName("rows")
    ->Arg(1000)
    ->Arg(1000000)
    ->Apply(fiveTimedRuns<benchmark::kMicrosecond>);
BENCHMARK(BM_HistoryPageTurn)
    ->ArgName("rows")
    ->Arg(1000)
    ->Arg(1000000)
    ->Apply(fiveTimedRuns<benchmark::kMicrosecond>);
// Only the 1,000,000-row history is measured on the server.
BENCHMARK(BM_ServerHistoryPage)
    ->ArgName("rows")
    ->Arg(1000000)
    ->Apply(fiveTimedRuns<benchmark::kMicrosecond>);
BENCHMARK(BM_ReorderOpen)
    ->ArgName("items")
    ->Arg(1000)
    ->Arg(100000)
    ->Apply(fiveTimedRuns<benchmark::kMillisecond>);

int main(int argc, char **argv)
{
    offscreenUnlessSet();
    return runBenchmarks<QApplication>(argc, argv, [](MedianReporter &reporter) {
        std::printf("\nMedians of 5 runs:\n");
        std::printf("%-20s %9s %12s %12s %7s\n", "", "size", "window (us)", "against (us)", "ratio");
        for (const auto &[name, sizes] : reporter.bySize) {
            // A click's other side is the same click without history; the server page and every
            // other row compare against bare reads.
            const char *against = name == "BM_ClickWithHistory" ? "without_us" : "bare_us";
            // substr(3) drops the "BM_" prefix. BM_ReorderOpen is registered in milliseconds, so
            // its time is multiplied by 1000 to print in microseconds like the rest.
            for (const auto &[n, run] : sizes)
                std::printf("%-20s %9lld %12.1f %12.1f %7.2f\n", name.substr(3).c_str(), static_cast<long long>(n),
                            run.GetAdjustedRealTime() * (name == "BM_ReorderOpen" ? 1000 : 1), counter(run, against),
                            counter(run, "ratio"));
        }
        std::printf("Click: against the same click without its history row. ServerHistoryPage: against bare libpq. "
                    "Others: against bare SQLite.\n");
    });
}
