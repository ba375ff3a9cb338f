#include "credentials.h"

#include "data/core/recordset.h"
#include "data/stock/passwords.h"
#include "data/stock/session.h"

namespace inv::startup {

namespace {
const QString kUserField = QStringLiteral("User");
const QString kPassField = QStringLiteral("pass");
} // namespace

namespace {

// The database whose accounts are its engine's own log-ins (a server's
// roles): the one the account row is on, or the one the run is about to
// work on (at the first log-in of a run the account row is the computer's
// own file's, while the work goes to the server it names).
Connection *engineAccounts(const Session &session, Recordset *misc)
{
    for (Connection *db : {misc ? misc->connection().get() : nullptr, session.checked().get()})
        if (db && db->accountsAreLogIns())
            return db;
    return nullptr;
}

} // namespace

bool checkAccount(Session &session, Recordset *misc, const QString &user, const QString &password)
{
    if (Connection *db = engineAccounts(session, misc))
        return db->logIn(user, password);
    if (!misc)
        return false;
    auto &rs = *misc;
    const QVariant storedUser = rs.Fields(kUserField);
    if (storedUser.isNull() || fieldText(storedUser) != user)
        return false;
    const QVariant storedPass = rs.Fields(kPassField);
    if (storedPass.isNull())
        return false;
    const QString stored = fieldText(storedPass);
    const bool plainText = !isPasswordHash(stored);
    if (plainText ? stored != password : !checkPassword(stored, password))
        return false;
    if (plainText) {
        const QString hash = hashPassword(password);
        if (!hash.isEmpty()) {
            rs.setField(kPassField, hash);
            rs.Update();
        }
    }
    return true;
}

void writeAccount(Session &session, Recordset &rs, const QString &user, const QString &password)
{
    if (Connection *db = engineAccounts(session, &rs)) {
        // The name is the engine's log-in (a server role), which only the
        // server's admin renames; the password is the log-in's own.
        if (user != session.account())
            throw RecordsError(rs.connection()->path(),
                               QStringLiteral("on this server the user name is your server role (%1), which only the "
                                              "server's admin can rename; the password alone can be changed here")
                                   .arg(session.account()));
        rs.CancelUpdate();
        db->changeOwnPassword(password);
        return;
    }
    const QString hash = hashPassword(password);
    if (hash.isEmpty()) {
        rs.CancelUpdate();
        throw RecordsError(rs.connection()->path(), QStringLiteral("the password cannot be stored safely"));
    }
    rs.setField(kUserField, user);
    rs.setField(kPassField, hash);
    rs.Update();
}

} // namespace inv::startup
