/*
 * Turns a card's points into card money under its type's rule jzgz. loadCarryOverCard reads the
 * card in any state, together with its owner and its type's RebateInfo row. readCardUsable checks
 * that a card read on the reader is in use. carryOver checks the loaded card and the amount P,
 * computes the money with carryOverMoney and asks the operator. Inside runLogged one guarded
 * UPDATE adds the money to Balance and takes the points off CurrentScore, then a CardBill row is
 * written. Balance and CurrentScore are both stored in hundredths.
 */
#include "points_carry_over.h"

#include "core/app_context.h"
#include "core/database.h"
#include "core/logged_operation.h"
#include "core/text_format.h"
#include "points/carry_over_money.h"
#include "points/points_texts.h"

#include <QSqlQuery>

namespace hy::points {

namespace {

// Used both for the check before asking and for the guarded update, so both failures read the
// same.
QString tooMany()
{
    return QStringLiteral("结转积分不能大于可用积分");
}

} // namespace

std::optional<CarryOverCard> loadCarryOverCard(const QSqlDatabase &db, const QString &cardNo)
{
    // An inner join across three tables: a card lacking a customer row or a RebateInfo row for its
    // type gives no row, and so reads as not found. No state filter is applied.
    QSqlQuery q = exec(db,
                       QStringLiteral("SELECT RebateInfo.jzgz, CardInfo.CardType, CardInfo.BZ, CardInfo.CardState,"
                                      " RebateInfo.TypeName, CardInfo.Balance, CustomerInfo.CPH, CardInfo.CurrentScore,"
                                      " CustomerInfo.CustomerName, CardInfo.Kyxq"
                                      " FROM CardInfo, CustomerInfo, RebateInfo"
                                      " WHERE CardInfo.CustomerID=CustomerInfo.CustomerID"
                                      " AND RebateInfo.CardType=CardInfo.CardType AND CardInfo.CardID=:id"),
                       {{QStringLiteral(":id"), cardNo}});
    if (!q.next())
        return std::nullopt;
    auto v = [&](const char *name) { return q.value(QString::fromLatin1(name)); };
    CarryOverCard c;
    // The number is taken from the argument, not from the row.
    c.cardNo = cardNo;
    c.jzgz = v("jzgz").toDouble();
    c.cardType = v("CardType").toInt();
    c.remark = v("BZ").toString();
    c.state = v("CardState").toString();
    c.typeName = v("TypeName").toString();
    c.balance = money::fromCents(v("Balance").toLongLong());
    c.identityNo = v("CPH").toString();
    c.points = money::fromCents(v("CurrentScore").toLongLong());
    c.name = v("CustomerName").toString();
    c.expiry = v("Kyxq").toString();
    return c;
}

std::optional<CarryOverCard> loadCarryOverCard(const AppContext &ctx, Prompter &prompter, const QString &cardNo)
{
    // A DbError is shown as an error and yields nothing; only a missing card gets "卡号不正确.".
    try {
        auto card = loadCarryOverCard(ctx.db(), cardNo);
        if (!card)
            prompter.info(QStringLiteral("卡号不正确."));
        return card;
    } catch (const DbError &e) {
        prompter.error(e.text());
        return std::nullopt;
    }
}

bool readCardUsable(const AppContext &ctx, Prompter &prompter, const QString &cardNo)
{
    try {
        // Any state other than cardInUse() falls through to the refusal message.
        const QVariant state = scalar(ctx.db(), QStringLiteral("SELECT CardState FROM CardInfo WHERE CardID=:id"),
                                      {{QStringLiteral(":id"), cardNo}});
        if (state.toString() == cardInUse())
            return true;
    } catch (const DbError &e) {
        // A database error is shown alone, without the refusal text.
        prompter.error(e.text());
        return false;
    }
    prompter.info(QStringLiteral("此卡不可用，请验证其它卡"));
    return false;
}

Outcome carryOver(const AppContext &ctx, Prompter &prompter, const CarryOverInput &in)
{
    // Only the card loaded in the window and matching the typed number is booked.
    if (in.typedCardNo.isEmpty() || !in.card || in.card->cardNo != in.typedCardNo) {
        prompter.info(QStringLiteral("请输入会员卡号."));
        return Outcome::refused(fieldCardNo());
    }
    const CarryOverCard &card = *in.card;
    // Compared with the points as loaded. The UPDATE guard checks them again at booking time.
    if (in.points > card.points) {
        prompter.info(tooMany());
        return Outcome::refused(fieldPoints());
    }
    // The negated test refuses 0, negative values and NaN.
    if (!(in.points > 0)) {
        prompter.info(QStringLiteral("结转积分必须大于零。"));
        return Outcome::refused(fieldPoints());
    }
    // Checked before carryOverMoney, which would give 0 for such a rule.
    if (!(card.jzgz > 0)) {
        prompter.info(QStringLiteral("此卡类型没有设置积分结转规则,不能结转。"));
        return Outcome::refused(fieldPoints());
    }
    // Computed before the question so the log text can carry it, e.g. P 250 at jzgz 100 gives
    // 2.50.
    const double money = carryOverMoney(in.points, card.jzgz);
    if (!prompter.ask(QStringLiteral("确认要结转[%1]分?").arg(in.pointsText)))
        return Outcome::refused();

    // Continuing that example: moneyStored is 250 and pointsStored is 25000.
    const qint64 moneyStored = money::toCents(money);
    const qint64 pointsStored = money::toCents(in.points);
    LoggedOp op{.purview = carryOverPurview,
                .successText = QStringLiteral("积分结转.卡号[%1],结转积分:%2结转金额为:%3")
                                   .arg(card.cardNo, fmt::general(in.points), fmt::general(money)),
                .failureText =
                    QStringLiteral("结转失败.卡号[%1],结转积分:%2").arg(card.cardNo, fmt::general(in.points)),
                .showError = false};
    const Outcome done = runLogged(ctx, prompter, op, [&](const QSqlDatabase &db, LoggedOp &) {
        // The points must still be there when the booking is made.
        QSqlQuery q =
            exec(db,
                 QStringLiteral("UPDATE CardInfo SET Balance=Balance+:je, CurrentScore=CurrentScore-:CurrentScore1"
                                " WHERE CardID=:CardID AND CurrentScore>=:CurrentScore2"),
                 {{QStringLiteral(":je"), moneyStored},
                  {QStringLiteral(":CurrentScore1"), pointsStored},
                  {QStringLiteral(":CardID"), card.cardNo},
                  {QStringLiteral(":CurrentScore2"), pointsStored}});
        // No row changed means the card now holds fewer points than P, or is gone. This is refused
        // with focus on the points.
        if (q.numRowsAffected() != 1)
            throw OperationRefused{tooMany(), fieldPoints()};
        // Amount and yebd both get the money in hundredths. kycs gets P as entered, not scaled,
        // and zsje is 0.
        exec(db,
             QStringLiteral(
                 "INSERT INTO CardBill(CardID,OpType,OpUser,OpTime,Amount,Description,BMMC,zsje,kycs,CardType,yebd)"
                 " VALUES(:CardID,:OpType,:OpUser,:OpTime,:Amount,:Description,:BMMC,0,:kycs,:CardType,:yebd)"),
             {{QStringLiteral(":CardID"), card.cardNo},
              {QStringLiteral(":OpType"), opCarryOver()},
              {QStringLiteral(":OpUser"), ctx.operatorId},
              {QStringLiteral(":OpTime"), fmt::dbDateTime(ctx.now())},
              {QStringLiteral(":Amount"), moneyStored},
              {QStringLiteral(":yebd"), moneyStored},
              {QStringLiteral(":Description"), in.remark.isNull() ? QStringLiteral("") : in.remark},
              {QStringLiteral(":BMMC"), ctx.branchName.isNull() ? QStringLiteral("") : ctx.branchName},
              {QStringLiteral(":kycs"), in.points},
              {QStringLiteral(":CardType"), card.cardType}});
    });
    // The success message follows only a completed booking. On failure runLogged's Outcome is
    // returned as it is.
    if (done)
        prompter.info(QStringLiteral("结转成功。"));
    return done;
}

} // namespace hy::points
