// The two printouts: their layout, the page turns as the windows run them,
// printing the page on view to a PDF file through the printer dialog (the
// text read back from the file), a cancelled dialog, printing that fails,
// and opening them from the main window in both modes.

#include "data/core/clock.h"
#include "data/engines/file/sqlcipherconnection.h"
#include "data/stock/locations.h"
#include "mainwindow/frmmain.h"
#include "reports/frmprint.h"
#include "reports/frmprintl.h"
#include "support/scriptedprompts.h"
#include "support/testdb.h"
#include "support/windows.h"
#include "ui/twips.h"

#include <QAbstractItemModelTester>
#include <QAction>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QLocale>
#include <QProcess>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollBar>
#include <QSortFilterProxyModel>

using namespace inv;
using reports::PrintoutWindow;
using testing::TestDb;

namespace {

// Names that no caption, heading or other row contains.
QString itemName(int n)
{
    // The number is padded to three digits, so every row up to 999 has a name of the same length
    // and no name is found inside another. For example "Widget-046" never matches within
    // "Widget-0460", and "Widget-1" cannot be confused with "Widget-100".
    return QStringLiteral("Widget-%1").arg(n, 3, 10, QLatin1Char('0'));
}
// Tally rows get the same padding but a different prefix, so a printed tally name can never be
// mistaken for an item name, or the reverse.
QString tallyName(int n)
{
    return QStringLiteral("Gadget-%1").arg(n, 3, 10, QLatin1Char('0'));
}

// n items and m tally rows, written in one go.
void fill(const QString &path, int items, int tally)
{
    // Each field name is looked up once and turned into its column index, which insert takes. A
    // name missing from the table gives -1 through indexOf.
    auto cn = testing::openLocation(path);
    const QStringList itemFields = cn->fields("Items");
    const QStringList tallyFields = cn->fields("Itemsout");
    const auto at = [](const QStringList &fields, const char *name) { return int(fields.indexOf(name)); };
    // All inserts sit between one begin and one commit, so none of them is written until the
    // commit.
    cn->begin();
    // Item row i gets item_no "N<i>", quantity i and status "<i mod 101>%". For the at most 100
    // items used here, the status is the row number: row 46 gives "46%". pageTurns relies on this.
    for (int i = 1; i <= items; ++i)
        cn->insert("Items", {{at(itemFields, "item_no"), QStringLiteral("N%1").arg(i)},
                             {at(itemFields, "item_name"), itemName(i)},
                             {at(itemFields, "Description"), QStringLiteral("Description of %1").arg(i)},
                             {at(itemFields, "remaining_quantity"), i},
                             {at(itemFields, "Status"), QStringLiteral("%1%").arg(i % 101)}});
    // Tally row i gets quantity i, so both columns of the removed-items printout can be mapped
    // back to the row number.
    for (int i = 1; i <= tally; ++i)
        cn->insert("Itemsout", {{at(tallyFields, "item_no"), QStringLiteral("N%1").arg(i)},
                                {at(tallyFields, "item_name"), tallyName(i)},
                                {at(tallyFields, "quantity"), i}});
    cn->commit();
}

// Reads column 0 of every row through the view's own model, so the order returned is the order the
// list shows.
QStringList entries(const QListView *list)
{
    QStringList texts;
    for (int i = 0; i < list->model()->rowCount(); ++i)
        texts << list->model()->index(i, 0).data().toString();
    return texts;
}

// The list's entries: how many, and where the i-th one is drawn.
int count(const QListView *list)
{
    return list->model()->rowCount();
}
QRect entryRect(const QListView *list, int i)
{
    // The rectangle is in viewport coordinates, so it can be compared directly with the viewport's
    // height.
    return list->visualRect(list->model()->index(i, 0));
}
// Whether the list orders its entries itself instead of showing them as set.
bool sortsItsEntries(const QListView *list)
{
    // A plain model, or a proxy whose sort column is still -1, counts as showing entries in the
    // order they were set.
    const auto *proxy = qobject_cast<const QSortFilterProxyModel *>(list->model());
    return proxy && proxy->sortColumn() >= 0;
}

QString pdfText(const QString &pdf)
{
    // "-layout" keeps the columns side by side, and "-" sends the text to standard output.
    QProcess pdftotext;
    pdftotext.start("pdftotext", {"-layout", pdf, "-"});
    // After a timeout or a nonzero exit, a marker carrying stderr is returned instead of the text,
    // so the positive contains checks fail and show why.
    if (!pdftotext.waitForFinished(30000) || pdftotext.exitCode() != 0)
        return QStringLiteral("<pdftotext failed: %1>").arg(QString(pdftotext.readAllStandardError()));
    return QString::fromUtf8(pdftotext.readAllStandardOutput());
}

// Width and height of the PDF's first page, in points.
QSizeF pdfPageSize(const QString &pdf)
{
    QProcess pdfinfo;
    pdfinfo.start("pdfinfo", {pdf});
    pdfinfo.waitForFinished(30000);
    // For a line such as "Page size: 842 x 595 pts", simplify and split give "Page", "size:",
    // "842", "x", "595"; so words 2 and 4 are the width and the height.
    for (const QString &line : QString(pdfinfo.readAllStandardOutput()).split('\n')) {
        if (!line.startsWith("Page size:"))
            continue;
        const QStringList words = line.simplified().split(' ');
        return QSizeF(words.value(2).toDouble(), words.value(4).toDouble());
    }
    // With no "Page size:" line the result is QSizeF(), which is -1 by -1, so the landscape check
    // fails.
    return QSizeF();
}

// Print, Prev, Next and the letterhead: what a printout hides while it
// prints.
QList<const QWidget *> hiddenWhilePrinting(const PrintoutWindow *w)
{
    // The order here is the order of WindowState::shown.
    return {w->cmdprint, w->cmdprev, w->cmdnxt, w->letterhead};
}

// What printing must leave as it was.
struct WindowState {
    int pageStart;
    QList<QStringList> lists;
    QStringList headings;
    QList<bool> shown; // Print, Prev, Next, letterhead
    QString focus;
    bool operator==(const WindowState &o) const
    {
        return pageStart == o.pageStart && lists == o.lists && headings == o.headings && shown == o.shown
               && focus == o.focus;
    }
};

WindowState stateOf(const PrintoutWindow *w)
{
    // The page start is read first; the three lists and the focus are filled in below.
    WindowState s{w->pageStart(), {}, {}, {}, {}};
    for (const QListView *l : w->lists())
        s.lists << entries(l);
    for (const QLineEdit *h : w->headingBoxes())
        s.headings << h->text();
    for (const QWidget *c : hiddenWhilePrinting(w))
        s.shown << c->isVisible();
    // Focus is recorded by object name, and as an empty string when nothing in the window has
    // focus.
    s.focus = w->focusWidget() ? w->focusWidget()->objectName() : QString();
    return s;
}

} // namespace

