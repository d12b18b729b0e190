#include "ledger.h"

#include "core/database.h"
#include "core/settings.h"
#include "core/sqlite_cursor.h"
#include "core/text_format.h"

#include <QHash>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QVariantList>

#include <cmath>
#include <functional>
#include <memory>
#include <optional>

namespace hy::ledger {

namespace {

QString u(const char *text)
{
    return QString::fromUtf8(text);
}

const QString kIssue = u("发卡管理");
const QString kRecharge = u("充值管理");
const QString kSale = u("消费管理");
const QString kReversal = u("冲账管理");
const QString kReturn = u("退卡管理");
const QString kCarryOver = u("积分结转");
const QString kAdjustment = u("积分增减");
const QString kExchange = u("兑换礼品");
const QString kExchangeUndo = u("取消兑换");
const QString kWalkIn = u("散客消费");
const QString kPending = u("卡消费");

// Half of the smallest stored step: figures closer than this are the same.
constexpr double kTolerance = 0.005;

bool same(double a, double b)
{
    return std::abs(a - b) < kTolerance;
}

qint64 hundredths(double v)
{
    return std::llround(v * 100);
}

QString yuanText(double hundredthsValue)
{
    return fmt::fixed2(hundredthsValue / 100.0);
}

QString plainText(double v)
{
    return fmt::fixed2(v);
}

// Rows of one statement, read through the engine where it is SQLite (the
// journal of a large shop is hundreds of thousands of rows), else through
// the SQL layer.
class RowReader {
public:
    RowReader(const QSqlDatabase &db, const QString &sql, const QVariantMap &binds)
    {
        if (sqlite3 *handle = SqliteCursor::handleOf(db)) {
            m_cursor = std::make_unique<SqliteCursor>();
            m_cursor->open(handle, sql, binds);
        } else {
            m_query = exec(db, sql, binds);
        }
    }
    bool next(QVariantList &row)
    {
        if (m_cursor) {
            if (m_cursor->next(row))
                return true;
            if (!m_cursor->error().isEmpty())
                throw DbError(m_cursor->error());
            return false;
        }
        if (!m_query.next())
            return false;
        row.clear();
        for (int i = 0, n = m_query.record().count(); i < n; ++i)
            row << m_query.value(i);
        return true;
    }

private:
    std::unique_ptr<SqliteCursor> m_cursor;
    QSqlQuery m_query;
};

// One journal row with the sale it names (for sale rows and the
// conversions an earlier checkout wrote as carry-over rows).
struct JournalRow {
    qint64 id = 0;
    QString cardId;
    QString opType;
    double amount = 0;           // hundredths
    double gift = 0;             // zsje, yuan
    double points = 0;           // kycs, points
    qint64 sale = 0;             // ConsumeSN
    std::optional<double> money; // yebd, hundredths; none on rows written before it was kept
    double typeGiftPoints = 0;   // the card type's gift points (rows before `yebd`)
    bool saleExists = false;
    QString saleCard;
    double saleCardMoney = 0;  // realcard, yuan
    double saleGift = 0;       // cardzsje, yuan
    double salePoints = 0;     // CurrJF, hundredths
    double saleConversion = 0; // jffx, yuan
    double salePaid = 0;       // RealFeeTotal, yuan
};

JournalRow readJournalRow(const QVariantList &r)
{
    JournalRow j;
    j.id = r.at(0).toLongLong();
    j.cardId = r.at(1).toString();
    j.opType = r.at(2).toString();
    j.amount = r.at(3).toDouble();
    j.gift = r.at(4).toDouble();
    j.points = r.at(5).toDouble();
    j.sale = r.at(6).toLongLong();
    if (!r.at(7).isNull())
        j.money = r.at(7).toDouble();
    j.typeGiftPoints = r.at(8).toDouble();
    j.saleExists = !r.at(9).isNull();
    j.saleCard = r.at(10).toString();
    j.saleCardMoney = r.at(11).toDouble();
    j.saleGift = r.at(12).toDouble();
    j.salePoints = r.at(13).toDouble();
    j.saleConversion = r.at(14).toDouble();
    j.salePaid = r.at(15).toDouble();
    return j;
}

// What a card's journal makes its figures.
struct CardFigures {
    double balance = 0;        // hundredths, since the last return
    double gift = 0;           // yuan, since the last return
    double points = 0;         // hundredths, since the last return
    double totalPoints = 0;    // hundredths, whole life
    double spending = 0;       // hundredths, whole life
    double runningBalance = 0; // hundredths, every row (a return takes it to 0)
};

// What a sale row did, kept until its reversal shows up.
struct SaleEffect {
    qint64 rowId = 0;
    bool recorded = false; // written with `yebd`
    double money = 0;
    double gift = 0;
    double points = 0;
};

class Checker {
public:
    Checker(Report &report, bool giftMerged) : m_report(report), m_giftMerged(giftMerged) {}

