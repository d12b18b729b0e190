/*
 * Rewrites a statement with bound values into one text a PostgreSQL server runs without binding.
 * serverStatement walks the text once, character by character: quoted text and dollar-quoted
 * bodies are copied untouched, each ":name" or "?" is replaced by what serverLiteral makes of its
 * value, and a standalone LIKE becomes ILIKE. serverLiteral renders NULL itself, as decided by
 * bindsAsNull, and leaves every other value to the driver's formatValue. Positional values are
 * used up in the order their "?" marks appear.
 */
#include "server_statement.h"

#include "db_error.h"

#include <QDateTime>
#include <QSqlDriver>
#include <QSqlField>

namespace hy {

namespace {

bool isNameChar(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_');
}

// A value the file engine's driver binds as NULL: besides a null variant, a
// null text or byte string and an invalid date or time.
bool bindsAsNull(const QVariant &value)
{
    // An unset QVariant counts as NULL too, so a name bound to a default-constructed value still
    // yields NULL rather than an empty literal.
    if (!value.isValid() || value.isNull())
        return true;
    switch (value.metaType().id()) {
    case QMetaType::QString:
        return static_cast<const QString *>(value.constData())->isNull();
    case QMetaType::QByteArray:
        return static_cast<const QByteArray *>(value.constData())->isNull();
    case QMetaType::QDateTime:
        return !static_cast<const QDateTime *>(value.constData())->isValid();
    case QMetaType::QDate:
        return !static_cast<const QDate *>(value.constData())->isValid();
    case QMetaType::QTime:
        return !static_cast<const QTime *>(value.constData())->isValid();
    default:
        return false;
    }
}

} // namespace

QString serverLiteral(const QSqlDatabase &db, const QVariant &value)
{
    if (bindsAsNull(value))
        return QStringLiteral("NULL");
    // A nameless field of the value's own type lets the driver choose the form: text comes back
    // quoted and escaped, numbers come back bare.
    QSqlField field(QString(), value.metaType());
    field.setValue(value);
    QString text = db.driver()->formatValue(field);
    switch (value.metaType().id()) {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
        // "a-:b" with b negative must not read as a comment ("--").
        if (text.startsWith(QLatin1Char('-')))
            text = QLatin1Char('(') + text + QLatin1Char(')');
        break;
    default:
        break;
    }
    return text;
}

QString serverStatement(const QSqlDatabase &db, const QString &sql, const QHash<QString, QVariant> &named,
                        const QVariantList &positional)
{
    QString out;
    out.reserve(sql.size() + 64);
    // Index of the value the next "?" takes; the first "?" met takes positional[0], the second
    // positional[1], and so on.
    qsizetype nextPositional = 0;
    const qsizetype n = sql.size();
    for (qsizetype i = 0; i < n;) {
        const QChar c = sql.at(i);
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            // A quoted literal or name, with doubled quotes inside.
            qsizetype j = i + 1;
            while (j < n) {
                if (sql.at(j) == c) {
                    // A doubled quote, as in 'it''s', belongs to the text, so the scan skips both.
                    // An unclosed quote leaves j at n, and mid copies the rest of the statement.
                    if (j + 1 < n && sql.at(j + 1) == c) {
                        j += 2;
                        continue;
                    }
                    break;
                }
                ++j;
            }
            out += sql.mid(i, j + 1 - i);
            i = j + 1;
            continue;
        }
        if (c == QLatin1Char('$') && i + 1 < n && sql.at(i + 1) == QLatin1Char('$')) {
            // A dollar-quoted body is copied as it stands.
            const qsizetype end = sql.indexOf(QStringLiteral("$$"), i + 2);
            // With no closing "$$" the whole remainder is copied, so no placeholder after the
            // opening "$$" is ever replaced.
            const qsizetype stop = end < 0 ? n : end + 2;
            out += sql.mid(i, stop - i);
            i = stop;
            continue;
        }
        if (c == QLatin1Char(':')) {
            // A cast such as "x::text" is kept whole; otherwise ":text" would be looked up as a
            // bound name and fail.
            if (i + 1 < n && sql.at(i + 1) == QLatin1Char(':')) {
                out += QStringLiteral("::");
                i += 2;
                continue;
            }
            qsizetype j = i + 1;
            while (j < n && isNameChar(sql.at(j)))
                ++j;
            // The lookup key keeps its colon (":uid", not "uid"). A colon followed by no name
            // character is copied as is by the fall-through below.
            if (j > i + 1) {
                const QString name = sql.mid(i, j - i);
                const auto it = named.constFind(name);
                if (it == named.constEnd())
                    throw DbError(QStringLiteral("语句参数%1没有值").arg(name));
                out += serverLiteral(db, *it);
                i = j;
                continue;
            }
        }
        if (c == QLatin1Char('?')) {
            if (nextPositional >= positional.size())
                throw DbError(QStringLiteral("语句参数不足"));
            out += serverLiteral(db, positional.at(nextPositional++));
            ++i;
            continue;
        }
        // Only the whole word, in any case: "like" qualifies, but "UNLIKELY" fails the check on
        // the previous character and "LIKES" fails the check on the one after.
        if ((c == QLatin1Char('L') || c == QLatin1Char('l')) && (i == 0 || !isNameChar(sql.at(i - 1))) &&
            sql.mid(i, 4).compare(QLatin1String("LIKE"), Qt::CaseInsensitive) == 0 &&
            (i + 4 >= n || !isNameChar(sql.at(i + 4)))) {
            out += QStringLiteral("ILIKE");
            i += 4;
            continue;
        }
        out += c;
        ++i;
    }
    return out;
}

} // namespace hy
