#include "ledger.h"

#include "core/database.h"
#include "core/settings.h"
#include "core/sql_text.h"
#include "core/sqlite_cursor.h"
#include "core/text_format.h"

#include <QHash>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QVariantList>

#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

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
const std::string kPendingUtf8 = kPending.toStdString();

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
// journal of a large shop is hundreds of thousands of rows: its values are
// read straight from the statement), else through the SQL layer.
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
    bool next()
    {
        if (m_cursor) {
            if (m_cursor->step())
                return true;
            if (!m_cursor->error().isEmpty())
                throw DbError(m_cursor->error());
            return false;
        }
        if (m_query.next())
            return true;
        // A server sends the rows one by one: a failure on the way ends
        // them early, and must not pass for the end of the table.
        if (m_query.lastError().isValid())
            throw DbError(sqlErrorText(m_query.lastError()));
        return false;
    }
    bool isNull(int i) const
    {
        return m_cursor ? sqlite3_column_type(m_cursor->statement(), i) == SQLITE_NULL : m_query.isNull(i);
    }
    qint64 integer(int i) const
    {
        if (m_cursor) {
            sqlite3_value *v = sqlite3_column_value(m_cursor->statement(), i);
            if (sqlite3_value_type(v) == SQLITE_INTEGER)
                return sqlite3_value_int64(v);
            return m_cursor->value(i).toLongLong();
        }
        return m_query.value(i).toLongLong();
    }
    double real(int i) const
    {
        if (m_cursor) {
            // One call into the engine per value: a journal holds many.
            sqlite3_value *v = sqlite3_column_value(m_cursor->statement(), i);
            const int type = sqlite3_value_type(v);
            if (type == SQLITE_INTEGER || type == SQLITE_FLOAT || type == SQLITE_NULL)
                return sqlite3_value_double(v);
            return m_cursor->value(i).toDouble();
        }
        return m_query.value(i).toDouble();
    }
    // The value as UTF-8 text, valid until the next row ("" for NULL).
    std::string_view view(int i)
    {
        if (m_cursor) {
            sqlite3_stmt *st = m_cursor->statement();
            if (sqlite3_column_type(st, i) == SQLITE_TEXT) {
                const auto *p = reinterpret_cast<const char *>(sqlite3_column_text(st, i));
                return {p, static_cast<size_t>(sqlite3_column_bytes(st, i))};
            }
        }
        m_text = utf8(i);
        return m_text;
    }
    // The value as UTF-8 text ("" for NULL).
    std::string utf8(int i) const
    {
        if (m_cursor) {
            sqlite3_stmt *st = m_cursor->statement();
            const int type = sqlite3_column_type(st, i);
            if (type == SQLITE_TEXT) {
                const auto *p = reinterpret_cast<const char *>(sqlite3_column_text(st, i));
                return std::string(p, static_cast<size_t>(sqlite3_column_bytes(st, i)));
            }
            return m_cursor->value(i).toString().toStdString();
        }
        return m_query.value(i).toString().toStdString();
    }

private:
    std::unique_ptr<SqliteCursor> m_cursor;
    QSqlQuery m_query;
    std::string m_text;
};

// Card numbers looked up by the text the statement holds, without a copy.
struct TextHash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>()(s); }
};

