/*
 * Builds SQL pieces from typed input: escaped LIKE prefix patterns, a prefix condition that adds
 * range bounds an index can use, an error text for the operator, and a statement split from its
 * final ORDER BY. likePrefix feeds prefixCondition, whose `sql` and `binds` belong together, the
 * extra bind names being made from the one given. splitOrderBy scans the statement once into
 * top-level words, then searches them from the end.
 */
#include "sql_text.h"

#include <QSqlError>

namespace hy {

// Backslashes are doubled first, since escaping them after "%" and "_" would also double the
// backslashes those steps add. Example: "5%_a" becomes "5\%\_a%".
QString likePrefix(const QString &text)
{
    QString escaped = text;
    escaped.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    escaped.replace(QLatin1Char('%'), QStringLiteral("\\%"));
    escaped.replace(QLatin1Char('_'), QStringLiteral("\\_"));
    return escaped + QLatin1Char('%');
}

QString sqlErrorText(const QSqlError &e)
{
    const QString t = e.text().trimmed();
    return t.isEmpty() ? QStringLiteral("数据库错误") : t;
}

// Example with bind ":p" and text "138": sql becomes "col >= :plo AND col < :phi AND col LIKE :p
// ESCAPE '\'", binding :plo "138", :phi "139" and :p "138%". The LIKE stays in the bounded form
// too.
SqlCondition prefixCondition(const QString &column, const QString &bind, const QString &text)
{
    SqlCondition c;
    c.sql = column + QStringLiteral(" LIKE ") + bind + likeEscape();
    c.binds.insert(bind, likePrefix(text));
    // Empty text gives the pattern "%" alone, which matches every non-null value; there is no last
    // character to raise, so no bounds are added.
    if (text.isEmpty())
        return c;
    // Any ASCII letter keeps the plain LIKE, because the byte-ordered bounds would not follow its
    // case folding.
    for (const QChar ch : text)
        if ((ch >= u'a' && ch <= u'z') || (ch >= u'A' && ch <= u'Z'))
            return c;
    // Every text beginning with `text` sorts at or after it and before the
    // text whose last character is one higher (binary order of UTF-8 is the
    // order of code points).
    const QChar last = text.back();
    // A surrogate keeps the plain LIKE, and so does a last character of U+D7FF or above: raising
    // U+D7FF would give a surrogate, and higher characters are not raised at all.
    if (last.isSurrogate() || last.unicode() >= 0xD7FF)
        return c;
    QString upper = text;
    upper.back() = QChar(char16_t(last.unicode() + 1));
    c.sql = column + QStringLiteral(" >= ") + bind + QStringLiteral("lo AND ") + column + QStringLiteral(" < ") + bind +
            QStringLiteral("hi AND ") + c.sql;
    c.binds.insert(bind + QStringLiteral("lo"), text);
    c.binds.insert(bind + QStringLiteral("hi"), upper);
    return c;
}

StatementOrder splitOrderBy(const QString &sql)
{
    // The words outside brackets, quotes and comments, with where they start
    // and end.
    struct Word {
        qsizetype start, end;
        QString upper;
    };
    QList<Word> words;
    // Depth counts open brackets, and only words at depth zero are kept. An ORDER BY inside a
    // subquery or a function call is therefore ignored.
    int depth = 0;
    const qsizetype n = sql.size();
    auto isWordChar = [](QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$'); };
    for (qsizetype i = 0; i < n;) {
        const QChar c = sql[i];
        if (c == QLatin1Char('\'') || c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('[')) {
            const QChar close = c == QLatin1Char('[') ? QLatin1Char(']') : c;
            ++i;
            while (i < n) {
                if (sql[i] == close) {
                    // A doubled quote stands for itself.
                    if (close != QLatin1Char(']') && i + 1 < n && sql[i + 1] == close) {
                        i += 2;
                        continue;
                    }
                    break;
                }
                ++i;
            }
            ++i;
        } else if (c == QLatin1Char('-') && i + 1 < n && sql[i + 1] == QLatin1Char('-')) {
            while (i < n && sql[i] != QLatin1Char('\n'))
                ++i;
        } else if (c == QLatin1Char('/') && i + 1 < n && sql[i + 1] == QLatin1Char('*')) {
            const qsizetype end = sql.indexOf(QLatin1String("*/"), i + 2);
            i = end < 0 ? n : end + 2;
        } else if (c == QLatin1Char('(')) {
            ++depth;
            ++i;
        } else if (c == QLatin1Char(')')) {
            --depth;
            ++i;
        } else if (isWordChar(c)) {
            const qsizetype start = i;
            while (i < n && isWordChar(sql[i]))
                ++i;
            if (depth == 0)
                words.append({start, i, sql.mid(start, i - start).toUpper()});
        } else {
            ++i;
        }
    }
    // Searches backward from the second-to-last word, since BY needs a word after ORDER, so the
    // last top-level ORDER BY is the one found. A LIMIT or OFFSET met first leaves the statement
    // whole.
    for (qsizetype w = words.size() - 2; w >= 0; --w) {
        if (words[w].upper == QLatin1String("LIMIT") || words[w].upper == QLatin1String("OFFSET"))
            break;
        if (words[w].upper != QLatin1String("ORDER") || words[w + 1].upper != QLatin1String("BY"))
            continue;
        for (qsizetype after = w + 2; after < words.size(); ++after) {
            if (words[after].upper == QLatin1String("LIMIT") || words[after].upper == QLatin1String("OFFSET"))
                return {sql, {}};
        }
        // Example: "SELECT a FROM t ORDER BY a DESC" gives base "SELECT a FROM t" and orderBy "a
        // DESC". An ORDER BY with nothing after it is not split.
        const QString order = sql.mid(words[w + 1].end).trimmed();
        if (order.isEmpty())
            break;
        return {sql.left(words[w].start).trimmed(), order};
    }
    return {sql, {}};
}

} // namespace hy
