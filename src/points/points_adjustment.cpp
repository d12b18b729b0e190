/*
 * Adds or takes off points on a card that is in use. loadAdjustmentCard finds the card by number
 * and state, joined to its owner's name; the window overload turns a missing card into a message
 * and a DbError into an error. adjustPoints books only the card the window loaded, and only after
 * the operator confirms. Inside runLogged it changes CurrentScore and TotalScore by the same
 * amount, writes one CardBill row and reads the new total back for the success message. Points are
 * stored in hundredths, e.g. 12.5 points as 1250.
 */
#include "points_adjustment.h"

#include "core/app_context.h"
#include "core/database.h"
#include "core/logged_operation.h"
#include "core/text_format.h"
#include "points/points_texts.h"

#include <QSqlQuery>

namespace hy::points {

std::optional<AdjustmentCard> loadAdjustmentCard(const QSqlDatabase &db, const QString &cardNo)
{
    // LEFT JOIN keeps a card whose customer row is missing; its name then reads empty.
    QSqlQuery q = exec(db,
                       QStringLiteral("SELECT CardInfo.CardID, CardInfo.CardType, CardInfo.CurrentScore,"
                                      " CustomerInfo.CustomerName FROM CardInfo LEFT JOIN CustomerInfo"
                                      " ON CustomerInfo.CustomerID=CardInfo.CustomerID"
                                      " WHERE CardInfo.CardID=:id AND CardInfo.CardState=:state"),
                       {{QStringLiteral(":id"), cardNo}, {QStringLiteral(":state"), cardInUse()}});
    // No row means no card with this number is in use.
    if (!q.next())
        return std::nullopt;
    AdjustmentCard c;
    c.cardNo = q.value(QStringLiteral("CardID")).toString();
    c.cardType = q.value(QStringLiteral("CardType")).toInt();
    // CurrentScore holds hundredths of a point.
    c.points = money::fromCents(q.value(QStringLiteral("CurrentScore")).toLongLong());
    c.name = q.value(QStringLiteral("CustomerName")).toString();
    return c;
}

std::optional<AdjustmentCard> loadAdjustmentCard(const AppContext &ctx, Prompter &prompter, const QString &cardNo)
{
    // A DbError yields nothing, as a missing card does, but it is shown as an error rather than
    // "卡号不正确.".
    try {
        auto card = loadAdjustmentCard(ctx.db(), cardNo);
        if (!card)
            prompter.info(QStringLiteral("卡号不正确."));
        return card;
    } catch (const DbError &e) {
        prompter.error(e.text());
        return std::nullopt;
    }
}

Outcome adjustPoints(const AppContext &ctx, Prompter &prompter, const AdjustmentInput &in)
{
    // Only the card loaded in the window is booked: a number typed and not
    // looked up names no card yet.
    if (in.typedCardNo.isEmpty() || !in.card || in.card->cardNo != in.typedCardNo) {
        prompter.info(QStringLiteral("请输入会员卡号."));
        return Outcome::refused(fieldCardNo());
    }
    // Cancelling refuses with no field to focus, and nothing is booked.
    if (!prompter.ask(QStringLiteral("确认要操作[%1]分?").arg(in.pointsText)))
        return Outcome::refused();

    const AdjustmentCard &card = *in.card;
    // E.g. -3.25 points gives -325, which lowers both CurrentScore and TotalScore.
    const qint64 stored = money::toCents(in.points);
    qint64 after = 0;
    LoggedOp op{.purview = adjustmentPurview,
                .successText = QStringLiteral("卡号[%1],操作积分:%2").arg(card.cardNo, fmt::general(in.points)),
                .failureText = QStringLiteral("操作失败.卡号[%1],积分:%2").arg(card.cardNo, fmt::general(in.points)),
                .showError = false};
    // The UPDATE again requires the card to be in use, so a card that changed state after loading
    // is refused with focus on the card number.
    const Outcome done = runLogged(ctx, prompter, op, [&](const QSqlDatabase &db, LoggedOp &) {
        QSqlQuery q =
            exec(db,
                 QStringLiteral("UPDATE CardInfo SET CurrentScore=CurrentScore+:je, TotalScore=TotalScore+:zsje1"
                                " WHERE CardID=:CardID AND CardState=:state"),
                 {{QStringLiteral(":je"), stored},
                  {QStringLiteral(":zsje1"), stored},
                  {QStringLiteral(":CardID"), card.cardNo},
                  {QStringLiteral(":state"), cardInUse()}});
        // The card left use (or was removed) since it was loaded.
        if (q.numRowsAffected() != 1)
            throw OperationRefused{QStringLiteral("卡号不正确."), fieldCardNo()};
        // Amount is the signed change in hundredths. zsje and yebd are 0 because no money moves. A
        // null remark or branch name is written as an empty string.
        exec(db,
             QStringLiteral("INSERT INTO CardBill(CardID,OpType,OpUser,OpTime,Amount,Description,BMMC,zsje,CardType,"
                            "yebd) VALUES(:CardID,:OpType,:OpUser,:OpTime,:Amount,:Description,:BMMC,0,:CardType,0)"),
             {{QStringLiteral(":CardID"), card.cardNo},
              {QStringLiteral(":OpType"), opAdjustment()},
              {QStringLiteral(":OpUser"), ctx.operatorId},
              {QStringLiteral(":OpTime"), fmt::dbDateTime(ctx.now())},
              {QStringLiteral(":Amount"), stored},
              {QStringLiteral(":Description"), in.remark.isNull() ? QStringLiteral("") : in.remark},
              {QStringLiteral(":BMMC"), ctx.branchName.isNull() ? QStringLiteral("") : ctx.branchName},
              {QStringLiteral(":CardType"), card.cardType}});
        // Read after the update on the same handle, so the message shows the card's total as
        // booked.
        after = scalar(db, QStringLiteral("SELECT CurrentScore FROM CardInfo WHERE CardID=:id"),
                       {{QStringLiteral(":id"), card.cardNo}})
                    .toLongLong();
    });
    // `after` is set only when the body ran to its end, so the message comes only on success.
    if (done)
        prompter.info(QStringLiteral("操作成功。当前卡内可用积分:%1").arg(fmt::fixed2(money::fromCents(after))));
    return done;
}

} // namespace hy::points
