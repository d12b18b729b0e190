/*
 * Holds the SQL of the bulk SMS window: the candidate and recipient list queries and columns, card
 * moves between smsset1 and smsset, and the reads that feed a send. conditions turns a Filter into
 * a WHERE clause with named binds. The filtered candidate list and the bulk move both use it, so
 * they select the same rows. Each move is an INSERT…SELECT into one table and a DELETE from the
 * other, committed together only after both run.
 */
#include "bulk_sms.h"

#include "core/database.h"
#include "core/settings.h"
#include "core/sql_text.h"
#include "core/text_format.h"

namespace hy {

namespace bulksms {

namespace {

// The filter's conditions on smsset1, with their bound values.
QString conditions(const Filter &f, QVariantMap &binds)
{
    // 1=1 lets every condition start with AND and keeps the clause valid when none is added, so an
    // all-empty filter matches every candidate.
    QString where = QStringLiteral(" WHERE 1=1");
    const auto like = [&](const QString &column, const QString &name, const QString &text) {
        if (text.isEmpty())
            return;
        where += QStringLiteral(" AND ") + column + QStringLiteral(" LIKE ") + name + likeEscape();
        // The text goes in as a bound value, not into the SQL; only the column and placeholder
        // names, all literals here, are spliced.
        binds.insert(name, likePrefix(text));
    };
    like(QStringLiteral("CardID"), QStringLiteral(":card"), f.cardId);
    like(QStringLiteral("cardxm"), QStringLiteral(":name"), f.name);
    like(QStringLiteral("mob"), QStringLiteral(":mob"), f.mobile);
    // The choice 所有类型 adds no type condition, the same as an empty type.
    if (!f.type.isEmpty() && f.type != allTypes()) {
        where += QStringLiteral(" AND cardlx=:type");
        binds.insert(QStringLiteral(":type"), f.type);
    }
    return where;
}

QString candidateColumnsSql()
{
    // smsset1 stores Balance in hundredths; dividing by 100.0 shows it in yuan as ye, e.g. 12345
    // shows as 123.45.
    return QStringLiteral("SELECT CardID,cardnum,cardlx,viptz,CardState,checkses,Balance/100.0 AS ye,KJE,CurrentScore,"
                          "cardxm,cardxb,mob FROM smsset1");
}

// smsset1 -> smsset, for the rows chosen by `where`.
QString toRecipientsSql(const QString &where)
{
    // cardlx is stored into FDH and viptz into fzr, and Balance is divided into yuan on the way.
    return QStringLiteral("INSERT INTO smsset(cardid,cardxm,mob,Balance,CardState,FDH,fzr,KJE,CurrentScore,cardxb)"
                          " SELECT CardID,cardxm,mob,Balance/100.0,CardState,cardlx,viptz,KJE,CurrentScore,cardxb"
                          " FROM smsset1") +
           where + QStringLiteral(" ORDER BY CardID DESC");
}

// smsset -> smsset1, for the rows chosen by `where`.
QString toCandidatesSql(const QString &where)
{
    // The reverse mapping: FDH back to cardlx, fzr to viptz, Balance times 100 rounded (123.45
    // becomes 12345), and a NULL KJE or CurrentScore becomes 0.
    return QStringLiteral("INSERT INTO smsset1(CardID,cardxm,mob,Balance,CardState,cardlx,viptz,KJE,CurrentScore,"
                          "cardxb) SELECT cardid,cardxm,mob,ROUND(Balance*100),CardState,FDH,fzr,COALESCE(KJE,0),"
                          "COALESCE(CurrentScore,0),cardxb FROM smsset") +
           where + QStringLiteral(" ORDER BY cardid DESC");
}

} // namespace

void clearRecipients(const QSqlDatabase &db)
{
    exec(db, QStringLiteral("DELETE FROM smsset"));
}

QStringList cardTypeChoices(const QSqlDatabase &db)
{
    QStringList out{allTypes()};
    QSqlQuery q = exec(db, QStringLiteral("SELECT TypeName FROM RebateInfo ORDER BY CardType"));
    while (q.next())
        out << q.value(0).toString();
    return out;
}

QueryTableModel::Query candidateQuery(const Filter &filter, bool searched)
{
    if (!searched)
        return {candidateColumnsSql() + QStringLiteral(" ORDER BY id DESC"), {}};
    QVariantMap binds;
    const QString where = conditions(filter, binds);
    return {candidateColumnsSql() + where + QStringLiteral(" ORDER BY CardID DESC"), binds};
}

std::vector<ColumnSpec> candidateColumns()
{
    // Points arrive as a double, are rounded to an integer and pass through
    // money::pointsFromStored before display.
    const auto points = [](const QVariant &v) { return QVariant(money::pointsFromStored(qRound64(v.toDouble()))); };
    return {
        {QStringLiteral("cardxm"),
         QStringLiteral("姓名"),
         CellFormat::Text,
         6,
         {},
         FooterKind::Label,
         QStringLiteral("汇总")},
        {QStringLiteral("CardID"), QStringLiteral("会员卡号"), CellFormat::Text, 9},
        {QStringLiteral("mob"), QStringLiteral("手机"), CellFormat::Text, 11},
        {QStringLiteral("cardlx"), QStringLiteral("卡类型"), CellFormat::Text, 5},
        {QStringLiteral("cardxb"), QStringLiteral("性别"), CellFormat::Text, 3},
        {QStringLiteral("CardState"), QStringLiteral("卡状态"), CellFormat::Text, 5},
        {QStringLiteral("ye"), QStringLiteral("余额"), CellFormat::Money, 7},
        {QStringLiteral("CurrentScore"), QStringLiteral("积分"), CellFormat::Integer, 5, points},
    };
}

QueryTableModel::Query recipientQuery()
{
    return {QStringLiteral("SELECT cardid,cardxm,mob,Balance,CardState,FDH,fzr FROM smsset ORDER BY cardid DESC"), {}};
}

std::vector<ColumnSpec> recipientColumns()
{
    return {
        {QStringLiteral("cardid"),
         QStringLiteral("卡号"),
         CellFormat::Text,
         9,
         {},
         FooterKind::Label,
         QStringLiteral("汇总")},
        {QStringLiteral("cardxm"), QStringLiteral("姓名"), CellFormat::Text, 6},
        {QStringLiteral("mob"), QStringLiteral("手机号"), CellFormat::Text, 13},
    };
}

void addRecipient(const QSqlDatabase &db, const QString &cardId)
{
    Transaction tx(db);
    const QVariantMap binds{{QStringLiteral(":id"), cardId}};
    // Copy first, then delete; if either exec throws, commit is not reached.
    exec(db, toRecipientsSql(QStringLiteral(" WHERE CardID=:id")), binds);
    exec(db, QStringLiteral("DELETE FROM smsset1 WHERE CardID=:id"), binds);
    tx.commit();
}

int addMatchingRecipients(const QSqlDatabase &db, const Filter &filter)
{
    QVariantMap binds;
    const QString where = conditions(filter, binds);
    Transaction tx(db);
    exec(db, toRecipientsSql(where), binds);
    // The count is the rows deleted from smsset1 under the same WHERE and binds, which is the
    // number of cards moved.
    const int moved = exec(db, QStringLiteral("DELETE FROM smsset1") + where, binds).numRowsAffected();
    tx.commit();
    return moved;
}

void removeRecipient(const QSqlDatabase &db, const QString &cardId)
{
    Transaction tx(db);
    const QVariantMap binds{{QStringLiteral(":id"), cardId}};
    exec(db, toCandidatesSql(QStringLiteral(" WHERE cardid=:id")), binds);
    exec(db, QStringLiteral("DELETE FROM smsset WHERE cardid=:id"), binds);
    tx.commit();
}

int removeAllRecipients(const QSqlDatabase &db)
{
    Transaction tx(db);
    // An empty WHERE moves every recipient back.
    exec(db, toCandidatesSql(QString()));
    const int moved = exec(db, QStringLiteral("DELETE FROM smsset")).numRowsAffected();
    tx.commit();
    return moved;
}

QString recipientMobiles(const QSqlDatabase &db)
{
    QStringList mobiles;
    QSqlQuery q = exec(db, QStringLiteral("SELECT mob FROM smsset ORDER BY cardid DESC"));
    while (q.next()) {
        // Numbers are trimmed and blank ones skipped, so rows "1", " " and " 2 " give "1,2" with
        // no empty entry.
        const QString m = q.value(0).toString().trimmed();
        if (!m.isEmpty())
            mobiles << m;
    }
    return mobiles.join(QLatin1Char(','));
}

SmsAccount storedAccount(const QSqlDatabase &db)
{
    SmsAccount a;
    // Looks up the account of the settings' SMS user key; only the first row is read, and with no
    // row both fields stay empty.
    QSqlQuery q = exec(db, QStringLiteral("SELECT smsid, smsname FROM smsuser WHERE uid=:uid"),
                       {{QStringLiteral(":uid"), settings::smsUserKey()}});
    if (q.next()) {
        a.account = q.value(0).toString();
        a.password = q.value(1).toString();
    }
    return a;
}

} // namespace bulksms

WebSmsReply sendBulkSms(const AppContext &ctx, const QString &text)
{
    const QSqlDatabase db = ctx.db();
    // Account and mobiles are read at send time, so changes made since the window opened are used.
    return sendWebSms(ctx, bulksms::storedAccount(db), bulksms::recipientMobiles(db), text);
}

} // namespace hy
