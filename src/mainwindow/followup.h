#pragma once
// Keeps the main window's two lists in step with the database: other
// clerks' changes, seen on the records connection on engines that tell of
// them, and the window's own removals, undos and clears. It remembers what
// each list shows (the item names; the tally rows and the version they were
// read at), so that a change moves only the lines that differ: the
// selection, the scroll place and so undo stay as they were.

#include "data/core/connection.h"
#include "stockdesk.h"

#include <QObject>
#include <QStringList>
#include <QVector>

#include <optional>

class QSocketNotifier;
class QTimer;

namespace inv {

class frmmain;

class OthersFollower : public QObject {
    Q_OBJECT

public:
    // Follows into the window's lstitem and lstremove.
    explicit OthersFollower(frmmain *window);

    // ---- Other clerks' changes ----------------------------------------------
    // Watches the records connection for other programs' changes, on
    // engines that tell of them (again, for a connection made again).
    void watch();
    // The lists read again where the database says another program changed
    // their table. Not while the window is disabled: then at the first call
    // after. A failure is told as actions tell it; a lost server is not
    // (the lists follow when it is back).
    void follow();
    // Whether the window is cut off from its database: the connection was
    // lost and is being made again (see heal).
    bool cutOff() const { return m_cutOff; }
    // Both lists read whole, as the database holds them, by the rules of
    // follow; RecordsError when a read fails.
    void readAgain();

    // ---- What the lists show -------------------------------------------------
    // Fills the item list with these names, in stored order, and keeps them.
    void showItemNames(QStringList names);
    // Reads every tally row and fills the tally list with them.
    void refillTally();
    // Nothing known of either list: the next change reads them whole.
    void forgetShown();
    void forgetTally();
    // The tally list may differ from the table (a write failed): the next
    // change of the table reads it again.
    void tallyUnknown();
    // After an action that wrote at most the tally row in change, between
    // the versions before and after: when the tally list showed the table
    // as it was before (before equals the version the list was read at),
    // only that row's line changes and the list shows after; otherwise the
    // list is read again whole.
    void followTally(const DataVersion &before, const DataVersion &after,
                     const std::optional<StockDesk::TallyChange> &change);
    // The tally was cleared, the table empty at version after.
    void tallyCleared(const DataVersion &after);
    // After a message box, under which another program may have written:
    // reads the tally list again unless the database is still at the
    // list's version.
    void catchUpTally();

private:
    // A lost connection: the window says it is not live and makes the
    // connection again by itself, step by step without waiting (0.5 s
    // between failed attempts, doubling up to 8 s); once back, both lists
    // are read whole (what was told meanwhile is gone).
    void startHealing();
    void heal();
    // Some time after the last change followed: the database's version
    // against the tally list's, and both lists read whole when they differ,
    // so that a notice that came in with the answer to a read (and so woke
    // no watch) is not lost.
    void settle();

    // follow without its message: RecordsError when a read fails (the
    // tables are then followed at the next call).
    void followChanges();
    // Takes in a change to follow.
    void noteChange(const TableChange &change);
    // Other clerks' changes to Items, read only when an item number or name
    // may have changed (an item added, renamed or deleted): the list is
    // filled again only when a name it shows changed; a change of stock
    // leaves it as it is, its selection and scroll place included.
    void followItemList();
    // Other clerks' changes to Itemsout: the rows the change names are read
    // and just their lines change; a change of unknown rows reads every row,
    // and when the same rows hold other quantities only, just those few
    // lines change; otherwise the list is filled again.
    void followTallyList(const TableChange &change);
    bool changeTallyLines(const QVector<Row> &rows);
    bool changeTallyRows(const QVector<qint64> &keys, const QVector<Row> &rows);
    bool applyTallyChange(const std::optional<StockDesk::TallyChange> &change);

    struct TallyRead {
        QVector<Row> rows;
        DataVersion version;
    };
    // Every tally row and the version it is at, read as one.
    TallyRead readTally() const;
    void fillTally(const TallyRead &read);

    frmmain *m_window;
    QSocketNotifier *m_notifier = nullptr;
    bool m_cutOff = false;
    int m_retryMs = 0;
    QTimer *m_healTimer = nullptr;
    QTimer *m_settleTimer = nullptr;
    QVector<TableChange> m_changed; // changes not yet followed (the window disabled, say)
    // Set while the lists follow other clerks' changes: no second follow
    // starts inside one.
    bool m_following = false;
    // The names the item list was filled with, in stored order; nullopt
    // when not known.
    std::optional<QStringList> m_itemNames;
    // The version of the database the tally list shows; unknown when the
    // list may differ from the table (at opening, after a failure).
    DataVersion m_tallyVersion;
    // The tally rows the list shows (key, item_name, quantity), in stored
    // order; nullopt when not known.
    std::optional<QVector<Row>> m_tallyRows;
};

} // namespace inv
