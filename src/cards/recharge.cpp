/*
 * Looks up a member card for the recharge window, builds the recharge receipt's lines and books a
 * recharge. rechargeCard checks the input against the card that findCard returned and asks for
 * confirmation. Then, inside runLogged, it adds the money to CardInfo and writes a CardBill row;
 * the receipt and the SMS follow only after a successful write. The hbje setting decides whether
 * gift money also goes into Balance; it is read at look-up for display and read again inside the
 * transaction for the booking.
 */
#include "recharge.h"

#include "card_sms_text.h"

#include "core/database.h"
#include "core/logged_operation.h"
#include "core/settings.h"
#include "core/text_format.h"
#include "notify/receipt_printer.h"
#include "notify/receipt_template.h"
#include "notify/receipt_texts.h"
#include "notify/web_sms.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <QVariant>

namespace hy {

namespace {

QString u(const char *s)
{
    return QString::fromUtf8(s);
}

} // namespace

QString RechargeCard::balanceText() const
{
    return fmt::fixed2(balance);
}

QString RechargeCard::pointsText() const
{
    return fmt::general(points);
}

QString RechargeCard::giftBalanceText() const
{
    return fmt::general(giftBalance);
}

bool RechargeCard::inUse() const
{
    // The state text must match exactly; a NULL state reads as empty and so is not in use.
    return state == u("正使用");
}

namespace recharge {

std::optional<RechargeCard> findCard(const QSqlDatabase &db, const QString &cardNo)
{
    // The joins are inner joins, so a card whose member or card-type row is missing is reported as
    // not found.
    QSqlQuery q = exec(db,
                       QStringLiteral("SELECT c.CardID AS cardid, c.zsje AS zsje, m.Mobile AS mobile,"
                                      " c.CardType AS cardtype, c.BZ AS bz, c.CardState AS cardstate,"
                                      " r.TypeName AS typename, c.Balance AS balance, c.CurrentScore AS score,"
                                      " m.CustomerName AS name, c.Kyxq AS kyxq"
                                      " FROM CardInfo c JOIN CustomerInfo m ON m.CustomerID=c.CustomerID"
                                      " JOIN RebateInfo r ON r.CardType=c.CardType WHERE c.CardID=:c"),
                       {{QStringLiteral(":c"), cardNo}});
    if (!q.next())
        return std::nullopt;
    const QSqlRecord r = q.record();
    const auto v = [&r](const char *name) { return r.value(QString::fromLatin1(name)); };
    RechargeCard c;
    c.cardNo = v("cardid").toString();
    c.cardType = v("cardtype").toInt();
    c.name = v("name").toString();
    c.typeName = v("typename").toString();
    c.state = v("cardstate").toString();
    // Hundredths divided as decimals: the cents stay.
    c.balance = money::fromCents(v("balance").toLongLong());
    // CurrentScore is stored in hundredths like Balance, while zsje below is read as plain yuan.
    c.points = money::fromCents(v("score").toLongLong());
    c.giftBalance = v("zsje").toDouble();
    c.expiry = fmt::parseDbDateTime(v("kyxq").toString());
    c.notes = v("bz").toString();
    c.mobile = v("mobile").toString();
    // Read on every look-up, so the window shows the setting as it stood then.
    c.giftMerged = settings::sysParam(db, QStringLiteral("hbje")) == QStringLiteral("1");
    return c;
}

std::optional<RechargeCard> lookupCard(const AppContext &ctx, Prompter &prompter, const QString &cardNo)
{
    try {
        std::optional<RechargeCard> card = findCard(ctx.db(), cardNo);
        if (!card)
            prompter.info(u("卡号不正确."));
        return card;
    } catch (const DbError &e) {
        prompter.error(e.text());
        return std::nullopt;
    }
}

QStringList receiptBody(const RechargeInput &in, const QString &operatorId, const QDateTime &now, bool showAmounts,
                        bool showExpiry, bool giftMerged)
{
    const RechargeCard &c = *in.card;
    // The main account after the recharge. With balance 100.50, amount 50 and gift 10, it is
    // 160.50 when giftMerged and 150.50 otherwise.
    const QString after = fmt::general(money::round2(c.balance + in.amount + (giftMerged ? in.giftAmount : 0.0)));
    QStringList body;
    body << u("会员卡号:") + c.cardNo << u("会员姓名:") + c.name << u("卡的类型:") + c.typeName
         << u("充值前金额:") + c.balanceText();
    // The two template options choose whether the amount lines and the expiry line appear.
    if (showAmounts)
        body << u("充值金额:") + in.amountText << u("赠送金额:") + in.giftAmountText;
    body << u("充值后金额:") + after;
    if (showExpiry)
        body << u("卡有效期:") + fmt::date(in.expiry.date());
    body << u("操 作 员:") + operatorId << u("充值时间：") + fmt::dateTime(now);
    return body;
}

} // namespace recharge

Outcome rechargeCard(const AppContext &ctx, Prompter &prompter, RechargeInput &in)
{
    using namespace recharge;
    // Stays false on every refusal before the transaction, so the window stays open for
    // correction.
    in.closeWindow = false;
    const auto refuse = [&](const QString &text, const QString &field) {
        prompter.info(text);
        return Outcome::refused(field);
    };
    // The number typed must still be the card looked up.
    if (in.cardNo.isEmpty() || !in.card || in.card->cardNo != in.cardNo.trimmed())
        return refuse(u("请输入会员卡号."), fieldCardNo());
    // Lengths are counted in GBK bytes, so each Chinese character counts two against the 500-byte
    // limit.
    if (gbk::byteLength(in.notes) > maxNotesBytes)
        return refuse(u("备注信息不能超过500个汉字。"), fieldNotes());
    if (gbk::byteLength(in.smsText) > cardsms::maxTextBytes)
        return refuse(u("短信内容不能超过70个字符。"), fieldSmsText());
    if (in.amount < 0)
        return refuse(u("充值金额不能小于零."), fieldAmount());
    if (in.giftAmount < 0)
        return refuse(u("赠送金额不能小于零."), fieldGiftAmount());
    // Declining the question refuses with no message and no field.
    if (!prompter.ask(u("确认要充值[") + in.amountText + u("]元?")))
        return Outcome::refused();

    const RechargeCard &card = *in.card;
    const QDateTime now = ctx.now();
    LoggedOp op;
    op.purview = purview;
    op.successText = u("充值成功.卡号[") + card.cardNo + u("],充值金额:") + fmt::general(money::round2(in.amount)) +
                     u("赠送金额：") + fmt::general(money::round2(in.giftAmount));
    op.failureText = u("充值失败.卡号[") + card.cardNo + u("],充值金额:") + fmt::general(money::round2(in.amount));
    op.showError = false;
    bool mergeGift = card.giftMerged; // as booked, for the receipt
    const Outcome written = runLogged(ctx, prompter, op, [&](const QSqlDatabase &db, LoggedOp &) {
        // Read again inside the transaction, so the booking and the receipt follow the setting at
        // write time rather than at look-up.
        mergeGift = settings::sysParam(db, QStringLiteral("hbje")) == QStringLiteral("1");
        // Cents added to Balance. Amount 50.00 with gift 10.00 gives 6000 when merged and 5000
        // otherwise; zsje grows by the gift in yuan either way.
        const qint64 added = money::toCents(in.amount) + (mergeGift ? money::toCents(in.giftAmount) : 0);
        // The state is set to in use whatever it was; coalesce lets a card whose state is NULL
        // match the empty state read at look-up.
        QSqlQuery q = exec(db,
                           // Only in the state it was looked up in: another till may
                           // have returned it or reported it lost since.
                           QStringLiteral("UPDATE CardInfo SET Balance=Balance+:je, BZ=:bz, zscs=zscs+:zscs,"
                                          " CardState=:st, Kyxq=:k, zsje=zsje+:z WHERE CardID=:id"
                                          " AND coalesce(CardState,'')=:seen"),
                           {{QStringLiteral(":je"), added},
                            {QStringLiteral(":bz"), in.notes},
                            {QStringLiteral(":zscs"), 0},
                            {QStringLiteral(":st"), u("正使用")},
                            {QStringLiteral(":k"), fmt::dbDateTime(in.expiry)},
                            {QStringLiteral(":z"), money::round2(in.giftAmount)},
                            {QStringLiteral(":id"), card.cardNo},
                            {QStringLiteral(":seen"), card.state}});
        // A card that has gone or changed state since the look-up takes no money.
        if (q.numRowsAffected() != 1)
            throw OperationRefused();
        // The journal row holds the recharge alone in Amount and the whole sum added to Balance in
        // yebd, so the two differ by the gift when it is merged.
        exec(db,
             QStringLiteral(
                 "INSERT INTO CardBill(CardID,OpType,OpUser,OpTime,Amount,Description,BMMC,zsje,kycs,CardType,yebd)"
                 " VALUES(:id,:op,:u,:t,:a,:d,:b,:z,0,:ct,:y)"),
             {{QStringLiteral(":id"), card.cardNo},
              {QStringLiteral(":op"), u("充值管理")},
              {QStringLiteral(":u"), ctx.operatorId},
              {QStringLiteral(":t"), fmt::dbDateTime(now)},
              {QStringLiteral(":a"), money::toCents(in.amount)},
              {QStringLiteral(":d"), in.description},
              {QStringLiteral(":b"), ctx.branchName},
              {QStringLiteral(":z"), money::round2(in.giftAmount)},
              {QStringLiteral(":ct"), card.cardType},
              {QStringLiteral(":y"), added}});
    });
    // Set once the transaction has run, whether it committed or not.
    in.closeWindow = true;
    if (!written) {
        prompter.info(u("充值操作失败。"));
        return Outcome::refused();
    }

    try {
        // The receipt is printed only when its template exists and is set to print automatically.
        // A database error here is shown, but the recharge still counts as successful.
        const std::optional<ReceiptTemplate> t = ReceiptTemplate::load(ctx.db(), receipt::rechargePid());
        if (t && t->autoPrint())
            printReceipt(ctx, prompter, receipt::rechargePid(),
                         receiptBody(in, ctx.operatorId, now, t->option1(), t->option2(), mergeGift));
    } catch (const DbError &e) {
        prompter.error(e.text());
    }
    // The SMS is sent only when the box is ticked and the mobile number is accepted. The notice,
    // when set, is shown during the send and then cleared with an empty text.
    if (in.sendSms && smsMobileAccepted(in.mobile)) {
        if (in.notice)
            in.notice(cardsms::rechargeSendingNotice());
        sendWebSms(ctx, in.mobile, in.smsText);
        if (in.notice)
            in.notice(QString());
    }
    prompter.info(u("充值成功。"));
    return Outcome::success();
}

} // namespace hy
