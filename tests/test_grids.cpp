// The two grid windows: a whole table in stored order, the columns they show
// and hide, their widths, and the records connection they re-open.

#include "data/engines/file/sqlcipherconnection.h"
#include "data/stock/locations.h"
#include "mainwindow/frmremain.h"
#include "mainwindow/frmremoved.h"
#include "support/scriptedprompts.h"
#include "support/testdb.h"
#include "support/windows.h"

#include <QAbstractItemModelTester>
#include <QHeaderView>
#include <QTableView>

using namespace inv;
using testing::TestDb;

namespace {

// Any name other than "remain" gives a frmremoved, and both windows are built on the current test
// session, so a run must already be open when this is called.
std::unique_ptr<GridWindow> makeGrid(const QString &which)
{
    if (which == "remain")
        return std::make_unique<frmremain>(testing::session());
    return std::make_unique<frmremoved>(testing::session());
}

// Calls Form_Load on the concrete window type, trying frmremain first and otherwise treating the
// grid as frmremoved, and passes back Form_Load's success flag.
bool loadGrid(GridWindow &grid)
{
    if (auto *remain = qobject_cast<frmremain *>(&grid))
        return remain->Form_Load();
    return qobject_cast<frmremoved *>(&grid)->Form_Load();
}

// Every column's horizontal header text in model order, hidden columns included, so it shows the
// full field list the model carries.
QStringList headings(const QTableView *grid)
{
    QStringList names;
    for (int c = 0; c < grid->model()->columnCount(); ++c)
        names << grid->model()->headerData(c, Qt::Horizontal).toString();
    return names;
}

// Only the columns the view does not hide, in model order; this is what the clerk actually sees.
QStringList visibleHeadings(const QTableView *grid)
{
    QStringList names;
    for (int c = 0; c < grid->model()->columnCount(); ++c)
        if (!grid->isColumnHidden(c))
            names << grid->model()->headerData(c, Qt::Horizontal).toString();
    return names;
}

// The texts of one row's visible cells.
QStringList visibleRow(const QTableView *grid, int row)
{
    // Reads through the model in the same column order as visibleHeadings, so cell i lines up with
    // heading i.
    QStringList cells;
    for (int c = 0; c < grid->model()->columnCount(); ++c)
        if (!grid->isColumnHidden(c))
            cells << grid->model()->index(row, c).data().toString();
    return cells;
}

} // namespace

class TestGrids : public QObject {
    Q_OBJECT

private slots:
    // Each test function gets a fresh program folder; keeping it in m_dir keeps the database files
    // alive until the next init replaces it.
    void init() { m_dir = testing::newProgramFolder(); }

    // Closes the run that openRun started, so the next test starts with no session left over.
    void cleanup() { testing::endRun(); }

    void columns_data()
    {
        QTest::addColumn<QString>("which");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QStringList>("fields");
        QTest::addColumn<QStringList>("visible");
        QTest::addColumn<QList<int>>("widths"); // by position; 0 = the grid's default
        // Taking the remaining row as an example: widths[3] = 210 is Description, widths[5] = 102
        // is remaining_quantity and widths[6] = 50 is Status. ID, original_quantity, max_quantity,
        // date_updated and tempdate are hidden, so their zeros are never checked.
        QTest::addRow("remaining") << "remain"
                                   << "Remaining Items"
                                   << QStringList{"ID",          "item_no",           "item_name",
                                                  "Description", "original_quantity", "remaining_quantity",
                                                  "Status",      "max_quantity",      "date_updated",
                                                  "tempdate"}
                                   << QStringList{"item_no", "item_name", "Description", "remaining_quantity", "Status"}
                                   << QList<int>{0, 0, 0, 210, 0, 102, 50, 0, 0, 0};
        QTest::addRow("removed") << "removed"
                                 << "Removed Items"
                                 << QStringList{"ID",       "item_no",      "item_name", "Description",
                                                "quantity", "date_removed", "remarks"}
                                 << QStringList{"item_no", "item_name", "Description", "quantity"}
                                 << QList<int>{0, 0, 0, 245, 0, 0, 0};
    }

