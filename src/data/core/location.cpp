#include "data/core/location.h"

#include "data/core/connection.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QUrl>

#include <libpq-fe.h>

namespace inv {

namespace {

bool isSecretKey(const QString &key)
{
    return key == QLatin1String("password") || key == QLatin1String("sslpassword");
}

// The keywords libpq knows, to tell a key=value connection string.
bool isConninfoKeyword(const QString &word)
{
    static const QSet<QString> keywords = [] {
        QSet<QString> set;
        if (PQconninfoOption *options = PQconndefaults()) {
            for (PQconninfoOption *o = options; o->keyword; ++o)
                set << QString::fromLatin1(o->keyword);
            PQconninfoFree(options);
        }
        return set;
    }();
    return keywords.contains(word);
}

bool isUrl(const QString &location)
{
    return location.startsWith(QLatin1String("postgresql://")) || location.startsWith(QLatin1String("postgres://"));
}

// A URL with every password in it shown as ***: in the user part (up to
// the first '@' before any '/', as libpq reads it) and in the parameters
// (names decoded, as libpq decodes them).
QString urlShown(const QString &location)
{
    const qsizetype schemeEnd = location.indexOf(QLatin1String("://")) + 3;
    QString shown = location.left(schemeEnd);
    QString rest = location.mid(schemeEnd);
    qsizetype stop = 0;
    while (stop < rest.size() && rest[stop] != QLatin1Char('@') && rest[stop] != QLatin1Char('/'))
        ++stop;
    if (stop < rest.size() && rest[stop] == QLatin1Char('@')) {
        const QString user = rest.left(stop);
        const qsizetype colon = user.indexOf(QLatin1Char(':'));
        shown += colon < 0 ? user : user.left(colon) + QStringLiteral(":***");
        shown += QLatin1Char('@');
        rest = rest.mid(stop + 1);
    }
    const qsizetype query = rest.indexOf(QLatin1Char('?'));
    if (query < 0)
        return shown + rest;
    shown += rest.left(query + 1);
    QStringList params = rest.mid(query + 1).split(QLatin1Char('&'));
    for (QString &param : params) {
        const qsizetype equals = param.indexOf(QLatin1Char('='));
        const QString key = QUrl::fromPercentEncoding(param.left(equals < 0 ? param.size() : equals).toUtf8());
        if (isSecretKey(key.trimmed()))
            param = param.left(equals + 1) + QStringLiteral("***");
    }
    return shown + params.join(QLatin1Char('&'));
}

// A key=value connection string with every password value shown as ***,
// read as libpq reads it; whatever cannot be read so is not shown.
QString keyValueShown(const QString &location)
{
    QString shown;
    qsizetype i = 0;
    const qsizetype n = location.size();
    const auto space = [&](qsizetype at) { return at < n && location[at].isSpace(); };
    while (i < n) {
        const qsizetype keyStart = i;
        while (space(i))
            ++i;
        if (i >= n) {
            shown += location.mid(keyStart);
            break;
        }
        qsizetype keyEnd = i;
        while (keyEnd < n && location[keyEnd] != QLatin1Char('=') && !location[keyEnd].isSpace())
            ++keyEnd;
        const QString key = location.mid(i, keyEnd - i);
        qsizetype at = keyEnd;
        while (space(at))
            ++at;
        if (at >= n || location[at] != QLatin1Char('=')) {
            shown += location.mid(keyStart, i - keyStart) + QStringLiteral("***");
            break;
        }
        ++at;
        while (space(at))
            ++at;
        const qsizetype valueStart = at;
        bool closed = true;
        if (at < n && location[at] == QLatin1Char('\'')) {
            closed = false;
            ++at;
            while (at < n) {
                if (location[at] == QLatin1Char('\\') && at + 1 < n) {
                    at += 2;
                    continue;
                }
                if (location[at] == QLatin1Char('\'')) {
                    ++at;
                    closed = true;
                    break;
                }
                ++at;
            }
        } else {
            while (at < n && !location[at].isSpace())
                at += location[at] == QLatin1Char('\\') && at + 1 < n ? 2 : 1;
        }
        shown += location.mid(keyStart, valueStart - keyStart);
        if (isSecretKey(key) || !closed) {
            shown += QStringLiteral("***");
            if (!closed)
                break;
        } else {
            const QString value = location.mid(valueStart, at - valueStart);
            // A value may be an address of its own (dbname).
            shown += value.contains(QLatin1String("://")) ? urlShown(value) : value;
        }
        i = at;
    }
    return shown;
}

// The secrets a location carries, as libpq reads them (none when it cannot).
QStringList secretsOf(const QString &location)
{
    QStringList secrets;
    char *error = nullptr;
    PQconninfoOption *options = PQconninfoParse(location.toUtf8().constData(), &error);
    if (!options) {
        PQfreemem(error);
        return secrets;
    }
    for (PQconninfoOption *o = options; o->keyword; ++o)
        if (isSecretKey(QString::fromLatin1(o->keyword)) && o->val && *o->val)
            secrets << QString::fromUtf8(o->val);
    PQconninfoFree(options);
    return secrets;
}

} // namespace

bool isServerLocation(const QString &location)
{
    if (isUrl(location))
        return true;
    // A key=value connection string: it begins with one of libpq's
    // keywords and '='. A file of that name that is there is a file.
    static const QRegularExpression keyValue(QStringLiteral("^\\s*([a-z_]+)\\s*="));
    const QRegularExpressionMatch m = keyValue.match(location);
    if (!m.hasMatch() || !isConninfoKeyword(m.captured(1)))
        return false;
    return !QFileInfo::exists(location);
}

QString locationWithoutPassword(const QString &location)
{
    if (!isServerLocation(location))
        return location;
    for (const QString &secret : secretsOf(location))
        Secrets::note(secret);
    return isUrl(location) ? urlShown(location) : keyValueShown(location);
}

bool locationHasPassword(const QString &location)
{
    if (!isServerLocation(location))
        return false;
    char *error = nullptr;
    PQconninfoOption *options = PQconninfoParse(location.toUtf8().constData(), &error);
    if (!options) {
        PQfreemem(error);
        // An address libpq cannot read: whatever it holds, it is not kept.
        return true;
    }
    PQconninfoFree(options);
    return !secretsOf(location).isEmpty();
}


} // namespace inv