    void startCard(const QString &cardId)
    {
        m_cardId = cardId;
        m_figures = CardFigures();
        m_openSales.clear();
    }

    void row(const JournalRow &j)
    {
        ++m_report.journalRows;
        const bool recorded = j.money.has_value();
        const double money = j.money.value_or(0);
        if (j.opType == kReturn) {
            closeReturn(j);
            return;
        }
        if (j.opType == kIssue || j.opType == kRecharge) {
            const double paidIn = j.amount;
            const double merged = paidIn + hundredths(j.gift);
            double effect = recorded ? money : (m_giftMerged ? merged : paidIn);
            if (recorded && !same(money, paidIn) && !same(money, merged)) {
                journal(j, u("yebd(卡内金额)"), yuanText(paidIn) + u(" 或 ") + yuanText(merged), yuanText(money));
                effect = money;
            }
            m_figures.balance += effect;
            m_figures.runningBalance += effect;
            m_figures.gift += j.gift;
            if (j.opType == kIssue) {
                const double given = (recorded ? j.points : j.typeGiftPoints) * 100;
                m_figures.points += given;
                m_figures.totalPoints += given;
            }
            return;
        }
        if (j.opType == kSale) {
            saleRow(j);
            return;
        }
        if (j.opType == kReversal) {
            reversalRow(j);
            return;
        }
        if (j.opType == kCarryOver) {
            // An earlier checkout wrote its automatic conversion as a
            // carry-over row of the sale; it went with its sale when that
            // was reversed.
            if (!recorded && j.sale != 0 && !j.saleExists)
                return;
            if (recorded && !same(money, j.amount))
                journal(j, u("yebd(卡内金额)"), yuanText(j.amount), yuanText(money));
            m_figures.balance += j.amount;
            m_figures.runningBalance += j.amount;
            m_figures.points -= j.points * 100;
            return;
        }
        if (recorded && !same(money, 0))
            journal(j, u("yebd(卡内金额)"), yuanText(0), yuanText(money));
        if (j.opType == kAdjustment) {
            m_figures.points += j.amount;
            m_figures.totalPoints += j.amount;
        } else if (j.opType == kExchange) {
            m_figures.points -= j.amount;
        } else if (j.opType == kExchangeUndo) {
            m_figures.points += j.amount;
        }
    }

    // The card's own row, once its journal has been read (`stored` empty:
    // a journal without its card).
    void finishCard(const std::optional<QVariantList> &stored)
    {
        for (const SaleEffect &open : std::as_const(m_openSales))
            m_report.disagreements.push_back(
                {u("流水[") + QString::number(open.rowId) + u("]"), u("冲账管理"), u("消费单据的冲账"), u("无")});
        m_openSales.clear();
        if (m_cardId == kWalkIn || !stored)
            return;
        ++m_report.cards;
        const QVariantList &c = *stored;
        const auto compare = [&](const QString &figure, double expected, double actual, bool inHundredths) {
            if (!same(expected, actual))
                m_report.disagreements.push_back({u("会员卡[") + m_cardId + u("]"), figure,
                                                  inHundredths ? yuanText(expected) : plainText(expected),
                                                  inHundredths ? yuanText(actual) : plainText(actual)});
        };
        compare(u("Balance(卡内余额)"), m_figures.balance, c.at(1).toDouble(), true);
        compare(u("zsje(赠送余额)"), m_figures.gift, c.at(2).toDouble(), false);
        compare(u("CurrentScore(当前积分)"), m_figures.points, c.at(3).toDouble(), true);
        compare(u("TotalScore(累计积分)"), m_figures.totalPoints, c.at(4).toDouble(), true);
        compare(u("TotalExpenditure(累计消费)"), m_figures.spending, c.at(5).toDouble(), true);
    }

private:
    void journal(const JournalRow &j, const QString &figure, const QString &expected, const QString &stored)
    {
        m_report.disagreements.push_back({u("流水[") + QString::number(j.id) + u("]"), figure, expected, stored});
    }