    void columns()
    {
        QFETCH(QString, which);
        QFETCH(QString, title);
        QFETCH(QStringList, fields);
        QFETCH(QStringList, visible);
        QFETCH(QList<int>, widths);
        TestDb db(m_dir->path());
        // Toner is given the description "black". Bond paper is given none, and its row is
        // expected to show "desc". The numbers after each name are the remaining and maximum
        // quantities, followed by the status text.
        db.misc("admin", "pw").item("7", "Toner", 3, 10, "30%", "black").item("2", "Bond paper", 5, 5, "100%");
        // These tally rows feed the removed grid, whose visible quantity column should show 2 and
        // 12.
        db.tally("7", "Toner", 2, "black").tally("2", "Bond paper", 12);
        // The run must be open before makeGrid, because both windows take testing::session() when
        // they are built.
        testing::openRun(db.path());

        auto grid = makeGrid(which);
        QVERIFY(loadGrid(*grid));
        grid->show();
        QCOMPARE(grid->windowTitle(), title);
        QTableView *view = grid->DataGrid1;
        QCOMPARE(view->objectName(), QString("DataGrid1"));
        QCOMPARE(headings(view), fields);
        QCOMPARE(visibleHeadings(view), visible);
        // Hidden columns are skipped, and a 0 in widths stands for the header's default section
        // size rather than a literal width of zero.
        const int defaultWidth = view->horizontalHeader()->defaultSectionSize();
        for (int c = 0; c < widths.size(); ++c)
            if (!view->isColumnHidden(c))
                QCOMPARE(view->columnWidth(c), widths[c] ? widths[c] : defaultWidth);

        // Stored order, not sorted.
        QCOMPARE(view->model()->rowCount(), 2);
        // Toner, with item_no "7", was stored before "2", so finding it in row 0 shows the rows
        // are not sorted by item_no.
        if (which == "remain") {
            QCOMPARE(visibleRow(view, 0), QStringList({"7", "Toner", "black", "3", "30%"}));
            QCOMPARE(visibleRow(view, 1), QStringList({"2", "Bond paper", "desc", "5", "100%"}));
        } else {
            QCOMPARE(visibleRow(view, 0), QStringList({"7", "Toner", "black", "2"}));
            QCOMPARE(visibleRow(view, 1), QStringList({"2", "Bond paper", "desc", "12"}));
        }

        // Read-only, rows 15 pixels high, the window and grid where they belong.
        QVERIFY(!(view->model()->flags(view->model()->index(0, 1)) & Qt::ItemIsEditable));
        QCOMPARE(view->editTriggers(), QAbstractItemView::NoEditTriggers);
        QCOMPARE(view->rowHeight(0), 15);
        QCOMPARE(view->font().pointSizeF(), 8.25);
        QCOMPARE(grid->size(), QSize(678, 538));
        QCOMPARE(view->geometry(), QRect(24, 48, 617, 449));
    }

    // More rows than one reading fetches: every row in stored order, wherever
    // the grid looks first, hidden fields included, and a sound model.
    void manyRows_data() { emptyTable_data(); }

