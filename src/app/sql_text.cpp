#include "sql_text.h"

#include <QSqlError>

namespace hy {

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

SqlCondition prefixCondition(const QString &column, const QString &bind, const QString &text)
{
    SqlCondition c;
    c.sql = column + QStringLiteral(" LIKE ") + bind + likeEscape();
    c.binds.insert(bind, likePrefix(text));
    if (text.isEmpty())
        return c;
    for (const QChar ch : text)
        if ((ch >= u'a' && ch <= u'z') || (ch >= u'A' && ch <= u'Z'))
            return c;
    // Every text beginning with `text` sorts at or after it and before the
    // text whose last character is one higher (binary order of UTF-8 is the
    // order of code points).
    const QChar last = text.back();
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

} // namespace hy
