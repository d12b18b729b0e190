#pragma once

#include "core/app_context.h"
#include "core/prompter.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QVariant>

#include <optional>

// The till's sale entry: the pending sale, the member's card, goods lines
// priced by the card type's discount or a per-item rule, stock reserved line
// by line, and the totals. Settlement is in settlement.h.
namespace hy::checkout {

enum class SaleKind { Card, WalkIn };

// The card the sale is made to, as the window shows it; a walk-in sale has
// no card and uses none of a card chosen earlier.
struct SaleCard {
    SaleKind kind = SaleKind::WalkIn;
    QString cardId;
    QString customerId;
    int cardType = 0;
    double jfgz = 0; // points rule: yuan per point
    double jzgz = 0; // carry-over rule: points per yuan
    QString mobile;
    double balance = 0; // yuan
    double gift = 0;    // zsje as stored
    QString name;
    QString typeName;
    double defaultDiscount = 100; // whole percent
    qint64 points = 0;            // whole points shown
    QString remark;               // CardInfo.BZ
    QString birthday;             // "mm-dd"
    bool birthdaySoon = false;    // shown in red
    QString expiry;               // "YYYY-MM-DD"
    bool expired = false;         // shown in red
    QString photoPath;            // absolute path, empty for none

    bool isCard() const { return kind == SaleKind::Card; }
};

// Settings read when the window opens.
struct CheckoutSettings {
    bool truncateTotals = false; // fedttwqz = 2
    bool roundUpTotals = false;  // fedtjwqz = 2
    bool giftShown = true;       // hbje other than 1
    bool giftPrinted = true;     // hbje = 2
    bool smsTicked = false;      // setsms "Consumesms" Isset = 2
    QString sms1, sms2, sms3;    // the fixed pieces of the message
};

inline QString pendingMarker()
{
    return QStringLiteral("卡消费");
}
inline QString walkInMarker()
{
    return QStringLiteral("散客消费");
}
inline QString goodsKind()
{
    return QStringLiteral("消费");
}
inline QString countKind()
{
    return QStringLiteral("计次");
}
inline QString stockGoods()
{
    return QStringLiteral("库存商品");
}
inline QString defaultKindText()
{
    return QStringLiteral("默认折扣");
}
inline QString specialPriceKind()
{
    return QStringLiteral("金额优惠");
}
inline QString directSaleName()
{
    return QStringLiteral("直接消费");
}

inline QString invalidCardText()
{
    return QStringLiteral("此卡不是有效的卡,请再验证其它的卡。");
}
inline QString noGoodsText()
{
    return QStringLiteral("请先添加商品");
}
inline QString lowStockText()
{
    return QStringLiteral("库存不足，是否继续消费?");
}
inline QString quantityText()
{
    return QStringLiteral("消费数量必须大于0。");
}
inline QString negativeText()
{
    return QStringLiteral("金额不能小于0。");
}

// Field names the outcomes hand back.
inline QString fieldQuantity()
{
    return QStringLiteral("quantity");
}
inline QString fieldCode()
{
    return QStringLiteral("code");
}
inline QString fieldCardRemark()
{
    return QStringLiteral("cardRemark");
}
inline QString fieldGrid()
{
    return QStringLiteral("grid");
}

CheckoutSettings loadSettings(const QSqlDatabase &db);

// Opening: drops every pending sale left by a window that never closed
// (giving back the stock of its lines, then removing lines and header) and
// appends this window's pending row. Returns its sale number. Throws DbError.
qint64 openSale(const AppContext &ctx);

// The card `cardId` when it is in use ("正使用"), else nothing. Throws DbError.
std::optional<SaleCard> loadCard(const AppContext &ctx, const QString &cardId);
SaleCard walkIn();

// The goods list: goods on sale whose code starts with `code`, newest first.
struct GoodsQuery {
    QString sql;
    QVariantMap binds;
};
GoodsQuery goodsQuery(const QString &code);
// The same, planned for the shop's goods: a code prefix that many goods share
// is found by reading the newest goods first; a rare one through the code
// index. The rows are the same either way. Throws DbError.
GoodsQuery goodsQuery(const QSqlDatabase &db, const QString &code);

// One line of the sale as the grid shows it.
struct SaleLine {
    qint64 id = 0;
    int itemId = 0;
    QString name;
    QString unit;
    double num = 0;
    double price = 0;
    double cost = 0;
    double rebate = 100;
    double realPay = 0;
    QString kind; // SM1
    QString remark;
    double yhj = 0;
    double jhj = 0;
};
QList<SaleLine> lines(const QSqlDatabase &db, qint64 sale);

// How the card type prices one goods.
struct LinePricing {
    double rate = 100;          // percent
    QString kind;               // "默认折扣" or the rule's zk1
    double unitPrice = 0;       // yhj
    bool specialAmount = false; // "金额优惠": the line pays quantity x unit price
    double amount(double price, double quantity) const;
};
// Throws DbError.
LinePricing priceFor(const QSqlDatabase &db, int cardType, double defaultDiscount, int goodsId, double price);

struct AddLineInput {
    qint64 sale = 0;
    int goodsId = 0; // 0: the goods list is empty
    double quantity = 1;
    int cardType = 0;
    double defaultDiscount = 100;
};
// Adds `quantity` of the goods: asks about short stock, merges with the
// sale's line of the same goods, reserves stock. Database errors are shown.
Outcome addLine(const AppContext &ctx, Prompter &prompter, const AddLineInput &in);

// Prices every goods line again for another card (or walk-in), keeping
// quantities and stock. Throws DbError.
void repriceLines(const QSqlDatabase &db, qint64 sale, int cardType, double defaultDiscount);

enum class LineColumn { Quantity, Price, Cost, Rebate, RealPay, Kind, Remark };
struct LineEditInput {
    qint64 sale = 0;
    qint64 lineId = 0;
    LineColumn column = LineColumn::Quantity;
    QVariant value;
};
// A grid edit of one cell. A quantity change moves stock by the difference
// and recomputes the purchase cost; no amount may go below zero. Refusals
// and database errors are told; the line is then unchanged.
Outcome editLine(const AppContext &ctx, Prompter &prompter, const LineEditInput &in);

struct DeleteLineInput {
    qint64 sale = 0;
    qint64 lineId = 0;
    QString cardId; // for count lines
};
// Asks, gives the line's stock (or card count) back and removes it.
Outcome deleteLine(const AppContext &ctx, Prompter &prompter, const DeleteLineInput &in);

// Closing without settling: gives back every line's stock and count, removes
// the lines and the header. Does nothing once the sale is settled. Throws DbError.
void dropSale(const AppContext &ctx, qint64 sale, const QString &cardId);

// True while the sale is pending (not settled, not dropped). Throws DbError.
bool isPending(const QSqlDatabase &db, qint64 sale);

struct Totals {
    double due = 0; // 应收
    double pay = 0; // 实收
    int lineCount = 0;
};
// The sums of the sale's lines, to the cent, then truncated or rounded up
// to whole units by the settings. Throws DbError.
Totals totals(const QSqlDatabase &db, qint64 sale, const CheckoutSettings &s);
// The totals of a sale that is still pending, or nothing once it is settled
// or dropped (one statement). Throws DbError.
std::optional<Totals> pendingTotals(const QSqlDatabase &db, qint64 sale, const CheckoutSettings &s);
// The same rounding applied to two sums.
Totals roundTotals(double due, double pay, const CheckoutSettings &s);

// A direct amount typed into "应收" while the sale has no lines.
struct DirectProposal {
    double pay = 0;
    double card = 0;
    double cash = 0;
};
DirectProposal proposeDirect(double due, double defaultDiscount, double cardBalance);

// Enter in the card remark: stores it on the card at once.
Outcome storeCardRemark(const AppContext &ctx, Prompter &prompter, const QString &cardId, const QString &remark);

// The member's message, recomposed with the totals.
QString composeSms(const CheckoutSettings &s, const SaleCard &card, const QString &dueText, const QString &payText,
                   double cardField);

} // namespace hy::checkout