    void manyRows()
    {
        QFETCH(QString, which);
        TestDb db(m_dir->path());
        db.misc("admin", "pw");
        // Two full pages plus ten rows forces at least three fetches.
        const int rows = RecordsModel::kPageRows * 2 + 10;
        Transaction batch(testing::openLocation(db.path())); // one write to the disk
        for (int i = 0; i < rows; ++i) {
            if (which == "remain")
                db.item(QString::number(i), QString("Item %1").arg(i), i, 100);
            else
                db.tally(QString::number(i), QString("Item %1").arg(i), i);
        }
        batch.commit();
        testing::openRun(db.path());
        auto grid = makeGrid(which);
        QVERIFY(loadGrid(*grid));
        QAbstractItemModel *model = grid->DataGrid1->model();
        QAbstractItemModelTester tester(model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QCOMPARE(model->rowCount(), rows);
        // The quantity column sits at model position 5 in the remaining grid and at position 4 in
        // the removed grid. Each row i was stored with quantity i.
        const int quantity = which == "remain" ? 5 : 4;
        // The rows are visited out of order (the last row, then the second page, the first row,
        // the end of the first page, the second-to-last row), so a model that only fetched pages
        // in sequence would fail here.
        for (int row : {rows - 1, RecordsModel::kPageRows + 3, 0, RecordsModel::kPageRows - 1, rows - 2}) {
            // IDs follow insertion order starting at 1, so row r holds key r + 1.
            QCOMPARE(model->index(row, 0).data().toString(), QString::number(row + 1)); // the hidden key
            QCOMPARE(model->index(row, 1).data().toString(), QString::number(row));
            QCOMPARE(model->index(row, 2).data().toString(), QString("Item %1").arg(row));
            QCOMPARE(model->index(row, quantity).data().toString(), QString::number(row));
        }
        grid->show();
        // Scrolling a shown view to the bottom makes the view itself pull in the remaining rows
        // while the model tester watches.
        grid->DataGrid1->scrollToBottom();
        QVERIFY(QTest::qWaitForWindowExposed(grid.get()));
    }

    void emptyTable_data()
    {
        QTest::addColumn<QString>("which");
        QTest::addRow("remaining") << "remain";
        QTest::addRow("removed") << "removed";
    }

    void emptyTable()
    {
        QFETCH(QString, which);
        TestDb db(m_dir->path());
        db.misc("admin", "pw");
        testing::openRun(db.path());
        auto grid = makeGrid(which);
        QVERIFY(loadGrid(*grid));
        QCOMPARE(grid->DataGrid1->model()->rowCount(), 0);
        // An empty table still carries its columns, so the first visible heading is still item_no.
        QCOMPARE(visibleHeadings(grid->DataGrid1).value(0), QString("item_no"));
    }

    // A grid reads the run's database through the run's connection and
    // moves nothing: not even a database whose own settings name another.
    void readsTheRunsDatabase_data() { emptyTable_data(); }

    void readsTheRunsDatabase()
    {
        QFETCH(QString, which);
        TestDb def(m_dir->path());
        // Both files live in the same folder. The chosen database's settings (the fourth argument
        // to misc) name the default file's path.
        TestDb chosen(m_dir->path(), "Chosen.mdb");
        def.misc("admin", "pw").item("1", "Default item", 1, 1).tally("1", "Default item", 1);
        chosen.misc("admin", "pw", {}, def.path()).item("9", "Chosen item", 1, 1).tally("9", "Chosen item", 4);
        testing::openRun(chosen.path());
        // The records connection is captured before the grid loads, so it can be compared once the
        // grid is gone.
        const auto records = testing::session()->records();

        auto grid = makeGrid(which);
        QVERIFY(loadGrid(*grid));
        // Column 2 is item_name. Reading "Chosen item" rather than "Default item" shows the grid
        // read the opened file.
        QCOMPARE(grid->DataGrid1->model()->index(0, 2).data().toString(), QString("Chosen item"));
        // Destroying the grid first means its teardown must not swap the session's connection or
        // location either.
        grid.reset();
        QCOMPARE(testing::session()->records(), records);
        QCOMPARE(testing::session()->location(), chosen.path());
    }

    void aDatabaseThatCannotBeOpenedIsReported()
    {
        TestDb(m_dir->path()).misc("admin", "pw");
        // The session is pointed at a file that was never created, so Form_Load cannot open it.
        testing::session()->settle(m_dir->filePath("Gone.mdb"));
        testing::ScriptedPrompts prompts;
        frmremoved grid(testing::session());
        QVERIFY(!grid.Form_Load());
        QCOMPARE(prompts.messages.size(), 1);
        // The single message must name the session's location so the clerk can see which file
        // failed.
        QVERIFY(prompts.last().text.contains(testing::session()->location()));
        VERIFY_PROMPTS(prompts);
    }

private:
    // Owned here and replaced by each init, so the previous folder is released only when the next
    // test begins.
    std::unique_ptr<QTemporaryDir> m_dir;
};

QTEST_MAIN(TestGrids)
#include "test_grids.moc"
