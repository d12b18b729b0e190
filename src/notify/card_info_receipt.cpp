/*
 * Turns the lookup fields into receipt lines framed by the template's title and footer, then sends
 * them as one raw print job. print checks the card number, the template and the printer name
 * before anything is sent.
 */
#include "card_info_receipt.h"

#include "core/db_error.h"
#include "receipt_printer.h"
#include "receipt_texts.h"

namespace hy {

QStringList CardInfoReceipt::lines(const ReceiptTemplate &t) const
{
    QStringList out;
    if (!t.title1.isEmpty())
        out << t.title1;
    out << QStringLiteral("会员卡号:") + cardNo << QStringLiteral("会员姓名:") + name
        << QStringLiteral("卡的类型:") + cardType << QStringLiteral("卡的状态:") + state
        << QStringLiteral("卡内余额:") + balance << QStringLiteral("可用积分:") + points
        << QStringLiteral("卡有效期:") + expiry;
    if (!t.foot1.isEmpty())
        out << t.foot1;
    out << feedLines(t.feedLines);
    return out;
}

Outcome CardInfoReceipt::print(const AppContext &ctx, Prompter &prompter) const
{
    if (cardNo.isEmpty()) {
        prompter.warn(receipt::cardNumberEmpty());
        return Outcome::refused(QStringLiteral("cardNo"));
    }
    std::optional<ReceiptTemplate> t;
    try {
        t = ReceiptTemplate::load(ctx.db(), receipt::issuePid());
    } catch (const DbError &e) {
        prompter.error(e.text());
        return Outcome::refused();
    }
    // An empty result from the template load is refused without a message.
    if (!t)
        return Outcome::refused();
    if (t->printer.size() < 2) {
        prompter.info(receipt::noReceiptPrinter());
        return Outcome::refused();
    }
    // A failed job is refused here; any message is left to sendRawPrintJob, which is given the
    // prompter.
    if (!sendRawPrintJob(ctx, prompter, t->printer, receiptBytes(lines(*t))))
        return Outcome::refused();
    return Outcome::success();
}

} // namespace hy