    void saleRow(const JournalRow &j)
    {
        if (!j.saleExists) {
            // Reversed: what it did comes back with its reversal row.
            SaleEffect e;
            e.rowId = j.id;
            e.recorded = j.money.has_value();
            e.money = j.money.value_or(0);
            e.gift = j.gift;
            e.points = j.points;
            m_openSales.insert(j.sale, e);
            apply(e, 1);
            return;
        }
        if (j.saleCard != j.cardId)
            journal(j, u("CardID(卡号)"), j.saleCard, j.cardId);
        if (!same(j.amount, hundredths(j.salePaid)))
            journal(j, u("Amount(金额)"), yuanText(hundredths(j.salePaid)), yuanText(j.amount));
        m_figures.spending += hundredths(j.salePaid);
        m_figures.totalPoints += j.salePoints;
        if (m_cardId == kWalkIn)
            return;
        const double cardMoney = -static_cast<double>(hundredths(j.saleCardMoney));
        if (!j.money) {
            // The conversion of an earlier checkout has a row of its own.
            m_figures.balance += cardMoney;
            m_figures.runningBalance += cardMoney;
            m_figures.gift -= j.saleGift;
            m_figures.points += j.salePoints;
            return;
        }
        // The automatic conversion turned the sale's points into money: the
        // sale keeps no points then.
        const bool converted = j.saleConversion != 0;
        SaleEffect e;
        e.money = cardMoney + hundredths(j.saleConversion);
        e.gift = j.saleGift;
        e.points = converted ? 0 : j.salePoints / 100.0;
        if (!same(*j.money, e.money))
            journal(j, u("yebd(卡内金额)"), yuanText(e.money), yuanText(*j.money));
        if (!same(j.gift, e.gift))
            journal(j, u("zsje(赠送金额)"), plainText(e.gift), plainText(j.gift));
        if (!same(j.points, e.points))
            journal(j, u("kycs(积分)"), plainText(e.points), plainText(j.points));
        apply(e, 1);
    }

    void reversalRow(const JournalRow &j)
    {
        const auto open = m_openSales.find(j.sale);
        if (open == m_openSales.end()) {
            journal(j, u("ConsumeSN(单据号)"), u("此前冲销的消费流水"), QString::number(j.sale));
            return;
        }
        const SaleEffect sale = *open;
        m_openSales.erase(open);
        if (!sale.recorded || !j.money) {
            // Rows of before `yebd`: the reversal gave back what its sale
            // took, whatever that was; both count for nothing.
            apply(sale, -1);
            return;
        }
        SaleEffect back;
        back.money = *j.money;
        back.gift = j.gift;
        back.points = j.points;
        if (!same(back.money, -sale.money))
            journal(j, u("yebd(卡内金额)"), yuanText(-sale.money), yuanText(back.money));
        if (!same(back.gift, sale.gift))
            journal(j, u("zsje(赠送金额)"), plainText(sale.gift), plainText(back.gift));
        if (!same(back.points, sale.points))
            journal(j, u("kycs(积分)"), plainText(sale.points), plainText(back.points));
        back.gift = -back.gift;
        back.points = -back.points;
        apply(back, 1);
    }

    // A sale's effect on the card's current figures (`sign` -1 takes it
    // back). Gift money and points of a sale row are what it took and kept.
    void apply(const SaleEffect &e, int sign)
    {
        if (m_cardId == kWalkIn)
            return;
        m_figures.balance += sign * e.money;
        m_figures.runningBalance += sign * e.money;
        m_figures.gift -= sign * e.gift;
        m_figures.points += sign * e.points * 100;
    }

