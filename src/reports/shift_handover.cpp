/*
 * Gathers a shift's handover figures and prints them as a receipt. shiftFigures reads the card
 * operations of the period in one grouped pass over CardBill and the sales from ConsumeMaster,
 * both narrowed to one operator when one is given. ShiftFigures derives its two totals from the
 * stored fields. shiftHandoverReceipt composes the printer's byte stream section by section, and
 * printShiftHandover sends that stream only when the card-issue receipt template loads and allows
 * automatic printing.
 */
#include "shift_handover.h"

#include "core/database.h"
#include "core/db_error.h"
#include "core/sql_text.h"
#include "core/text_format.h"
#include "notify/command_composer.h"
#include "notify/pos_settings.h"
#include "notify/receipt_printer.h"
#include "notify/receipt_template.h"
#include "notify/receipt_texts.h"
#include "report_queries.h"

#include <QHash>
#include <QSqlError>
#include <QSqlQuery>

namespace hy::reports {

namespace {

// The sums of the card operations of the shift, one row per kind of
// operation that occurred, read in one pass over the period. Amounts are
// hundredths, turned back into yuan as decimals. Carry-overs count only those
// of the carry-over window.
struct CardBillSums {
    // Sums of one OpType: TOTAL(zsje), TOTAL(fkyj) and TOTAL(kycs) as stored, the amount already
    // in yuan, and the summed totalnum used as the count; shiftFigures reads kycs only for
    // carry-overs, as points used.
    double zsje = 0, fkyj = 0, kycs = 0, amount = 0, num = 0;
};

QHash<QString, CardBillSums> cardBillSums(const QSqlDatabase &db, const ShiftPeriod &p)
{
    // Amount alone is divided by 100.0. The carry test keeps every other kind and only those
    // carry-over rows whose ConsumeSN is NULL or 0, so a carry-over that names sale 57 is left
    // out.
    QString sql = QStringLiteral("SELECT OpType, TOTAL(zsje), TOTAL(fkyj), TOTAL(kycs), TOTAL(Amount) / 100.0,"
                                 " TOTAL(totalnum) FROM CardBill"
                                 " WHERE OpTime >= :from AND OpTime <= :to"
                                 " AND OpType IN (:issue, :recharge, :item, :return, :carry)"
                                 " AND (OpType <> :carry OR ") +
                  windowCarryOverOnly(QString()) + QStringLiteral(")");
    // These texts are bound as values and are also the hash keys shiftFigures looks up, so the two
    // lists must spell them the same way.
    QVariantMap binds{{QStringLiteral(":issue"), QStringLiteral("发卡管理")},
                      {QStringLiteral(":recharge"), QStringLiteral("充值管理")},
                      {QStringLiteral(":item"), QStringLiteral("购买项目")},
                      {QStringLiteral(":return"), QStringLiteral("退卡管理")},
                      {QStringLiteral(":carry"), QStringLiteral("积分结转")},
                      {QStringLiteral(":from"), fmt::dbDateTime(p.from)},
                      {QStringLiteral(":to"), fmt::dbDateTime(p.to)}};
    // One operator's shift is that operator's alone (never "10" for "1").
    if (!p.operatorId.isEmpty()) {
        // Plain equality: operator "1" never picks up rows of "10", unlike the prefix filters of
        // the query windows.
        sql += QStringLiteral(" AND OpUser = :op");
        binds.insert(QStringLiteral(":op"), p.operatorId);
    }
    // Grouping yields a row only for kinds that occurred in the period; absent kinds are simply
    // missing from the hash.
    sql += QStringLiteral(" GROUP BY OpType");
    QSqlQuery q = exec(db, sql, binds);
    QHash<QString, CardBillSums> sums;
    while (q.next()) {
        // operator[] inserts a zeroed entry for the kind, which is then overwritten field by
        // field.
        CardBillSums &s = sums[q.value(0).toString()];
        s.zsje = money::round2(q.value(1).toDouble());
        s.fkyj = money::round2(q.value(2).toDouble());
        s.kycs = money::round2(q.value(3).toDouble());
        s.amount = money::round2(q.value(4).toDouble());
        s.num = money::round2(q.value(5).toDouble());
    }
    // next() returns false both at the end and on failure, so the last error tells the two apart.
    if (q.lastError().isValid())
        throw DbError(sqlErrorText(q.lastError()));
    return sums;
}

// Reads a named column of the current row and rounds it to two decimals.
double value(const QSqlQuery &q, const char *field)
{
    return money::round2(q.value(QString::fromLatin1(field)).toDouble());
}

// Counts go through the same two-decimal formatting as money.
QString figure(const char *label, double v)
{
    return QString::fromUtf8(label) + fmt::fixed2(v);
}

QString shownTime(const QDateTime &t)
{
    return fmt::dbDateTime(t);
}

} // namespace

double ShiftFigures::salesTotal() const
{
    // For example, 130.50 card sales plus 75.00 cash sales gives 205.50.
    return money::round2(cardSales + cashSales);
}

double ShiftFigures::cashTotal() const
{
    // Gifts, card sales, bought items and carry-overs stay out. For example, 100 + 20 deposit +
    // 300 recharge + 50 cash, less 80 balance and 20 deposit returned, gives 370.00.
    return money::round2(issueAmount + issueDeposit + rechargeAmount + cashSales - returnBalance - returnDeposit);
}

ShiftFigures shiftFigures(const QSqlDatabase &db, const ShiftPeriod &period)
{
    ShiftFigures f;
    f.period = period;
    const QHash<QString, CardBillSums> sums = cardBillSums(db, period);
    // QHash::value returns a zeroed CardBillSums for a kind that did not occur, so its figures
    // stay 0.
    const CardBillSums issue = sums.value(QStringLiteral("发卡管理"));
    f.issueAmount = issue.amount;
    f.issueGift = issue.zsje;
    f.issueDeposit = issue.fkyj;
    f.issueCount = issue.num;
    const CardBillSums recharge = sums.value(QStringLiteral("充值管理"));
    f.rechargeAmount = recharge.amount;
    f.rechargeGift = recharge.zsje;
    f.rechargeCount = recharge.num;
    const CardBillSums item = sums.value(QStringLiteral("购买项目"));
    f.itemAmount = item.amount;
    f.itemCount = item.num;
    const CardBillSums ret = sums.value(QStringLiteral("退卡管理"));
    // A return's balance handed back is its Amount, in yuan.
    f.returnBalance = ret.amount;
    f.returnDeposit = ret.fkyj;
    f.returnCount = ret.num;
    const CardBillSums carry = sums.value(QStringLiteral("积分结转"));
    f.carryPoints = carry.kycs;
    f.carryAmount = carry.amount;
    f.carryCount = carry.num;
    {
        // Only bills not cancelled and not pending count; bills with a NULL CardID are kept, as in
        // the CardBill pass.
        QString sql = QStringLiteral("SELECT TOTAL(realcard) AS card, TOTAL(RealCash) AS cash,"
                                     " TOTAL(totalnumMast) AS num FROM ConsumeMaster WHERE IsCanceled = 0"
                                     " AND (CardID IS NULL OR CardID <> :pending)"
                                     " AND ConsumeTime >= :from AND ConsumeTime <= :to");
        QVariantMap binds{{QStringLiteral(":pending"), pendingBillCard()},
                          {QStringLiteral(":from"), fmt::dbDateTime(period.from)},
                          {QStringLiteral(":to"), fmt::dbDateTime(period.to)}};
        // Exact match on UserID, the same rule as OpUser above.
        if (!period.operatorId.isEmpty()) {
            sql += QStringLiteral(" AND UserID = :op");
            binds.insert(QStringLiteral(":op"), period.operatorId);
        }
        QSqlQuery q = exec(db, sql, binds);
        // The aggregate returns one row even for an empty period, so no row means the query
        // failed.
        if (!q.next())
            throw DbError(QStringLiteral("数据库错误"));
        f.cardSales = value(q, "card");
        f.cashSales = value(q, "cash");
        f.salesCount = value(q, "num");
    }
    return f;
}

QByteArray shiftHandoverReceipt(const AppContext &ctx, Prompter &prompter, const ShiftFigures &f)
{
    // The printer settings are loaded on every call, so a change takes effect on the next receipt.
    CommandComposer c(ctx, PosSettings::load(ctx), prompter);
    c.begin();
    c.sendTextLine(QStringLiteral("交班信息表"));
    c.sendRule();
    // The operator line is printed only for a non-blank operator, so a receipt covering all
    // operators has none.
    if (!f.period.operatorId.trimmed().isEmpty()) {
        c.sendTextLine(QStringLiteral("操作工号：") + f.period.operatorId);
        c.sendRule();
    }
    c.sendTextLine(QStringLiteral("开始时间：") + shownTime(f.period.from));
    c.sendTextLine(QStringLiteral("结束时间：") + shownTime(f.period.to));
    c.sendRule();
    // Each section prints its title, its lines and then a closing rule.
    const auto section = [&c](const char *title, std::initializer_list<QString> lines) {
        c.sendTextLine(QString::fromUtf8(title));
        for (const QString &line : lines)
            c.sendTextLine(line);
        c.sendRule();
    };
    section("发卡统计", {figure("发卡金额:", f.issueAmount), figure("赠送金额:", f.issueGift),
                         figure("发卡押金:", f.issueDeposit), figure("发卡张数:", f.issueCount)});
    section("充值统计", {figure("充值金额:", f.rechargeAmount), figure("赠送金额:", f.rechargeGift),
                         figure("充值次数:", f.rechargeCount)});
    section("消费统计",
            {figure("卡消费:", f.cardSales), figure("现金消费:", f.cashSales), figure("消费次数:", f.salesCount)});
    section("购次项目", {figure("购次项目:", f.itemAmount), figure("购次次数:", f.itemCount)});
    section("结转统计", {figure("使用积分:", f.carryPoints), figure("结转金额:", f.carryAmount),
                         figure("结转次数:", f.carryCount)});
    section("退卡统计", {figure("退卡余额:", f.returnBalance), figure("退卡押金:", f.returnDeposit),
                         figure("退卡张数:", f.returnCount)});
    // The totals come from ShiftFigures' own methods, not from a query.
    section("总额统计", {figure("现金总额:", f.cashTotal()), figure("消费总额:", f.salesTotal())});
    c.end();
    // A refused command string abandons the composer; the empty result tells printShiftHandover to
    // send nothing.
    return c.abandoned() ? QByteArray() : c.bytes();
}

bool printShiftHandover(const AppContext &ctx, Prompter &prompter, const ShiftFigures &figures)
{
    std::optional<ReceiptTemplate> t;
    try {
        // A DbError while loading the template is shown and turns into false, so the call does not
        // throw from here.
        t = ReceiptTemplate::load(ctx.db(), receipt::issuePid());
    } catch (const DbError &e) {
        prompter.error(e.text());
        return false;
    }
    // A missing template row, or one that does not allow automatic printing, ends silently with
    // false.
    if (!t || !t->autoPrint())
        return false;
    const QByteArray bytes = shiftHandoverReceipt(ctx, prompter, figures);
    // An empty stream means the composer was abandoned, so no job goes out.
    if (bytes.isEmpty())
        return false;
    return sendRawPrintJob(ctx, prompter, t->printer, bytes);
}

} // namespace hy::reports
