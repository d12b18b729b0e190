/*
 * Builds and runs the two halves of the sales ranking. rankingQuery groups the sale lines of one
 * half's period by goods name, line kind, bar code and price, and rankingColumns gives the grid's
 * columns with "汇总" and the sums in its footer. loadRanking runs that statement once and hands the
 * rows straight to the model. rankingTotals reads the half's card and cash takings from the bill
 * headers of the same period without the goods filter, so with a name typed they can exceed the
 * grid's sums. morningOf and afternoonOf split a day at 16:00.
 */
#include "sales_ranking.h"

#include "core/database.h"
#include "core/db_error.h"
#include "core/sql_text.h"
#include "core/sqlite_cursor.h"
#include "core/text_format.h"
#include "report_queries.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

namespace hy::reports {

QueryTableModel::Query rankingQuery(const RankingHalf &half)
{
    QueryTableModel::Query q;
    // TOTAL rather than SUM gives 0.0 instead of NULL when every value is NULL. The pending-bill
    // test keeps bills whose CardID is NULL, because `CardID <> :pending` alone is not true for
    // NULL.
    q.sql = QStringLiteral(
        "SELECT ConsumeDetail.SM1 AS SM1, ConsumeDetail.Price AS Price, ConsumeDetail.conTM AS conTM,"
        " ConsumeDetail.ConItemName AS ConItemName, TOTAL(ConsumeDetail.Num) AS num1,"
        " TOTAL(ConsumeDetail.RealPay) AS RealPay1, TOTAL(ConsumeDetail.totalnumDet) AS totalnumdet1"
        " FROM ConsumeMaster JOIN ConsumeDetail ON ConsumeDetail.ConsumeSN = ConsumeMaster.ConsumeSN"
        " WHERE ConsumeDetail.iscancelM = 0 AND (ConsumeMaster.CardID IS NULL OR ConsumeMaster.CardID <> :pending)"
        " AND ConsumeMaster.ConsumeTime >= :from AND ConsumeMaster.ConsumeTime <= :to");
    q.binds.insert(QStringLiteral(":pending"), pendingBillCard());
    // Both ends are compared with >= and <=, so a line stamped exactly at `to` still counts.
    q.binds.insert(QStringLiteral(":from"), fmt::dbDateTime(half.from));
    q.binds.insert(QStringLiteral(":to"), fmt::dbDateTime(half.to));
    // Only a non-empty name narrows the lines; the pattern from likePrefix goes with the escape
    // clause that likeEscape appends right after LIKE.
    if (!half.goodsName.isEmpty()) {
        q.sql += QStringLiteral(" AND ConsumeDetail.ConItemName LIKE :name") + likeEscape();
        q.binds.insert(QStringLiteral(":name"), likePrefix(half.goodsName));
    }
    // Ordered as grouped, so the grouping's sort serves both.
    q.sql += QStringLiteral(" GROUP BY ConsumeDetail.ConItemName, ConsumeDetail.SM1, ConsumeDetail.Price,"
                            " ConsumeDetail.conTM ORDER BY ConsumeDetail.ConItemName, ConsumeDetail.SM1,"
                            " ConsumeDetail.Price, ConsumeDetail.conTM");
    return q;
}

std::vector<ColumnSpec> rankingColumns()
{
    // Builds one ColumnSpec from literal UTF-8 texts; columns without a sum keep FooterKind::None.
    const auto col = [](const char *field, const char *title, CellFormat format, int width,
                        FooterKind footer = FooterKind::None) {
        return ColumnSpec{.field = QString::fromUtf8(field),
                          .title = QString::fromUtf8(title),
                          .format = format,
                          .width = width,
                          .footer = footer};
    };
    std::vector<ColumnSpec> c{col("ConItemName", "产品", CellFormat::Text, 12),
                              col("conTM", "条码", CellFormat::Text, 8),
                              col("SM1", "类型", CellFormat::Text, 4),
                              col("Price", "单价", CellFormat::Money, 7),
                              col("num1", "数量", CellFormat::Money, 6, FooterKind::Sum),
                              col("RealPay1", "实收金额", CellFormat::Money, 10, FooterKind::Sum)};
    // The first column's footer is set afterwards, so it shows the label text instead of a sum.
    c[0].footer = FooterKind::Label;
    c[0].footerText = QStringLiteral("汇总");
    return c;
}

void loadRanking(QueryTableModel &model, const QSqlDatabase &db, const RankingHalf &half)
{
    const QueryTableModel::Query q = rankingQuery(half);
    QStringList fields;
    // readRows fills `fields` with the result's column names, and setRows takes them with the
    // rows, so the aliases num1 and RealPay1 must match the fields of rankingColumns.
    std::vector<QVariantList> rows = readRows(db, q.sql, q.binds, &fields);
    model.setRows(fields, std::move(rows));
}

RankingTotals rankingTotals(const QSqlDatabase &db, const RankingHalf &half)
{
    QSqlQuery q = exec(db,
                       QStringLiteral("SELECT TOTAL(realcard) AS realcard1, TOTAL(RealCash) AS RealCash1,"
                                      " TOTAL(cardzsje) AS cardzsje1, TOTAL(xyk) AS xyk1, TOTAL(djq) AS djq1"
                                      " FROM ConsumeMaster WHERE (CardID IS NULL OR CardID <> :pending)"
                                      " AND ConsumeTime >= :from AND ConsumeTime <= :to"),
                       QVariantMap{{QStringLiteral(":pending"), pendingBillCard()},
                                   {QStringLiteral(":from"), fmt::dbDateTime(half.from)},
                                   {QStringLiteral(":to"), fmt::dbDateTime(half.to)}});
    // An aggregate without GROUP BY yields one row even for an empty period, so getting no row is
    // treated as a database error.
    if (!q.next())
        throw DbError(QStringLiteral("数据库错误"));
    const auto v = [&q](const char *f) { return q.value(QString::fromLatin1(f)).toDouble(); };
    RankingTotals t;
    // Both halves count the gift money with the card money.
    t.card = money::round2(v("realcard1") + v("cardzsje1"));
    // Credit card and voucher money join the cash: 50 + 20 + 5 gives 75.00.
    t.cash = money::round2(v("RealCash1") + v("xyk1") + v("djq1"));
    return t;
}

RankingHalf morningOf(const QDate &day)
{
    // The morning ends at 15:59:59 and the afternoon starts at 16:00:00, so a sale stamped in
    // whole seconds falls in exactly one half.
    return {QString(), QDateTime(day, QTime(0, 0, 0)), QDateTime(day, QTime(15, 59, 59))};
}

RankingHalf afternoonOf(const QDate &day)
{
    return {QString(), QDateTime(day, QTime(16, 0, 0)), QDateTime(day, QTime(23, 59, 59))};
}

} // namespace hy::reports
