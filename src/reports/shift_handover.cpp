#include "shift_handover.h"

#include "core/database.h"
#include "core/db_error.h"
#include "core/text_format.h"
#include "notify/command_composer.h"
#include "notify/pos_settings.h"
#include "notify/receipt_printer.h"
#include "notify/receipt_template.h"
#include "notify/receipt_texts.h"
#include "report_queries.h"

#include <QSqlQuery>

namespace hy::reports {

namespace {

// Sums of one kind of card operation of the shift. Amounts are hundredths,
// turned back into yuan as decimals.
QSqlQuery cardBillSums(const QSqlDatabase &db, const ShiftPeriod &p, const QString &opType,
                       const QString &condition = {})
{
    QString sql = QStringLiteral("SELECT TOTAL(zsje) AS zsje, TOTAL(fkyj) AS fkyj, TOTAL(kycs) AS kycs,"
                                 " TOTAL(Amount) / 100.0 AS amount, TOTAL(totalnum) AS num FROM CardBill"
                                 " WHERE OpType = :type AND OpTime >= :from AND OpTime <= :to");
    if (!condition.isEmpty())
        sql += QStringLiteral(" AND ") + condition;
    QVariantMap binds{{QStringLiteral(":type"), opType},
                      {QStringLiteral(":from"), fmt::dbDateTime(p.from)},
                      {QStringLiteral(":to"), fmt::dbDateTime(p.to)}};
    // One operator's shift is that operator's alone (never "10" for "1").
    if (!p.operatorId.isEmpty()) {
        sql += QStringLiteral(" AND OpUser = :op");
        binds.insert(QStringLiteral(":op"), p.operatorId);
    }
    QSqlQuery q = exec(db, sql, binds);
    if (!q.next())
        throw DbError(QStringLiteral("数据库错误"));
    return q;
}

double value(const QSqlQuery &q, const char *field)
{
    return money::round2(q.value(QString::fromLatin1(field)).toDouble());
}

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
    return money::round2(cardSales + cashSales);
}

double ShiftFigures::cashTotal() const
{
    return money::round2(issueAmount + issueDeposit + rechargeAmount + cashSales - returnBalance - returnDeposit);
}

ShiftFigures shiftFigures(const QSqlDatabase &db, const ShiftPeriod &period)
{
    ShiftFigures f;
    f.period = period;
    {
        const QSqlQuery q = cardBillSums(db, period, QStringLiteral("发卡管理"));
        f.issueAmount = value(q, "amount");
        f.issueGift = value(q, "zsje");
        f.issueDeposit = value(q, "fkyj");
        f.issueCount = value(q, "num");
    }
    {
        const QSqlQuery q = cardBillSums(db, period, QStringLiteral("充值管理"));
        f.rechargeAmount = value(q, "amount");
        f.rechargeGift = value(q, "zsje");
        f.rechargeCount = value(q, "num");
    }
    {
        const QSqlQuery q = cardBillSums(db, period, QStringLiteral("购买项目"));
        f.itemAmount = value(q, "amount");
        f.itemCount = value(q, "num");
    }
    {
        const QSqlQuery q = cardBillSums(db, period, QStringLiteral("退卡管理"));
        f.returnBalance = value(q, "amount");
        f.returnDeposit = value(q, "fkyj");
        f.returnCount = value(q, "num");
    }
    {
        const QSqlQuery q = cardBillSums(db, period, QStringLiteral("积分结转"), windowCarryOverOnly(QString()));
        f.carryPoints = value(q, "kycs");
        f.carryAmount = value(q, "amount");
        f.carryCount = value(q, "num");
    }
    {
        QString sql = QStringLiteral("SELECT TOTAL(realcard) AS card, TOTAL(RealCash) AS cash,"
                                     " TOTAL(totalnumMast) AS num FROM ConsumeMaster WHERE IsCanceled = 0"
                                     " AND (CardID IS NULL OR CardID <> :pending)"
                                     " AND ConsumeTime >= :from AND ConsumeTime <= :to");
        QVariantMap binds{{QStringLiteral(":pending"), pendingBillCard()},
                          {QStringLiteral(":from"), fmt::dbDateTime(period.from)},
                          {QStringLiteral(":to"), fmt::dbDateTime(period.to)}};
        if (!period.operatorId.isEmpty()) {
            sql += QStringLiteral(" AND UserID = :op");
            binds.insert(QStringLiteral(":op"), period.operatorId);
        }
        QSqlQuery q = exec(db, sql, binds);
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
    CommandComposer c(ctx, PosSettings::load(ctx), prompter);
    c.begin();
    c.sendTextLine(QStringLiteral("交班信息表"));
    c.sendRule();
    if (!f.period.operatorId.trimmed().isEmpty()) {
        c.sendTextLine(QStringLiteral("操作工号：") + f.period.operatorId);
        c.sendRule();
    }
    c.sendTextLine(QStringLiteral("开始时间：") + shownTime(f.period.from));
    c.sendTextLine(QStringLiteral("结束时间：") + shownTime(f.period.to));
    c.sendRule();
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
    section("总额统计", {figure("现金总额:", f.cashTotal()), figure("消费总额:", f.salesTotal())});
    c.end();
    return c.abandoned() ? QByteArray() : c.bytes();
}

bool printShiftHandover(const AppContext &ctx, Prompter &prompter, const ShiftFigures &figures)
{
    std::optional<ReceiptTemplate> t;
    try {
        t = ReceiptTemplate::load(ctx.db(), receipt::issuePid());
    } catch (const DbError &e) {
        prompter.error(e.text());
        return false;
    }
    if (!t || !t->autoPrint())
        return false;
    const QByteArray bytes = shiftHandoverReceipt(ctx, prompter, figures);
    if (bytes.isEmpty())
        return false;
    return sendRawPrintJob(ctx, prompter, t->printer, bytes);
}

} // namespace hy::reports