QString fromUtf8(const std::string &s)
{
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

// What a journal row stands for, from its OpType.
enum class Op { Issue, Recharge, Sale, Reversal, Return, CarryOver, Adjustment, Exchange, ExchangeUndo, Other };

Op opOf(std::string_view type)
{
    static const std::pair<std::string, Op> known[] = {{kIssue.toStdString(), Op::Issue},
                                                       {kRecharge.toStdString(), Op::Recharge},
                                                       {kSale.toStdString(), Op::Sale},
                                                       {kReversal.toStdString(), Op::Reversal},
                                                       {kReturn.toStdString(), Op::Return},
                                                       {kCarryOver.toStdString(), Op::CarryOver},
                                                       {kAdjustment.toStdString(), Op::Adjustment},
                                                       {kExchange.toStdString(), Op::Exchange},
                                                       {kExchangeUndo.toStdString(), Op::ExchangeUndo}};
    for (const auto &[text, op] : known) {
        if (text == type)
            return op;
    }
    return Op::Other;
}

// A settled sale, as far as the books need it.
struct Sale {
    qint64 id = 0;         // ConsumeSN
    std::string card;      // CardID, UTF-8
    double cardMoney = 0;  // realcard, yuan
    double gift = 0;       // cardzsje, yuan
    double points = 0;     // CurrJF, hundredths
    double conversion = 0; // jffx, yuan
    double paid = 0;       // RealFeeTotal, yuan
    bool pending = false;  // still open at the till
    bool booked = false;   // its sale row was read
};

// One journal row with the sale it names (for sale rows and the
// conversions an earlier checkout wrote as carry-over rows).
struct JournalRow {
    qint64 id = 0;
    std::string cardId; // UTF-8
    Op op = Op::Other;
    double amount = 0;             // hundredths
    double gift = 0;               // zsje, yuan
    double points = 0;             // kycs, points
    qint64 sale = 0;               // ConsumeSN
    std::optional<double> money;   // yebd, hundredths; none on rows written before it was kept
    double typeGiftPoints = 0;     // the card type's gift points (rows before `yebd`)
    const Sale *settled = nullptr; // the sale a sale or carry-over row names, while it exists
};

// The sale numbered `id` among `sales` (in number order), or null.
Sale *findSale(std::vector<Sale> &sales, qint64 id)
{
    const auto it =
        std::lower_bound(sales.begin(), sales.end(), id, [](const Sale &s, qint64 key) { return s.id < key; });
    return it != sales.end() && it->id == id ? &*it : nullptr;
}

JournalRow readJournalRow(RowReader &r, std::vector<Sale> &sales)
{
    JournalRow j;
    j.id = r.integer(0);
    j.cardId = r.utf8(1);
    j.op = opOf(r.view(2));
    j.amount = r.real(3);
    j.gift = r.real(4);
    j.points = r.real(5);
    j.sale = r.integer(6);
    if (!r.isNull(7))
        j.money = r.real(7);
    // The type's gift points come only with issue rows, the sale only with
    // sale and carry-over rows: the other rows hold nothing there.
    if (j.op == Op::Issue)
        j.typeGiftPoints = r.real(8);
    if ((j.op == Op::Sale || j.op == Op::CarryOver) && j.sale != 0) {
        if (Sale *sale = findSale(sales, j.sale)) {
            j.settled = sale;
            if (j.op == Op::Sale)
                sale->booked = true;
        }
    }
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

// A card as stored.
struct StoredCard {
    double balance = 0;     // Balance, hundredths
    double gift = 0;        // zsje, yuan
    double points = 0;      // CurrentScore, hundredths
    double totalPoints = 0; // TotalScore, hundredths
    double spending = 0;    // TotalExpenditure, hundredths
};

// One card while its journal is read: the journal is read in row order, so
// the rows of all cards come mixed, each to its own card's state.
struct CardState {
    QString cardId;
    bool walkIn = false;
    CardFigures figures;
    QHash<qint64, SaleEffect> openSales;
    std::vector<Disagreement> found; // what its rows showed, in row order
    std::optional<StoredCard> stored;
};

class Checker {
public:
    Checker(Report &report, bool giftMerged) : m_report(report), m_giftMerged(giftMerged) {}

    void startCard(CardState &card) { m_card = &card; }

    void row(const JournalRow &j)
    {
        ++m_report.journalRows;
        const bool recorded = j.money.has_value();
        const double money = j.money.value_or(0);
        if (j.op == Op::Return) {
            closeReturn(j);
            return;
        }
        if (j.op == Op::Issue || j.op == Op::Recharge) {
            const double paidIn = j.amount;
            const double merged = paidIn + hundredths(j.gift);
            double effect = recorded ? money : (m_giftMerged ? merged : paidIn);
            if (recorded && !same(money, paidIn) && !same(money, merged)) {
                journal(j, u("yebd(卡内金额)"), yuanText(paidIn) + u(" 或 ") + yuanText(merged), yuanText(money));
                effect = money;
            }
            m_card->figures.balance += effect;
            m_card->figures.runningBalance += effect;
            m_card->figures.gift += j.gift;
            if (j.op == Op::Issue) {
                const double given = (recorded ? j.points : j.typeGiftPoints) * 100;
                m_card->figures.points += given;
                m_card->figures.totalPoints += given;
            }
            return;
        }
        if (j.op == Op::Sale) {
            saleRow(j);
            return;
        }
        if (j.op == Op::Reversal) {
            reversalRow(j);
            return;
        }
        if (j.op == Op::CarryOver) {
            // An earlier checkout wrote its automatic conversion as a
            // carry-over row of the sale; it went with its sale when that
            // was reversed.
            if (!recorded && j.sale != 0 && !j.settled)
                return;
            if (recorded && !same(money, j.amount))
                journal(j, u("yebd(卡内金额)"), yuanText(j.amount), yuanText(money));
            m_card->figures.balance += j.amount;
            m_card->figures.runningBalance += j.amount;
            m_card->figures.points -= j.points * 100;
            return;
        }
        if (recorded && !same(money, 0))
            journal(j, u("yebd(卡内金额)"), yuanText(0), yuanText(money));
        if (j.op == Op::Adjustment) {
            m_card->figures.points += j.amount;
            m_card->figures.totalPoints += j.amount;
        } else if (j.op == Op::Exchange) {
            m_card->figures.points -= j.amount;
        } else if (j.op == Op::ExchangeUndo) {
            m_card->figures.points += j.amount;
        }
    }

    // The card's own row, once its journal has been read (`stored` empty:
    // a journal without its card).
    void finishCard(const std::optional<StoredCard> &stored)
    {
        for (Disagreement &d : m_card->found)
            m_report.disagreements.push_back(std::move(d));
        m_card->found.clear();
        for (const SaleEffect &open : std::as_const(m_card->openSales))
            m_report.disagreements.push_back(
                {u("流水[") + QString::number(open.rowId) + u("]"), u("冲账管理"), u("消费单据的冲账"), u("无")});
        m_card->openSales.clear();
        if (m_card->walkIn || !stored)
            return;
        ++m_report.cards;
        const StoredCard &c = *stored;
        const auto compare = [&](const QString &figure, double expected, double actual, bool inHundredths) {
            if (!same(expected, actual))
                m_report.disagreements.push_back({u("会员卡[") + m_card->cardId + u("]"), figure,
                                                  inHundredths ? yuanText(expected) : plainText(expected),
                                                  inHundredths ? yuanText(actual) : plainText(actual)});
        };
        compare(u("Balance(卡内余额)"), m_card->figures.balance, c.balance, true);
        compare(u("zsje(赠送余额)"), m_card->figures.gift, c.gift, false);
        compare(u("CurrentScore(当前积分)"), m_card->figures.points, c.points, true);
        compare(u("TotalScore(累计积分)"), m_card->figures.totalPoints, c.totalPoints, true);
        compare(u("TotalExpenditure(累计消费)"), m_card->figures.spending, c.spending, true);
    }

private:
    void journal(const JournalRow &j, const QString &figure, const QString &expected, const QString &stored)
    {
        m_card->found.push_back({u("流水[") + QString::number(j.id) + u("]"), figure, expected, stored});
    }

    void saleRow(const JournalRow &j)
    {
        if (!j.settled) {
            // Reversed: what it did comes back with its reversal row.
            SaleEffect e;
            e.rowId = j.id;
            e.recorded = j.money.has_value();
            e.money = j.money.value_or(0);
            e.gift = j.gift;
            e.points = j.points;
            m_card->openSales.insert(j.sale, e);
            apply(e, 1);
            return;
        }
        if (j.settled->card != j.cardId)
            journal(j, u("CardID(卡号)"), fromUtf8(j.settled->card), fromUtf8(j.cardId));
        if (!same(j.amount, hundredths(j.settled->paid)))
            journal(j, u("Amount(金额)"), yuanText(hundredths(j.settled->paid)), yuanText(j.amount));
        m_card->figures.spending += hundredths(j.settled->paid);
        m_card->figures.totalPoints += j.settled->points;
        if (m_card->walkIn)
            return;
        const double cardMoney = -static_cast<double>(hundredths(j.settled->cardMoney));
        if (!j.money) {
            // The conversion of an earlier checkout has a row of its own.
            m_card->figures.balance += cardMoney;
            m_card->figures.runningBalance += cardMoney;
            m_card->figures.gift -= j.settled->gift;
            m_card->figures.points += j.settled->points;
            return;
        }
        // The automatic conversion turned the sale's points into money: the
        // sale keeps no points then.
        const bool converted = j.settled->conversion != 0;
        SaleEffect e;
        e.money = cardMoney + hundredths(j.settled->conversion);
        e.gift = j.settled->gift;
        e.points = converted ? 0 : j.settled->points / 100.0;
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
        const auto open = m_card->openSales.find(j.sale);
        if (open == m_card->openSales.end()) {
            journal(j, u("ConsumeSN(单据号)"), u("此前冲销的消费流水"), QString::number(j.sale));
            return;
        }
        const SaleEffect sale = *open;
        m_card->openSales.erase(open);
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
        if (m_card->walkIn)
            return;
        m_card->figures.balance += sign * e.money;
        m_card->figures.runningBalance += sign * e.money;
        m_card->figures.gift -= sign * e.gift;
        m_card->figures.points += sign * e.points * 100;
    }

    void closeReturn(const JournalRow &j)
    {
        if (j.money) {
            // What the return took off is what the card held; what it handed
            // back is that, less the gift money when that was in it.
            const double held = m_card->figures.runningBalance;
            if (!same(*j.money, -held))
                journal(j, u("yebd(卡内金额)"), yuanText(-held), yuanText(*j.money));
            const double handedBack = -*j.money;
            if (!same(j.amount, handedBack) && !same(j.amount, handedBack - hundredths(j.gift)))
                journal(j, u("Amount(退还金额)"), yuanText(handedBack), yuanText(j.amount));
            if (!same(j.gift, m_card->figures.gift))
                journal(j, u("zsje(退还赠送)"), plainText(m_card->figures.gift), plainText(j.gift));
            if (!same(j.points * 100, m_card->figures.points))
                journal(j, u("kycs(清零积分)"), plainText(m_card->figures.points / 100), plainText(j.points));
        }
        m_card->figures.balance = 0;
        m_card->figures.gift = 0;
        m_card->figures.points = 0;
        m_card->figures.runningBalance = 0;
    }

    Report &m_report;
    const bool m_giftMerged;
    CardState *m_card = nullptr;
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

    // Each table is read once, in the order it is stored: every card, then
    // the journal row by row (each row to its card, the sale it names
    // joined), then the settled sales. The cards are then finished in
    // card-number order.
    std::unordered_map<std::string, CardState, TextHash, std::equal_to<>> cards;
    const auto stateOf = [&](std::string_view cardId) -> CardState & {
        auto it = cards.find(cardId);
        if (it == cards.end()) {
            it = cards.try_emplace(std::string(cardId)).first;
            it->second.cardId = QString::fromUtf8(cardId.data(), static_cast<qsizetype>(cardId.size()));
            it->second.walkIn = it->second.cardId == kWalkIn;
        }
        return it->second;
    };
    {
        RowReader stored(
            db, u("SELECT CardID, Balance, zsje, CurrentScore, TotalScore, TotalExpenditure FROM CardInfo"), {});
        cards.reserve(1 << 16);
        while (stored.next())
            stateOf(stored.view(0)).stored =
                StoredCard{stored.real(1), stored.real(2), stored.real(3), stored.real(4), stored.real(5)};
    }

    // The sales, in number order, to join each sale row to its sale.
    std::vector<Sale> sales;
    {
        RowReader stored(db,
                         u("SELECT ConsumeSN, CardID, realcard, cardzsje, CurrJF, jffx, RealFeeTotal FROM ConsumeMaster"
                           " ORDER BY ConsumeSN"),
                         {});
        while (stored.next()) {
            Sale sale;
            sale.id = stored.integer(0);
            sale.card = stored.utf8(1);
            sale.cardMoney = stored.real(2);
            sale.gift = stored.real(3);
            sale.points = stored.real(4);
            sale.conversion = stored.real(5);
            sale.paid = stored.real(6);
            sale.pending = sale.card == kPendingUtf8;
            sales.push_back(std::move(sale));
        }
    }
    {
        RowReader rows(db,
                       u("SELECT b.ID, b.CardID, b.OpType, b.Amount, b.zsje, b.kycs, b.ConsumeSN, b.yebd,"
                         " CASE WHEN b.OpType = :issue AND b.yebd IS NULL"
                         "   THEN (SELECT t.clxzsjf FROM RebateInfo t WHERE t.CardType = b.CardType) END"
                         " FROM CardBill b ORDER BY b.ID"),
                       {{u(":issue"), kIssue}});
        while (rows.next()) {
            const JournalRow j = readJournalRow(rows, sales);
            CardState &card = stateOf(j.cardId);
            checker.startCard(card);
            checker.row(j);
        }
    }

    std::vector<const std::string *> order;
    order.reserve(cards.size());
    for (const auto &[cardId, state] : cards)
        order.push_back(&cardId);
    // Card numbers in the database's own order of text: by their UTF-8 bytes.
    std::sort(order.begin(), order.end(), [](const std::string *a, const std::string *b) { return *a < *b; });
    for (const std::string *cardId : order) {
        CardState &card = cards.at(*cardId);
        checker.startCard(card);
        // A card without a journal must hold nothing; a journal without its
        // card has only its rows to answer for.
        checker.finishCard(card.stored);
    }

    // Every settled sale has its journal row.
    for (const Sale &sale : sales) {
        if (sale.pending)
            continue;
        ++report.sales;
        if (!sale.booked)
            report.disagreements.push_back({u("单据[") + QString::number(sale.id) + u("]"), u("消费管理"),
                                            u("会员卡[") + fromUtf8(sale.card) + u("]的消费流水"), u("无")});
    }
    return report;
}

} // namespace hy::ledger