    void closeReturn(const JournalRow &j)
    {
        if (j.money) {
            // What the return took off is what the card held; what it handed
            // back is that, less the gift money when that was in it.
            const double held = m_figures.runningBalance;
            if (!same(*j.money, -held))
                journal(j, u("yebd(卡内金额)"), yuanText(-held), yuanText(*j.money));
            const double handedBack = -*j.money;
            if (!same(j.amount, handedBack) && !same(j.amount, handedBack - hundredths(j.gift)))
                journal(j, u("Amount(退还金额)"), yuanText(handedBack), yuanText(j.amount));
            if (!same(j.gift, m_figures.gift))
                journal(j, u("zsje(退还赠送)"), plainText(m_figures.gift), plainText(j.gift));
            if (!same(j.points * 100, m_figures.points))
                journal(j, u("kycs(清零积分)"), plainText(m_figures.points / 100), plainText(j.points));
        }
        m_figures.balance = 0;
        m_figures.gift = 0;
        m_figures.points = 0;
        m_figures.runningBalance = 0;
    }

    Report &m_report;
    const bool m_giftMerged;
    QString m_cardId;
    CardFigures m_figures;
    QHash<qint64, SaleEffect> m_openSales;
};

} // namespace

QString Disagreement::text() const
{
    QString t = subject + u(" ") + figure + u(": ");
    if (!expected.isEmpty())
        t += u("应为 ") + expected + u(", ");
    return t + u("实为 ") + stored;
}

Report check(const QSqlDatabase &db)
{
    Report report;
    const bool giftMerged = settings::sysParam(db, QStringLiteral("hbje")) == settings::off();
    Checker checker(report, giftMerged);

    // Cards and journal are read side by side, both in card-number order.
    RowReader cards(db,
                    u("SELECT CardID, Balance, zsje, CurrentScore, TotalScore, TotalExpenditure FROM CardInfo"
                      " ORDER BY CardID"),
                    {});
    RowReader rows(db,
                   u("SELECT b.ID, b.CardID, b.OpType, b.Amount, b.zsje, b.kycs, b.ConsumeSN, b.yebd,"
                     " CASE WHEN b.OpType = :issue AND b.yebd IS NULL"
                     "   THEN (SELECT t.clxzsjf FROM RebateInfo t WHERE t.CardType = b.CardType) END,"
                     " m.ConsumeSN, m.CardID, m.realcard, m.cardzsje, m.CurrJF, m.jffx, m.RealFeeTotal"
                     " FROM CardBill b LEFT JOIN ConsumeMaster m ON b.ConsumeSN <> 0 AND m.ConsumeSN = b.ConsumeSN"
                     " AND b.OpType IN (:sale, :carry)"
                     " ORDER BY b.CardID, b.ID"),
                   {{u(":issue"), kIssue}, {u(":sale"), kSale}, {u(":carry"), kCarryOver}});

    QVariantList card, raw;
    bool haveCard = cards.next(card);
    JournalRow pending;
    bool havePending = rows.next(raw);
    if (havePending)
        pending = readJournalRow(raw);

    // Cards before the next journal card: cards without a journal.
    const auto cardsBefore = [&](const QString &limit, bool all) {
        while (haveCard && (all || card.at(0).toString() < limit)) {
            checker.startCard(card.at(0).toString());
            checker.finishCard(card);
            haveCard = cards.next(card);
        }
    };
    while (havePending) {
        const QString cardId = pending.cardId;
        cardsBefore(cardId, false);
        checker.startCard(cardId);
        while (havePending && pending.cardId == cardId) {
            checker.row(pending);
            havePending = rows.next(raw);
            if (havePending)
                pending = readJournalRow(raw);
        }
        if (haveCard && card.at(0).toString() == cardId) {
            checker.finishCard(card);
            haveCard = cards.next(card);
        } else {
            checker.finishCard(std::nullopt);
        }
    }
    cardsBefore(QString(), true);

    // Every settled sale has its journal row.
    RowReader unbooked(db,
                       u("SELECT m.ConsumeSN, m.CardID FROM ConsumeMaster m WHERE m.CardID <> :pending"
                         " AND NOT EXISTS (SELECT 1 FROM CardBill b WHERE b.ConsumeSN = m.ConsumeSN"
                         " AND b.OpType = :sale)"),
                       {{u(":pending"), kPending}, {u(":sale"), kSale}});
    QVariantList s;
    while (unbooked.next(s))
        report.disagreements.push_back({u("单据[") + s.at(0).toString() + u("]"), u("消费管理"),
                                        u("会员卡[") + s.at(1).toString() + u("]的消费流水"), u("无")});
    report.sales =
        scalar(db, u("SELECT count(*) FROM ConsumeMaster WHERE CardID <> :p"), {{u(":p"), kPending}}).toLongLong();
    return report;
}

} // namespace hy::ledger