// Each case starts with a fresh records run and a fixed clock from init, and cleanup undoes both.
class TestPrintouts : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        m_db = testing::newRecordsRun(m_dir);
        // The clock is fixed so that every printout heading shows the same day, which heading_data
        // formats with the same date.
        Clock::setFixed(QDateTime(QDate(2026, 3, 10), QTime(9, 30)));
    }

    void cleanup()
    {
        // The run is ended before its database is dropped, and a null time releases the fixed
        // clock.
        testing::endRun();
        m_db.reset();
        Clock::setFixed(QDateTime());
    }

    // Every control where its twips table puts it: a pixel is 15 twips.
    void layout_data()
    {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("control");
        QTest::addColumn<QRect>("twips");
        QTest::addColumn<QString>("text");
        // Each row is named "<window> <control>", for example "frmprint cmdprint". Controls
        // without a caption get an empty text.
        const auto row = [](const char *window, const char *control, QRect twips, const char *text = "") {
            QTest::addRow("%s %s", window, control) << window << control << twips << text;
        };
        // The letterhead and the three buttons, of the same sizes in both.
        const auto buttons = [&row](const char *window, int top, int print, int prev, int next) {
            // 15360 by 1335 twips is 1024 by 89 pixels, so the letterhead spans the whole
            // 1024-pixel window.
            row(window, "letterhead", {0, 0, 15360, 1335});
            row(window, "cmdprint", {print, top, 1695, 450}, "Print");
            row(window, "cmdprev", {prev, top, 1815, 450}, "Prev");
            row(window, "cmdnxt", {next, top, 1815, 450}, "Next");
        };
        // Each heading box stands over its list, as wide as it.
        const auto columns = [&row](const char *window, int headingTop, int listTop, int listHeight) {
            // The returned lambda copies the window name and the tops, and keeps row by reference.
            // Every heading box is 495 twips, that is 33 pixels, tall.
            return [=, &row](const char *heading, const char *list, int left, int width, const char *text) {
                row(window, heading, {left, headingTop, width, 495}, text);
                row(window, list, {left, listTop, width, listHeight});
            };
        };
        // The buttons of frmprint sit at 1200 twips, which is 80 pixels.
        buttons("frmprint", 1200, 10800, 8880, 12600);
        const auto items = columns("frmprint", 1680, 2160, 9030);
        // For example lstno starts at 840 twips (56 pixels) and is 1335 twips (89 pixels) wide.
        items("Text7", "lstno", 840, 1335, "Item Number");
        items("Text1", "lstname", 2160, 3015, "Item Name");
        items("Text6", "lstdesc", 5160, 6255, "Description");
        items("Text5", "lstqua", 11400, 1575, "Present Quantity");
        items("Text4", "lststa", 12960, 1455, "Status");
        buttons("frmprintl", 1320, 11160, 9240, 12960);
        // frmprintl's lists are 8835 twips (589 pixels) tall against 9030 (602 pixels) in
        // frmprint; this matches one row fewer per page, 45 against 46.
        const auto removed = columns("frmprintl", 1800, 2280, 8835);
        // The columns come in two name and quantity pairs, indexed 0 and 1. The left pair shows
        // the first half of a page and the right pair the rest, as pageTurns checks.
        removed("Text1(0)", "lstname(0)", 600, 4335, "Item Name");
        removed("Text5(0)", "lstqua(0)", 4920, 2775, "Quantity");
        removed("Text1(1)", "lstname(1)", 7680, 4335, "Item Name");
        removed("Text5(1)", "lstqua(1)", 12000, 2775, "Quantity");
    }

    void layout()
    {
        QFETCH(QString, window);
        QFETCH(QString, control);
        QFETCH(QRect, twips);
        QFETCH(QString, text);
        // openWindow returns null when Form_Load fails, hence the QVERIFY before any use.
        std::unique_ptr<PrintoutWindow> w = openWindow(window);
        QVERIFY(w);
        QCOMPARE(w->windowTitle(), QString("Item List"));
        QCOMPARE(w->size(), QSize(1024, 768));
        QCOMPARE(w->palette().color(QPalette::Window), QColor(Qt::white));
        auto *c = w->findChild<QWidget *>(control);
        QVERIFY(c);
        // twipsRect converts at 15 twips per pixel, so this checks the pixel rectangle the table
        // implies.
        QCOMPARE(c->geometry(), ui::twipsRect(twips.x(), twips.y(), twips.width(), twips.height()));
        // A control of any other type gets only the geometry check.
        if (auto *box = qobject_cast<QLineEdit *>(c)) {
            QCOMPARE(box->text(), text);
            QVERIFY(!box->isReadOnly());
            QCOMPARE(box->alignment() & Qt::AlignHCenter, Qt::AlignHCenter);
            QVERIFY(box->font().bold());
            QCOMPARE(box->font().pointSizeF(), 9.75);
            QVERIFY(!box->accessibleName().isEmpty());
        } else if (auto *button = qobject_cast<QPushButton *>(c)) {
            QCOMPARE(button->text(), text);
        } else if (auto *list = qobject_cast<QListView *>(c)) {
            QVERIFY(!sortsItsEntries(list));
            QCOMPARE(list->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
            QCOMPARE(list->textElideMode(), Qt::ElideNone); // a long text is cut
            QVERIFY(!list->accessibleName().isEmpty());
        }
        // The Print button has the focus; then Prev, then Next.
        QCOMPARE(w->focusWidget(), w->cmdprint);
        QCOMPARE(w->cmdprint->nextInFocusChain(), w->cmdprev);
        QCOMPARE(w->cmdprev->nextInFocusChain(), w->cmdnxt);
        QCOMPARE(w->cmdprint->font().pointSizeF(), 18.0);
        QVERIFY(w->cmdprint->font().bold());
        QCOMPARE(w->Label1->font().pointSizeF(), 15.75);
    }

    void heading_data()
    {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("text");
        // The date is formatted with the default locale at run time, as the window is expected to
        // do.
        const QString date = QLocale().toString(QDate(2026, 3, 10), QLocale::ShortFormat);
        // The runs of spaces after "as of" and after "items" are part of the expected text.
        QTest::addRow("items") << "frmprint"
                               << "List of items as of   " + date;
        QTest::addRow("removed") << "frmprintl"
                                 << "List of removed items        " + date;
    }

    void heading()
    {
        QFETCH(QString, window);
        QFETCH(QString, text);
        std::unique_ptr<PrintoutWindow> w = openWindow(window);
        QCOMPARE(w->Label1->text(), text);
        // It widens to show the whole text.
        QVERIFY(w->Label1->width() >= w->Label1->sizeHint().width());
    }

    // A window opened the next day, or after the user's format changed,
    // shows that day in that format, not the one an earlier window showed.
    void headingFollowsTheDayAndTheFormat()
    {
        const QLocale before;
        // The guard restores the default locale even when a QCOMPARE below returns early.
        const auto restore = qScopeGuard([&] { QLocale::setDefault(before); });
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        QCOMPARE(openWindow("frmprint")->Label1->text(), QString("List of items as of   3/10/26"));
        // The clock moves to one second past midnight of the next day, so only the day changes in
        // the heading.
        Clock::setFixed(QDateTime(QDate(2026, 3, 11), QTime(0, 0, 1)));
        QCOMPARE(openWindow("frmprint")->Label1->text(), QString("List of items as of   3/11/26"));
        // The German format is set after that window is opened, so the removed-items window must
        // read the locale again when it opens.
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        QCOMPARE(openWindow("frmprintl")->Label1->text(), QString("List of removed items        11.03.26"));
    }

    // A whole page of each list shows without scrolling.
    void aPageFitsItsLists_data()
    {
        QTest::addColumn<QString>("window");
        QTest::addColumn<int>("rows");
        // The number of rows each list of that window shows on one page.
        QTest::addRow("items") << "frmprint" << 46;
        QTest::addRow("removed") << "frmprintl" << 45;
    }

    void aPageFitsItsLists()
    {
        QFETCH(QString, window);
        QFETCH(int, rows);
        // 100 items and 200 tally rows: more than one page for either window.
        fill(m_db->path(), 100, 200);
        std::unique_ptr<PrintoutWindow> w = openWindow(window);
        for (QListView *list : w->lists()) {
            QCOMPARE(count(list), rows);
            // If the last entry's bottom is above the viewport's height and the scroll value is 0,
            // the whole page is visible without scrolling.
            QVERIFY(entryRect(list, rows - 1).bottom() < list->viewport()->height());
            QCOMPARE(list->verticalScrollBar()->value(), 0);
        }
    }

    // The page turns as the buttons run them: page starts, and the row each
    // list's first and last entries belong to.
    void pageTurns_data()
    {
        QTest::addColumn<QString>("window");
        QTest::addColumn<int>("rows");
        QTest::addColumn<QString>("clicks"); // n = Next, p = Prev
        QTest::addColumn<int>("start");
        QTest::addColumn<QStringList>("firstAndLast"); // per list: "first-last" row numbers, "" when empty
        // frmprint shows 46 rows but Next moves by 45, so pages share one row. With 100 rows, n,
        // n, p gives starts 45, 90 and 45; the lists show rows 46 to 91, which is 46 entries.
        QTest::addRow("items: 100, next, next, prev") << "frmprint" << 100 << "nnp" << 45 << QStringList(5, "46-91");
        QTest::addRow("items: 100, last page") << "frmprint" << 100 << "nn" << 90 << QStringList(5, "91-100");
        // With no rows, Next and Prev both leave the start at 0 and every list empty.
        QTest::addRow("items: empty") << "frmprint" << 0 << "np" << 0 << QStringList(5, "");
        // With 46 rows, Next still moves to 45, and each list then shows only row 46.
        QTest::addRow("items: 46, next") << "frmprint" << 46 << "n" << 45 << QStringList(5, "46-46");
        // A frmprintl page holds 90 rows, 45 per column pair. With 60 rows the left pair shows 1
        // to 45 and the right pair 46 to 60.
        QTest::addRow("removed: 60") << "frmprintl" << 60 << "" << 0 << QStringList{"1-45", "1-45", "46-60", "46-60"};
        // Two Nexts reach start 180. Rows 181 to 200 fill the left pair and the right pair is
        // empty.
        QTest::addRow("removed: 200, third page")
            << "frmprintl" << 200 << "nn" << 180 << QStringList{"181-200", "181-200", "", ""};
        // With 91 rows Next reaches 90, and Prev goes back to 0.
        QTest::addRow("removed: 91, next, prev")
            << "frmprintl" << 91 << "np" << 0 << QStringList{"1-45", "1-45", "46-90", "46-90"};
    }

    void pageTurns()
    {
        QFETCH(QString, window);
        QFETCH(int, rows);
        QFETCH(QString, clicks);
        QFETCH(int, start);
        QFETCH(QStringList, firstAndLast);
        // Both tables get the same number of rows, so either window sees `rows` rows.
        fill(m_db->path(), rows, rows);
        std::unique_ptr<PrintoutWindow> w = openWindow(window);
        for (QChar c : clicks)
            QTest::mouseClick(c == 'n' ? w->cmdnxt : w->cmdprev, Qt::LeftButton);
        QCOMPARE(w->pageStart(), start);
        // Each entry shows its row's field: the quantities are the row numbers.
        QStringList found;
        // Each list's prefix is stripped to recover the row number: "Widget-046" gives 46, "N46"
        // gives 46, and "46%" gives 46 once the "%" is removed.
        const QStringList fieldOf = window == "frmprint" ? QStringList{"N", "Widget-", "Description of ", "", ""}
                                                         : QStringList{"Gadget-", "", "Gadget-", ""};
        for (int c = 0; c < w->lists().size(); ++c) {
            const QStringList texts = entries(w->lists()[c]);
            // Statuses are the row number and "%".
            const auto number = [&](const QString &t) { return t.mid(fieldOf[c].size()).remove('%').toInt(); };
            // An empty list gives "", which matches the empty pattern in the data.
            found << (texts.isEmpty() ? QString()
                                      : QStringLiteral("%1-%2").arg(number(texts.first())).arg(number(texts.last())));
        }
        QCOMPARE(found, firstAndLast);
    }

    // The lists' models stay sound through page turns that fill, shorten and
    // empty them, and offer no entry for editing.
    void listModelsStaySound()
    {
        fill(m_db->path(), 100, 100);
        for (const QString &window : QStringList{"frmprint", "frmprintl"}) {
            std::unique_ptr<PrintoutWindow> w = openWindow(window);
            // The testers are declared after the window, so they are destroyed before it and never
            // outlive the models they watch.
            std::vector<std::unique_ptr<QAbstractItemModelTester>> testers;
            for (QListView *list : w->lists()) {
                testers.push_back(std::make_unique<QAbstractItemModelTester>(
                    list->model(), QAbstractItemModelTester::FailureReportingMode::QtTest));
                QCOMPARE(list->editTriggers(), QAbstractItemView::NoEditTriggers);
                // Row 0 exists because 100 rows were filled, so this reads the flags of a real
                // entry.
                QCOMPARE(list->model()->flags(list->model()->index(0, 0)) & Qt::ItemIsEditable, Qt::ItemFlags());
            }
            // The turns fill, shorten and empty lists while the testers watch. On frmprintl's page
            // at 90, rows 91 to 100 fill the left pair and the right pair empties.
            for (QPushButton *turn : {w->cmdnxt, w->cmdnxt, w->cmdnxt, w->cmdprev, w->cmdprev, w->cmdprev})
                QTest::mouseClick(turn, Qt::LeftButton);
            QCOMPARE(w->pageStart(), 0);
            // Back on the first page, the first list holds a full page again.
            QCOMPARE(count(w->lists().first()), window == "frmprint" ? 46 : 45);
        }
    }

    // A field without a value is an empty entry; the lists fill on.
    void fieldsWithoutAValue()
    {
        // Each row sets only some fields, and the rest stay without a value.
        m_db->row("Items", {{"item_no", "1"}, {"item_name", "Toner"}});
        m_db->row("Items", {{"Description", "nothing else"}});
        m_db->row("Items", {{"item_no", "3"}, {"item_name", "Stapler"}, {"remaining_quantity", 4}});
        m_db->row("Itemsout", {{"item_no", "1"}});
        m_db->row("Itemsout", {{"item_name", "Toner"}, {"quantity", 2}});
        auto items = openWindow("frmprint");
        // The cast is sound because openWindow builds a frmprint for that name.
        auto *print = static_cast<frmprint *>(items.get());
        QCOMPARE(entries(print->lstno), QStringList({"1", "", "3"}));
        QCOMPARE(entries(print->lstname), QStringList({"Toner", "", "Stapler"}));
        QCOMPARE(entries(print->lstdesc), QStringList({"", "nothing else", ""}));
        QCOMPARE(entries(print->lstqua), QStringList({"", "", "4"}));
        // No row sets a status, so all three status entries are empty.
        QCOMPARE(entries(print->lststa), QStringList({"", "", ""}));
        auto removed = openWindow("frmprintl");
        auto *printl = static_cast<frmprintl *>(removed.get());
        // The tally row with only an item number shows an empty name and quantity, and the next
        // row still fills in below it.
        QCOMPARE(entries(printl->lstname[0]), QStringList({"", "Toner"}));
        QCOMPARE(entries(printl->lstqua[0]), QStringList({"", "2"}));
    }

    // The second page printed to a PDF file through the printer dialog: the
    // heading, the headings as typed, that page's rows and nothing else, as
    // text; no button; one landscape page. The window comes back as it was.
    void printTheSecondPageToPdf_data()
    {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QList<int>>("printed");
        QTest::addColumn<QList<int>>("notPrinted");
        // frmprint's second page starts at 45 and shows rows 46 to 91, so 45 and 92 are the
        // nearest rows outside it. For frmprintl it shows 91 to 180, and 135 and 136 are the last
        // row of the left pair and the first of the right.
        QTest::addRow("items") << "frmprint" << QList<int>{46, 60, 91} << QList<int>{1, 45, 92, 100};
        QTest::addRow("removed") << "frmprintl" << QList<int>{91, 135, 136, 180} << QList<int>{1, 90, 181, 200};
    }

    void printTheSecondPageToPdf()
    {
        QFETCH(QString, window);
        QFETCH(QList<int>, printed);
        QFETCH(QList<int>, notPrinted);
        fill(m_db->path(), 100, 200);
        std::unique_ptr<PrintoutWindow> w = openWindow(window);
        QLineEdit *firstHeading = w->headingBoxes().first();
        // selectAll first, so typing replaces the heading text instead of adding to it.
        firstHeading->selectAll();
        QTest::keyClicks(firstHeading, "Typed Heading");
        // Focus is put back on Print after Next, so the recorded state has Print focused, as the
        // check after printing expects.
        w->cmdprint->setFocus();
        QTest::mouseClick(w->cmdnxt, Qt::LeftButton);
        w->cmdprint->setFocus();
        const WindowState before = stateOf(w.get());

        testing::ScriptedPrompts prompts;
        const QString pdf = m_dir->filePath("page.pdf");
        QList<bool> hiddenDuringDialog;
        // The callback runs while the dialog is up. It records whether each of the four controls
        // is hidden at that moment, sends output to the PDF file, and accepts the dialog by
        // returning true.
        prompts.answerPrintWith([&](QPrinter *printer) {
            for (const QWidget *c : hiddenWhilePrinting(w.get()))
                hiddenDuringDialog << c->isHidden();
            printer->setOutputFormat(QPrinter::PdfFormat);
            printer->setOutputFileName(pdf);
            return true;
        });
        QTest::mouseClick(w->cmdprint, Qt::LeftButton);
        QCOMPARE(prompts.printDialogs, 1);
        QVERIFY(prompts.messages.isEmpty());
        VERIFY_PROMPTS(prompts);
        QCOMPARE(hiddenDuringDialog, QList<bool>(4, true));
        // After printing, the page start, the lists, the headings as typed, the visible controls
        // and the focus all match the state from before.
        QVERIFY(stateOf(w.get()) == before);

        const QString text = pdfText(pdf);
        const QString date = QLocale().toString(QDate(2026, 3, 10), QLocale::ShortFormat);
        QVERIFY2(text.contains(window == "frmprint" ? "List of items as of" : "List of removed items"),
                 qPrintable(text));
        QVERIFY2(text.contains(date), qPrintable(text));
        QVERIFY2(text.contains("Typed Heading"), qPrintable(text));
        // For frmprint the longer heading "Present Quantity" is looked for.
        QVERIFY2(text.contains(window == "frmprint" ? "Present Quantity" : "Quantity"), qPrintable(text));
        const auto name = window == "frmprint" ? itemName : tallyName;
        for (int row : printed)
            QVERIFY2(text.contains(name(row)), qPrintable(name(row) + " is missing:\n" + text));
        for (int row : notPrinted)
            QVERIFY2(!text.contains(name(row)), qPrintable(name(row) + " is printed:\n" + text));
        // No button caption appears in the text, so the buttons were not drawn into the page.
        for (const char *caption : {"Print", "Prev", "Next"})
            QVERIFY2(!text.contains(caption), caption);
        const QSizeF page = pdfPageSize(pdf);
        // The width must exceed the height; the -1 by -1 size of a failed pdfinfo fails this too.
        QVERIFY2(page.width() > page.height(), "not landscape");
    }

    // Cancel means: nothing printed, and the window as it was. No printer,
    // or printing that fails: one plain sentence; the buttons and the
    // letterhead come back; nothing else changes.
    void printingNothing_data()
    {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("message"); // "" when none is shown
        for (const char *window : {"frmprint", "frmprintl"}) {
            QTest::addRow("%s: cancelled", window) << window << "cancelled" << QString();
            QTest::addRow("%s: file cannot be written", window) << window << "unwritable"
                                                                << "The page could not be printed.";
            // The PDF engine itself says nothing of writes that fail.
            QTest::addRow("%s: the disk is full", window) << window << "disk full"
                                                          << "The page could not be printed.";
            QTest::addRow("%s: no printer", window) << window << "no printer"
                                                    << "No printer is available, so nothing was printed.";
        }
    }

    void printingNothing()
    {
        QFETCH(QString, window);
        QFETCH(QString, how);
        QFETCH(QString, message);
        fill(m_db->path(), 100, 200);
        std::unique_ptr<PrintoutWindow> w = openWindow(window);
        QTest::mouseClick(w->cmdnxt, Qt::LeftButton);
        w->cmdprint->setFocus();
        const WindowState before = stateOf(w.get());
        testing::ScriptedPrompts prompts;
        // "/dev/full" opens but fails every write. A file inside a folder that does not exist
        // cannot be created. The cancelled case uses an ordinary path.
        const QString pdf = how == "disk full"
                                ? QStringLiteral("/dev/full")
                                : m_dir->filePath(how == "cancelled" ? "cancelled.pdf" : "no such folder/page.pdf");
        // No printer is modelled as an accepted dialog with an empty output file name.
        if (how == "no printer")
            // How Qt leaves a printer on a system that has none.
            prompts.answerPrintWith([](QPrinter *printer) {
                printer->setOutputFormat(QPrinter::PdfFormat);
                printer->setOutputFileName(QString());
                return true;
            });
        else
            prompts.printToPdf(pdf, how != "cancelled");
        w->cmdprint->click();
        QCOMPARE(prompts.printDialogs, 1);
        if (message.isEmpty()) {
            QVERIFY(prompts.messages.isEmpty());
        } else {
            QCOMPARE(prompts.messages.size(), 1);
            // The message must match the text in the data exactly, and it is offered with an OK
            // button only.
            QCOMPARE(prompts.last().text, message);
            QCOMPARE(prompts.last().buttons, ui::Buttons::Ok);
        }
        VERIFY_PROMPTS(prompts);
        // /dev/full exists anyway, so only the other paths are checked for a file left behind.
        QVERIFY(how == "disk full" || !QFile::exists(pdf));
        QVERIFY(stateOf(w.get()) == before);
    }

    // Both printouts open from the main window in full and restricted mode
    // alike; the toolbar's Print opens the item list. Closing enables the
    // main window again, and the next opening starts on the first page.
    void openFromTheMainWindow_data()
    {
        QTest::addColumn<bool>("restricted");
        QTest::addColumn<QString>("via");
        QTest::addColumn<QString>("window");
        for (bool restricted : {false, true}) {
            const char *mode = restricted ? "restricted" : "full";
            QTest::addRow("%s: Remaining Items", mode) << restricted << "nRemainingItems"
                                                       << "frmprint";
            QTest::addRow("%s: toolbar Print", mode) << restricted << "Print"
                                                     << "frmprint";
            QTest::addRow("%s: Removed Items", mode) << restricted << "nRemovedItems"
                                                     << "frmprintl";
        }
    }

    void openFromTheMainWindow()
    {
        QFETCH(bool, restricted);
        QFETCH(QString, via);
        QFETCH(QString, window);
        fill(m_db->path(), 100, 100);
        frmmain main(testing::session());
        QVERIFY(main.Form_Load());
        if (restricted)
            main.setRestrictedMode();
        main.show();
        // A second round reopens the window through the same action, to show that it starts again
        // at page start 0.
        for (int round = 0; round < 2; ++round) {
            // The toolbar's Print is looked up through toolbarButton. The menu actions are looked
            // up by object name.
            QAction *action = via == "Print" ? main.toolbarButton(via) : main.findChild<QAction *>(via);
            QVERIFY(action->isVisible());
            QVERIFY(action->isEnabled());
            action->trigger();
            auto *opened = testing::shownWindow<PrintoutWindow>();
            QVERIFY(opened);
            QCOMPARE(opened->objectName(), window);
            // The main window stays disabled while the printout is open.
            QVERIFY(!main.isEnabled());
            QCOMPARE(opened->pageStart(), 0);
            QTest::mouseClick(opened->cmdnxt, Qt::LeftButton);
            // With 100 rows in each table, Next moves by 45 in frmprint and by 90 in frmprintl.
            QCOMPARE(opened->pageStart(), window == "frmprint" ? 45 : 90);
            // The QPointer becomes null once the window is deleted. Flushing DeferredDelete events
            // shows that closing deletes it.
            QPointer<QWidget> gone = opened;
            QVERIFY(opened->close());
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QVERIFY(gone.isNull());
            QVERIFY(main.isEnabled());
        }
    }

    void aDatabaseThatCannotBeOpenedIsReported()
    {
        // Gone.mdb is never created, so Form_Load must fail and show one message naming the file.
        testing::session()->settle(m_dir->filePath("Gone.mdb"));
        testing::ScriptedPrompts prompts;
        frmprint w(testing::session());
        QVERIFY(!w.Form_Load());
        QCOMPARE(prompts.messages.size(), 1);
        QVERIFY(prompts.last().text.contains("Gone.mdb"));
        VERIFY_PROMPTS(prompts);
    }

private:
    // Any name other than "frmprint" builds a frmprintl. The window is returned shown, or null
    // when Form_Load fails.
    std::unique_ptr<PrintoutWindow> openWindow(const QString &name)
    {
        std::unique_ptr<PrintoutWindow> w;
        if (name == "frmprint")
            w = std::make_unique<frmprint>(testing::session());
        else
            w = std::make_unique<frmprintl>(testing::session());
        if (!w->Form_Load())
            return nullptr;
        w->show();
        return w;
    }

    // Holds the folder of the run's files, into which the PDFs are written.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<TestDb> m_db;
};

QTEST_MAIN(TestPrintouts)
#include "test_printouts.moc"
