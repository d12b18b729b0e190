/*
 * Validates and carries out the issue of a new member card. issueCard runs checkIssue's ordered
 * checks, looks up the chosen type's defaults, writes the number onto the card for card kinds with
 * a reader, then inserts journal, salesperson, member and card rows in one logged transaction.
 * After that it prints the receipt and sends the SMS. CardIssueInput is both input and output: its
 * clearCardNo, selectCardNo and closeWindow flags tell the window what to do once issueCard
 * returns.
 */
#include "card_issue.h"

#include "card_number.h"
#include "card_sms_text.h"
#include "card_texts.h"

#include "core/database.h"
#include "core/logged_operation.h"
#include "core/password_hash.h"
#include "core/settings.h"
#include "core/text_format.h"
#include "notify/receipt_printer.h"
#include "notify/receipt_template.h"
#include "notify/receipt_texts.h"
#include "notify/web_sms.h"

#include <QSqlQuery>
#include <QVariant>

namespace hy {

namespace {

// Turns a UTF-8 literal into a QString; the Chinese messages below go through it.
QString u(const char *s)
{
    return QString::fromUtf8(s);
}

} // namespace

namespace cardissue {

namespace {

// Card numbers of different lengths order by length: "15" < "1000".
int compareNumbers(const QString &a, const QString &b)
{
    // Length decides first, so a shorter number orders before any longer one whatever its digits:
    // compareNumbers("15", "1000") is -1 because 2 < 4. Equal lengths fall back to a
    // case-sensitive text compare, which for digit texts matches numeric order.
    if (a.size() != b.size())
        return a.size() < b.size() ? -1 : 1;
    return QString::compare(a, b, Qt::CaseSensitive);
}

} // namespace

QStringList cardTypeNames(const QSqlDatabase &db)
{
    // Ordered by CardType, so names come out in type-code order; an empty list means no card type
    // exists, which checkIssue refuses.
    QSqlQuery q = exec(db, QStringLiteral("SELECT TypeName FROM RebateInfo ORDER BY CardType"));
    QStringList names;
    while (q.next())
        names << q.value(0).toString();
    return names;
}

std::optional<CardTypeDefaults> typeDefaults(const QSqlDatabase &db, const QString &typeName, const QDateTime &now)
{
    // When several rows share the name, ORDER BY CardType makes the lowest type code win, because
    // only the first row is read.
    QSqlQuery q = exec(db,
                       QStringLiteral("SELECT CardType, ysj, clxzsje, clxzsjf, clxkyj, FeeTotal FROM RebateInfo"
                                      " WHERE TypeName=:t ORDER BY CardType"),
                       {{QStringLiteral(":t"), typeName}});
    if (!q.next())
        return std::nullopt;
    CardTypeDefaults d;
    d.cardType = q.value(0).toInt();
    d.amount = q.value(1).toDouble();
    d.giftAmount = q.value(2).toDouble();
    d.giftPoints = q.value(3).toDouble();
    d.deposit = q.value(4).toDouble();
    // FeeTotal is read as a double and cut to whole days, so 30.9 gives 30; zero means no
    // validity, and the expiry is then pushed foreverDays ahead.
    const auto days = static_cast<qint64>(q.value(5).toDouble());
    d.expiry = now.addDays(days == 0 ? foreverDays : days);
    return d;
}

bool insideRange(const QString &cardNo, const QString &start, const QString &end)
{
    // Both ends are excluded: with start "1000" and end "2000", "1500" passes but "1000" and
    // "2000" fail, and "15" fails because its shorter length puts it before "1000".
    return compareNumbers(start, cardNo) < 0 && compareNumbers(cardNo, end) < 0;
}

bool numberAllowed(const QSqlDatabase &db, const QString &cardNo)
{
    QSqlQuery q = exec(db, QStringLiteral("SELECT khdstart, khdend FROM CardKHD"));
    // any records whether CardKHD has a row at all: with no ranges configured every number is
    // allowed, while with ranges the number must sit inside one of them.
    bool any = false;
    while (q.next()) {
        any = true;
        if (insideRange(cardNo, q.value(0).toString().trimmed(), q.value(1).toString().trimmed()))
            return true;
    }
    return !any;
}

QStringList receiptBody(const CardIssueInput &in, const QString &cardNo, const QString &operatorId,
                        const QDateTime &now, bool showAmounts, bool showPoints)
{
    QStringList body;
    body << u("会员卡号:") + cardNo << u("会员姓名:") + in.name << u("卡的类型:") + in.typeName;
    if (showAmounts)
        body << u("发卡金额:") + in.amountText << u("赠送金额:") + in.giftAmountText;
    body << u("可用总额:") + fmt::general(money::round2(in.amount + in.giftAmount));
    if (showPoints)
        body << u("赠送积分:") + in.giftPointsText;
    body << u("操 作 员:") + operatorId << u("发卡时间：") + fmt::dateTime(now);
    return body;
}

} // namespace cardissue

namespace {

using namespace cardissue;

// Checks 1 to 11: each refusal shows its message and names the field.
Outcome checkIssue(const AppContext &ctx, Prompter &prompter, CardIssueInput &in, const QString &cardNo)
{
    const QSqlDatabase db = ctx.db();
    // refuse shows the text, under the system caption unless another is given, and yields a
    // refusal naming the field the window should focus.
    const auto refuse = [&](const QString &text, const QString &field,
                            const QString &caption = Prompter::sysCaption()) {
        prompter.info(text, caption);
        return Outcome::refused(field);
    };
    // The range test runs first, before even the empty-number check further down.
    if (!numberAllowed(db, cardNo))
        return refuse(u("系统识别不了此卡."), fieldCardType(), u("提示系统"));
    if (cardTypeNames(db).isEmpty())
        return refuse(u("请先添加卡类型."), fieldCardType());
    // This limit counts QString characters, while the reader limit below counts GBK bytes, where a
    // Chinese character takes two.
    if (cardNo.size() > maxCardNumber)
        return refuse(u("卡号长度不能大于30位。"), fieldCardNo());
    // A number the card cannot give back would make the card unreadable.
    const int cardLimit = maxCardNumberLength(ctx.cardKind);
    if (usesCardReader(ctx.cardKind) && gbk::byteLength(cardNo) > cardLimit)
        return refuse(u("卡号长度不能大于%1位。").arg(cardLimit), fieldCardNo());
    if (gbk::byteLength(in.notes) > maxNotesBytes)
        return refuse(u("备注信息不能超过500个汉字。"), fieldNotes());
    if (in.sendSms && gbk::byteLength(in.smsText) > cardsms::maxTextBytes)
        return refuse(u("短信内容不能超过70个字符。"), fieldSmsText());
    if (cardNo.isEmpty())
        return refuse(u("请输入卡号."), fieldCardNo());
    // A number already in CardInfo can never be issued again, so the window is asked to empty the
    // number field.
    if (scalar(db, QStringLiteral("SELECT 1 FROM CardInfo WHERE CardID=:c"), {{QStringLiteral(":c"), cardNo}})
            .isValid()) {
        in.clearCardNo = true;
        return refuse(u("卡号已经存在,请重新输入."), fieldCardNo());
    }
    // CustomerInfo is keyed by the card number too, since the insert below uses cardNo as
    // CustomerID, so a member already holding that ID blocks the number; the window then selects
    // the text instead of clearing it.
    if (scalar(db, QStringLiteral("SELECT 1 FROM CustomerInfo WHERE CustomerID=:c"), {{QStringLiteral(":c"), cardNo}})
            .isValid()) {
        in.selectCardNo = true;
        return refuse(u("用其它卡号试试"), fieldCardNo());
    }
    if (in.amount < 0)
        return refuse(u("发卡金额不能小于零."), fieldAmount());
    if (in.giftAmount < 0)
        return refuse(u("赠送金额不能小于零."), fieldGiftAmount());
    if (in.deposit < 0)
        return refuse(u("卡押金不能小于零."), fieldDeposit());
    if (in.password != in.confirmPassword)
        return refuse(u("两次密码不一至"), fieldConfirmPassword());
    // Only when SMS is ticked and the mobile is empty: yes continues the issue, no refuses with
    // the mobile field focused and no further message, as ask has shown the question.
    if (in.sendSms && in.mobile.isEmpty() && !prompter.ask(u("手机号码为空，不能短信通知，是否确定?")))
        return Outcome::refused(fieldMobile());
    return Outcome::success();
}

} // namespace

Outcome issueCard(const AppContext &ctx, Prompter &prompter, CardReader &reader, CardIssueInput &in)
{
    // The three hand-back flags are reset first so that a flag left from an earlier press cannot
    // reach the window.
    in.clearCardNo = in.selectCardNo = in.closeWindow = false;
    const QString cardNo = in.cardNo.trimmed();
    std::optional<CardTypeDefaults> type;
    try {
        if (const Outcome checked = checkIssue(ctx, prompter, in, cardNo); !checked)
            return checked;
        type = typeDefaults(ctx.db(), in.typeName, ctx.now());
    } catch (const DbError &e) {
        // A database error during the checks or the type lookup is shown as an error and refuses
        // with no field to focus.
        prompter.error(e.text());
        return Outcome::refused();
    }
    // typeDefaults finds nothing when the chosen name matches no RebateInfo row, even though the
    // type list itself was not empty.
    if (!type) {
        prompter.info(u("请先添加卡类型."));
        return Outcome::refused(fieldCardType());
    }
    // For card kinds with a reader the number goes onto the card before any row is written; a
    // failed write refuses and focuses the number field.
    if (usesCardReader(ctx.cardKind) &&
        !writeCardNumber(ctx.cardKind, cardNo, reader, prompter, cardtext::issueNotIc4442()))
        return Outcome::refused(fieldCardNo());

    // The password is hashed before the transaction, which then holds the
    // database only for the writes.
    const QString passwordHash = password::hash(in.confirmPassword);
    const QDateTime now = ctx.now();
    const QString nowText = fmt::dbDateTime(now);
    const QString member = u("会员身份证号[") + in.identityNo + u("],卡号[") + cardNo + u("]");
    LoggedOp op;
    op.purview = purview;
    op.successText = u("发卡成功.") + member + u("发卡金额:") + in.amountText;
    op.failureText = u("发卡失败.") + member + u("充值金额:") + in.amountText;
    op.showError = false;
    const auto writeIssue = [&](const QSqlDatabase &db) {
        // hbje is read inside the transaction; only the exact text "1" merges the gift money into
        // the opening balance.
        const bool mergeGift = settings::sysParam(db, QStringLiteral("hbje")) == QStringLiteral("1");
        // Worked: amount 100 and gift 20 give 12000 with hbje "1" and 10000 otherwise, the gift
        // then held only in zsje.
        const qint64 balance = money::toCents(in.amount) + (mergeGift ? money::toCents(in.giftAmount) : 0);
        const double gift = money::round2(in.giftAmount);
        const double deposit = money::round2(in.deposit);
        exec(
            db,
            QStringLiteral(
                "INSERT INTO CardBill(CardID,OpTime,OpType,OpUser,Amount,Description,zsje,fkyj,BMMC,CardType,yebd,kycs)"
                " VALUES(:id,:t,:op,:u,:a,:d,:z,:f,:b,:ct,:y,:p)"),
            {{QStringLiteral(":id"), cardNo},
             {QStringLiteral(":t"), nowText},
             {QStringLiteral(":op"), u("发卡管理")},
             {QStringLiteral(":u"), ctx.operatorId},
             {QStringLiteral(":a"), money::toCents(in.amount)},
             {QStringLiteral(":d"), u("卡号：") + cardNo + u("，发卡金额：") + fmt::yuan(in.amount) + u("，赠送金额:") +
                                        fmt::yuan(in.giftAmount) + u("，卡押金：") + fmt::yuan(in.deposit)},
             {QStringLiteral(":z"), gift},
             {QStringLiteral(":f"), deposit},
             {QStringLiteral(":b"), ctx.branchName},
             {QStringLiteral(":ct"), type->cardType},
             // The main account's opening money and the gift points: what
             // the card starts with, in the journal.
             {QStringLiteral(":y"), balance},
             {QStringLiteral(":p"), money::round2(in.giftPoints)}});
        if (!in.salesperson.isEmpty())
            exec(db,
                 QStringLiteral("INSERT INTO ywy(ywy,fcardje,fcardzsje,fcardkyj,fdatetime,fbmbh,fcardid,fuserid,BMMC)"
                                " VALUES(:y,:je,:z,:k,:t,:bh,:id,:u,:b)"),
                 {{QStringLiteral(":y"), in.salesperson},
                  {QStringLiteral(":je"), money::round2(in.amount)},
                  {QStringLiteral(":z"), gift},
                  {QStringLiteral(":k"), deposit},
                  {QStringLiteral(":t"), nowText},
                  {QStringLiteral(":bh"), ctx.branchCode},
                  {QStringLiteral(":id"), cardNo},
                  {QStringLiteral(":u"), ctx.operatorId},
                  {QStringLiteral(":b"), ctx.branchName}});
        // The member's CustomerID is the card number itself, which is why the card row below binds
        // :id to both CardID and CustomerID.
        exec(db,
             QStringLiteral("INSERT INTO CustomerInfo(CustomerID,CPH,PostalCode,CustomerName,BirthDay,Sex,Telephone,"
                            "Mobile,E_Mail,qq,Addr,Company,Business,BMMC,sm2,cjh,CreateTime)"
                            " VALUES(:id,:cph,:pc,:n,:bd,:sex,:tel,:mob,:mail,:qq,:addr,:co,:job,:b,:sm2,:cjh,:t)"),
             {{QStringLiteral(":id"), cardNo},
              {QStringLiteral(":cph"), in.identityNo},
              {QStringLiteral(":pc"), in.postalCode},
              {QStringLiteral(":n"), in.name},
              {QStringLiteral(":bd"), fmt::date(in.birthday)},
              {QStringLiteral(":sex"), in.sex},
              {QStringLiteral(":tel"), in.telephone},
              {QStringLiteral(":mob"), in.mobile},
              {QStringLiteral(":mail"), in.email},
              {QStringLiteral(":qq"), in.qq},
              {QStringLiteral(":addr"), in.address},
              {QStringLiteral(":co"), in.company},
              {QStringLiteral(":job"), in.job},
              {QStringLiteral(":b"), ctx.branchName},
              {QStringLiteral(":sm2"), in.photo},
              {QStringLiteral(":cjh"), in.anniversary},
              {QStringLiteral(":t"), nowText}});
        // Gift points are stored in the toCents form, the form pointsFromStored reads back in the
        // card searches; CurrentScore and TotalScore both start with them.
        const qint64 points = money::toCents(in.giftPoints);
        // TotalExpenditure starts at 0, and zhxf and Createtime both take the issue time through
        // :t.
        exec(db,
             QStringLiteral("INSERT INTO CardInfo(CardID,CardType,CardPwd,CustomerID,CardState,Balance,CurrentScore,"
                            "TotalScore,TotalExpenditure,KJE,BZ,BMMC,zsje,Kyxq,zhxf,Createtime)"
                            " VALUES(:id,:ct,:pwd,:id,:st,:bal,:p,:p,0,:kje,:bz,:b,:z,:k,:t,:t)"),
             {{QStringLiteral(":id"), cardNo},
              {QStringLiteral(":ct"), type->cardType},
              {QStringLiteral(":pwd"), passwordHash},
              {QStringLiteral(":st"), u("正使用")},
              {QStringLiteral(":bal"), balance},
              {QStringLiteral(":p"), points},
              {QStringLiteral(":kje"), deposit},
              {QStringLiteral(":bz"), in.notes},
              {QStringLiteral(":b"), ctx.branchName},
              {QStringLiteral(":z"), gift},
              {QStringLiteral(":k"), fmt::dbDateTime(in.expiry)},
              {QStringLiteral(":t"), nowText}});
    };
    // writeIssue runs inside runLogged's transaction; a unique-key violation, SQLSTATE 23505,
    // becomes a card-number refusal, while any other database error propagates unchanged.
    const Outcome written = runLogged(ctx, prompter, op, [&](const QSqlDatabase &db, LoggedOp &) {
        try {
            writeIssue(db);
        } catch (const DbError &e) {
            // On a server another till may have issued the number since it
            // was checked.
            if (e.code() == QLatin1String("23505"))
                throw OperationRefused(u("卡号已经存在,请重新输入."), fieldCardNo());
            throw;
        }
    });
    // The number was taken meanwhile: the window stays open for another.
    if (!written && written.focus == fieldCardNo())
        return written;
    in.closeWindow = true;
    if (!written) {
        prompter.info(u("发卡操作失败,请查看日期格式是否为 YYYY-MM-DD"));
        return Outcome::refused();
    }

    try {
        // The receipt comes after the commit: a database error here is only shown and does not
        // undo the issue, and printing needs the template to exist and ask for auto-print; option1
        // chooses the amount lines and option2 the points line.
        const std::optional<ReceiptTemplate> t = ReceiptTemplate::load(ctx.db(), receipt::issuePid());
        if (t && t->autoPrint())
            printReceipt(ctx, prompter, receipt::issuePid(),
                         receiptBody(in, cardNo, ctx.operatorId, now, t->option1(), t->option2()));
    } catch (const DbError &e) {
        prompter.error(e.text());
    }
    // The notice, when set, is shown before sendWebSms and cleared with an empty text after it
    // returns.
    if (in.sendSms && smsMobileAccepted(in.mobile)) {
        if (in.notice)
            in.notice(cardsms::issueSendingNotice());
        sendWebSms(ctx, in.mobile, in.smsText);
        if (in.notice)
            in.notice(QString());
    }
    prompter.info(u("发卡成功"));
    return Outcome::success();
}

} // namespace hy
