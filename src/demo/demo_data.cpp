/*
 * Fills an empty shop database with a reproducible demo history: card types, goods, operators,
 * members, and several days of card operations, sales and back-office records, all inside one
 * transaction. `Builder::run` calls the steps in a fixed order, and each step reads ids and member
 * state left by the earlier ones. Three splitmix64 sequences drive the choices, one each for core
 * events, card operations and back-office rows, so adding or removing draws in one area leaves the
 * other areas unchanged. `Stmt` prepares each insert once and runs it row by row on SQLite; on a
 * server database it runs every call as its own query and reads new ids through RETURNING. Members
 * are kept in memory while the history runs, and their final balances, points and card numbers are
 * written in `finish`.
 */
#include "demo_data.h"

#include "core/database.h"
#include "core/password_hash.h"
#include "core/purviews.h"
#include "core/server_schema.h"
#include "core/settings.h"
#include "core/sql_text.h"
#include "core/text_format.h"

#include "cards/card_lifecycle.h"
#include "points/points_texts.h"
#include "sales/reversal.h"

#include <QSqlError>
#include <QSqlQuery>

#include <algorithm>
#include <array>
#include <cstdio>
#include <deque>
#include <memory>
#include <vector>

namespace hy::demo {

namespace {

// Turns a UTF-8 source literal into a QString; the Chinese names and pick-list entries in this
// file all go through it.
QString u(const char *s)
{
    return QString::fromUtf8(s);
}

// splitmix64: the same sequence on every platform and compiler.
class Rng {
public:
    explicit Rng(quint64 seed) : m_state(seed) {}
    quint64 next()
    {
        // Adds a fixed odd increment to the state and then mixes the result, so each call yields
        // the next value of one seed's fixed sequence.
        quint64 z = (m_state += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }
    // Returns 0 for n ≤ 0, so an empty range never divides by zero; otherwise it reduces the
    // 64-bit value modulo n, giving 0..n-1.
    int below(int n) { return n <= 0 ? 0 : static_cast<int>(next() % static_cast<quint64>(n)); }
    // Both ends are included: between(40, 55) reduces modulo 16 and gives one of 40..55.
    int between(int lo, int hi) { return lo + below(hi - lo + 1); }
    // True in `percent` cases out of 100: chance(25) holds when below(100) gives 0..24.
    bool chance(int percent) { return below(100) < percent; }
    template <typename T>
    const T &pick(const std::vector<T> &v)
    {
        // Picks a uniformly indexed element; the vector must not be empty, because below(0)
        // returns 0 and v[0] would then be read.
        return v[static_cast<size_t>(below(static_cast<int>(v.size())))];
    }

private:
    quint64 m_state;
};

// One prepared statement run many times. The SQL is written with "?" for
// each value; they are bound by generated names (":p0", ":p1"...), which
// Qt's SQLite driver binds with a plain lookup, where positional binding
// formats a name per value. On a server each run is a statement of its own
// with its values written in; `key` names the column whose new value lastId
// gives.
class Stmt {
public:
    // Each '?' becomes ":p0", ":p1"... from left to right. The search restarts at the replaced
    // position, and the inserted name holds no '?', so the loop ends after the last marker.
    Stmt(const QSqlDatabase &db, const char *sql, const char *key = nullptr) : m_db(db), m_q(db), m_server(isServer(db))
    {
        QString text = QString::fromUtf8(sql);
        for (qsizetype at = text.indexOf(QLatin1Char('?')); at >= 0; at = text.indexOf(QLatin1Char('?'), at)) {
            const QString name = QStringLiteral(":p") + QString::number(m_names.size());
            text.replace(at, 1, name);
            m_names << name;
        }
        // On a server nothing is prepared here; with a key the text gains a RETURNING clause, so
        // the inserted row's id arrives as a result row.
        if (m_server) {
            m_sql = key ? text + QStringLiteral(" RETURNING ") + QLatin1String(key) : text;
            return;
        }
        // The SQLite path prepares once and throws DbError when the text does not compile, so a
        // wrong statement fails at construction rather than on its first row.
        m_q.setForwardOnly(true);
        if (!m_q.prepare(text))
            throw DbError(sqlErrorText(m_q.lastError()));
    }
    // Values must come in the order of the '?' markers; the i-th value is bound to the name made
    // for the i-th marker.
    void run(std::initializer_list<QVariant> values)
    {
        if (m_server) {
            QVariantMap binds;
            qsizetype i = 0;
            for (const QVariant &v : values)
                binds.insert(m_names.at(i++), v);
            runQuery(m_q, m_db, m_sql, binds);
            // The server's new id is the first column of the first result row (the RETURNING
            // column); a statement with no key returns no row and leaves 0.
            m_lastId = m_q.next() ? m_q.value(0).toLongLong() : 0;
            return;
        }
        qsizetype i = 0;
        for (const QVariant &v : values)
            m_q.bindValue(m_names.at(i++), v);
        if (!m_q.exec())
            throw DbError(sqlErrorText(m_q.lastError()));
    }
    // On SQLite the id comes from the driver's last insert id, on a server from the value saved by
    // the last run.
    qint64 lastId() const { return m_server ? m_lastId : m_q.lastInsertId().toLongLong(); }

private:
    QSqlDatabase m_db;
    QSqlQuery m_q;
    QStringList m_names;
    bool m_server = false;
    QString m_sql;
    qint64 m_lastId = 0;
};

// A moment of the shop's history: a day and the seconds into it.
struct Stamp {
    QDate day;
    int secs = 0;
    // Orders by day first and then by seconds, so 23:59 of one day sorts before 00:01 of the next.
    bool operator<(const Stamp &o) const { return day != o.day ? day < o.day : secs < o.secs; }
};

// "YYYY-MM-DD HH:MM:SS" without the cost of a date format string per row.
QString text(const Stamp &s)
{
    // For 34230 seconds: 34230/3600 = 9 hours, 34230/60 % 60 = 30 minutes, 34230 % 60 = 30
    // seconds, so the day plus "09:30:30".
    char buf[32];
    const int n = std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", s.day.year(), s.day.month(),
                                s.day.day(), s.secs / 3600, s.secs / 60 % 60, s.secs % 60);
    return QString::fromLatin1(buf, n);
}

// Turns a hundredths amount into money and formats it with two decimals for log texts.
QString yuanText(qint64 cents)
{
    return fmt::fixed2(money::fromCents(cents));
}

// One card type; its fields feed the RebateInfo insert, and id holds the CardType key returned for
// that row, which later rows reference.
struct CardType {
    const char *name;
    int rebate;        // per cent paid
    int days;          // validity of a new card, 0 = unlimited
    int moneyPerPoint; // jfgz
    int presale;       // ysj, opening amount proposed at issue
    int gift;          // clxzsje
    int giftPoints;    // clxzsjf
    int deposit;       // clxkyj
    int share;         // per cent of members holding it
    qint64 id = 0;
};

// One goods category; prices are whole yuan that become cents when picked, and shoeSizes chooses
// the shoe size list over the clothing list.
struct Category {
    const char *name;
    const char *code;
    const char *unit;
    std::vector<const char *> styles;
    std::vector<int> prices;
    bool shoeSizes;
    qint64 id = 0;
};

// One goods row kept in memory; id, code, unit, brand and cost are filled by addGoods and by the
// spinfo insert.
struct Goods {
    qint64 id = 0;
    int category = 0;
    QString name, code, unit, colour, size, brand;
    qint64 priceCents = 0, costCents = 0;
    bool stocked = true, onSale = true;
};

// The in-memory state of one member and card during the history; finish writes it to CustomerInfo
// and CardInfo.
struct Member {
    Stamp issued;
    // The member's number is the first card's; a card change gives the card a new one.
    QString customerId, cardId, name, sex, birthDay, idNumber, mobile, telephone, address;
    int type = 0;
    qint64 balance = 0;     // hundredths
    qint64 gift = 0;        // yuan
    qint64 points = 0;      // hundredths, what is left to spend
    qint64 totalPoints = 0; // hundredths, all ever earned or added
    qint64 spent = 0;       // hundredths
    // Kept as the card type's deposit and zeroed when the card is returned.
    double deposit = 0;
    QDate expiry;
    bool returned = false;
    QString note; // the card's notes: the return remark
};

// A goods that points buy.
struct Exchangeable {
    // The spinfo id of the goods the exchange row names.
    qint64 id = 0;
    QString name;
    double points = 0; // dhjf, whole points a piece
};

// A sale of the day, kept until it can no longer be reversed.
struct RecentSale {
    // Used with the deque of recent sales; reverse only takes a sale whose stamp is before the
    // reversal's.
    Stamp at;
    qint64 sn = 0;
    // Index into the member list, or -1 for a walk-in sale.
    int member = -1;
    qint64 typeId = 0;
    qint64 paid = 0, card = 0, points = 0; // hundredths
    // Kept so a reversal can delete exactly the detail rows of its sale before the master row.
    std::vector<qint64> lines;             // ConsumeDetail ids
};

// The check digit of an 18-digit identity card number (ISO 7064 MOD 11-2).
QChar idCheckDigit(const QString &first17)
{
    // Each of the first 17 digits is weighted by its position; the weighted sum modulo 11 picks
    // the check character.
    static const int weights[17] = {7, 9, 10, 5, 8, 4, 2, 1, 6, 3, 7, 9, 10, 5, 8, 4, 2};
    int sum = 0;
    for (int i = 0; i < 17; ++i)
        sum += (first17.at(i).unicode() - '0') * weights[i];
    // The remainder indexes the character string: a remainder of 0 gives '1' and a remainder of 2
    // gives 'X'.
    return QLatin1Char("10X98765432"[sum % 11]);
}

// Holds every generated entity in memory between steps; one Builder does one population, and run
// is meant to be called once.
class Builder {
public:
    // The main sequence always starts from the same fixed seed, so equal options and the same
    // `now` give the same shop.
    Builder(QSqlDatabase &db, const Options &o)
        : m_db(db), m_o(o), m_rng(0x6875697975616EULL), m_now(o.now.isValid() ? o.now : QDateTime::currentDateTime())
    {
        m_today = m_now.date();
        // Seconds since midnight of `now`; the last day of the history stops at this moment
        // instead of at closing time.
        m_nowSecs = m_now.time().msecsSinceStartOfDay() / 1000;
    }

    // The step order matters: card types and goods need their ids before members and history use
    // them, members must be sorted before history issues them, and finish writes the final member
    // state last.
    Summary run()
    {
        {
            // Takes the first branch row's code and name for the BMMC and fbmbh columns; with no
            // BM row both stay empty strings.
            QSqlQuery bm = exec(m_db, QStringLiteral("SELECT bmbh, bmmc FROM BM LIMIT 1"));
            if (bm.next()) {
                m_branchCode = bm.value(0).toString();
                m_branch = bm.value(1).toString();
            }
        }
        // Inserts the unit, colour, size, shoe size and brand pick lists that the goods fields are
        // drawn from.
        pickLists();
        cardTypes();
        goods();
        operators();
        members();
        history();
        finish();
        return m_summary;
    }

private:
    // Shoe sizes go into the same size table after the clothing sizes, so one list offers both.
    void pickLists()
    {
        Stmt dw(m_db, "INSERT INTO dw(dwmc) VALUES(?)");
        for (const char *s : {"件", "条", "套", "双", "个", "顶"})
            dw.run({u(s)});
        Stmt ys(m_db, "INSERT INTO ysset(ysname) VALUES(?)");
        for (const QString &s : m_colours)
            ys.run({s});
        Stmt cm(m_db, "INSERT INTO cmset(cmname) VALUES(?)");
        for (const QString &s : m_sizes)
            cm.run({s});
        for (const QString &s : m_shoeSizes)
            cm.run({s});
        Stmt pp(m_db, "INSERT INTO ppset(ppname) VALUES(?)");
        for (const QString &s : m_brands)
            pp.run({s});
    }

    // Writes one RebateInfo row per card type. The schedule columns are fixed literals in the SQL,
    // and every type gets the same points-per-yuan rate.
    void cardTypes()
    {
        Stmt st(m_db,
                "INSERT INTO RebateInfo(TypeName, Rebate, FeeTotal, jfgz, jzgz, clxkyj, clxzsje, clxzsjf, ysj,"
                " sd, sdlx, sdnr1, sdnr2, sdnr3, sdnr4, sdnr5, sdnr6, sdnr7, time1, time2, Description)"
                " VALUES(?,?,?,?,?,?,?,?,?,1,1,1,1,1,1,1,1,1,'08:00:00','22:00:00',?)",
                "CardType");
        for (CardType &t : m_types) {
            st.run({u(t.name), t.rebate, t.days, t.moneyPerPoint, kPointsPerYuan, t.deposit, t.gift, t.giftPoints,
                    t.presale, QStringLiteral("演示卡类型")});
            // Card types are referenced later by this id, never by name.
            t.id = st.lastId();
        }
    }

    // Categories, then goods, then the exchange scarf, then the gift list; each insert needs the
    // category ids saved first.
    void goods()
    {
        // The category id is needed by every goods row and by the stock-take and sale detail rows.
        Stmt cat(m_db, "INSERT INTO cplb(cpname, jm, lbbz) VALUES(?,?,?)", "id");
        for (Category &c : m_categories) {
            cat.run({u(c.name), u(c.code), QString()});
            c.id = cat.lastId();
        }
        // A fixed starter set: the same few pieces in every demo shop.
        const struct {
            int category;
            const char *name;
            int price;
            const char *colour;
            const char *size;
        } starter[] = {
            {0, "纯棉圆领T恤", 79, "白色", "M"},       {0, "条纹长袖衬衫", 159, "藏青", "L"},
            {0, "羊毛针织开衫", 299, "米白", "M"},     {1, "修身牛仔裤", 199, "藏青", "30"},
            {1, "休闲卡其裤", 169, "卡其", "32"},      {1, "运动束脚裤", 129, "黑色", "L"},
            {2, "碎花连衣裙", 259, "粉色", "S"},       {2, "百褶半身裙", 189, "黑色", "M"},
            {3, "轻薄羽绒服", 599, "黑色", "L"},       {3, "双排扣风衣", 499, "卡其", "M"},
            {4, "小白板鞋", 269, "白色", "39"},        {4, "切尔西短靴", 399, "黑色", "38"},
            {5, "棉质袜子三双装", 39, "灰色", "均码"}, {5, "羊绒围巾", 159, "红色", "均码"},
            {5, "真皮腰带", 129, "黑色", "均码"},      {5, "针织帽", 59, "灰色", "均码"},
        };
        for (const auto &s : starter) {
            Goods g;
            g.category = s.category;
            g.name = u(s.name);
            g.colour = u(s.colour);
            g.size = u(s.size);
            g.priceCents = s.price * 100LL;
            // Starter goods still draw a brand and a cost ratio from the main sequence in
            // addGoods, so the random goods after them depend on this count.
            addGoods(g);
        }
        // Categories go round-robin: with 6 categories, goods i = 7 is in category 1.
        for (int i = 0; i < m_o.goods; ++i) {
            Goods g;
            g.category = i % static_cast<int>(m_categories.size());
            const Category &c = m_categories[static_cast<size_t>(g.category)];
            g.colour = m_rng.pick(m_colours);
            g.size = c.shoeSizes ? m_rng.pick(m_shoeSizes) : m_rng.pick(m_sizes);
            g.name = g.colour + u(m_rng.pick(c.styles));
            g.priceCents = m_rng.pick(c.prices) * 100LL;
            // About one goods in twenty is off sale; off-sale goods never appear in sales.
            g.onSale = !m_rng.chance(5);
            addGoods(g);
        }
        // A service that is sold but never stocked.
        Goods service;
        // Category 5 is the accessories entry; the service is unstocked, so the stock updates,
        // stock movements and stock-takes skip it.
        service.category = 5;
        service.name = QStringLiteral("改衣服务");
        service.priceCents = 2000;
        service.stocked = false;
        addGoods(service);

        // Opening stock (kc) is 0 here; finish sets the stock left after the history.
        Stmt st(m_db,
                "INSERT INTO spinfo(lbid, spmc, jm, dw, jj, sj, kc, jrkc, jy, dhsp, dhjf, spys, spcc, sppp, bz)"
                " VALUES(?,?,?,?,?,?,0,?,?,?,?,?,?,?,'')",
                "id");
        for (Goods &g : m_goods) {
            const Category &c = m_categories[static_cast<size_t>(g.category)];
            // Only stocked goods priced at 60 yuan or less can be exchanged for points; dhjf is
            // the price in cents divided by 10, so a 39-yuan item costs 3900/10 = 390 points.
            const bool exchange = g.stocked && g.priceCents <= 6000;
            st.run({c.id, g.name, g.code, g.unit, money::fromCents(g.costCents), money::fromCents(g.priceCents),
                    g.stocked ? QStringLiteral("库存商品") : QStringLiteral("不计库存"),
                    g.onSale ? QStringLiteral("上架") : QStringLiteral("下架"),
                    exchange ? QStringLiteral("允许") : QStringLiteral("不允许"),
                    exchange ? double(g.priceCents / 10) : 0.0, g.colour, g.size, g.brand});
            g.id = st.lastId();
            // Only exchangeable goods that are also on sale can be chosen in point exchanges.
            if (exchange && g.onSale)
                m_exchangeable.push_back({g.id, g.name, double(g.priceCents / 10)});
        }
        // Counts the starter set, the random goods and the service; the scarf is added to the
        // count just below.
        m_summary.goods = static_cast<int>(m_goods.size());

        // A goods kept for points exchanges: 100 points a piece, ten in stock.
        Stmt exchangeable(m_db,
                          "INSERT INTO spinfo(lbid, spmc, jm, dw, jj, sj, kc, jrkc, jy, dhsp, dhjf, spys, spcc, sppp,"
                          " bz) VALUES(?,?,?,?,?,?,10,?,?,?,100,?,?,?,'')",
                          "id");
        // The scarf is not added to the goods list, so it never appears in sales, stock movements
        // or stock-takes; it goes to spinfo directly with 100 points a piece.
        const Category &giftCategory = m_categories[5];
        exchangeable.run({giftCategory.id, QStringLiteral("会员纪念围巾"), QStringLiteral("DH0001"),
                          u(giftCategory.unit), 15.0, 39.0, QStringLiteral("库存商品"), QStringLiteral("上架"),
                          QStringLiteral("允许"), QStringLiteral("不关心颜色"), QStringLiteral("不关心尺码"),
                          m_brands.front()});
        // The scarf's exchange price is whole points; exchange compares it with member points in
        // hundredths, so it needs 10000 hundredths.
        m_scarf = {exchangeable.lastId(), QStringLiteral("会员纪念围巾"), 100};
        ++m_summary.goods;

        // Two gift-list entries, valid from 30 days before today to 180 days after, at 400 and 600
        // points.
        Stmt gift(m_db, "INSERT INTO ZKSP(ItemName, ConsumeItemID, jf_num, ksrq, jsrq) VALUES(?,1,?,?,?)");
        gift.run({QStringLiteral("棉质袜子三双装"), 400, m_today.addDays(-30).toString(QStringLiteral("yyyy-MM-dd")),
                  m_today.addDays(180).toString(QStringLiteral("yyyy-MM-dd"))});
        gift.run({QStringLiteral("针织帽"), 600, m_today.addDays(-30).toString(QStringLiteral("yyyy-MM-dd")),
                  m_today.addDays(180).toString(QStringLiteral("yyyy-MM-dd"))});
    }

    // Completes a goods row and appends it. The code is the category code plus a per-category
    // counter: the first top is "SY0001" and the twelfth shoe is "XX0012".
    void addGoods(Goods &g)
    {
        const Category &c = m_categories[static_cast<size_t>(g.category)];
        g.code = u(c.code) + QString::number(++m_codeCounter[static_cast<size_t>(g.category)]).rightJustified(4, u'0');
        g.unit = u(c.unit);
        g.brand = m_rng.pick(m_brands);
        // Cost is 40 to 55 per cent of the price, truncated to a whole cent: 7900 × 47 / 100 =
        // 3713.
        g.costCents = g.priceCents * m_rng.between(40, 55) / 100;
        m_goods.push_back(g);
    }

    // Two operators with the hash of an empty password. The cashier gets a fixed list of purviews,
    // and the manager gets every purview offered for granting.
    void operators()
    {
        const QString empty = password::hash(QString());
        Stmt user(m_db,
                  "INSERT INTO Users(UserID, UserName, UserPwd, UserType, usertel, useraddr) VALUES(?,?,?,3,'','')");
        Stmt right(m_db, "INSERT INTO UserPurviews(UserID, PurviewID) VALUES(?,?)");
        user.run({QStringLiteral("0001"), QStringLiteral("收银员小王"), empty});
        for (int p : {1010, 1020, 1030, 1040, 1050, 2010, 2030, 3000, 3010, 3060, 3090})
            right.run({QStringLiteral("0001"), p});
        user.run({QStringLiteral("0002"), QStringLiteral("店长李芳"), empty});
        // The manager (0002) is the operator named on card changes, returns, adjustments,
        // carry-overs and reversals, so it must hold their purviews.
        for (int p : purviews::offeredOrder())
            right.run({QStringLiteral("0002"), p});
        // The gift list is offered to holders of 4030, which the permission window cannot grant.
        right.run({QStringLiteral("0002"), 4030});
    }

    // Draws the members' issue stamps, sorts members by them, and then fills numbers, personal
    // data, card type and expiry in that order.
    void members()
    {
        const std::vector<const char *> surnames = {"王", "李", "张", "刘", "陈", "杨", "黄", "赵", "吴", "周",
                                                    "徐", "孙", "马", "朱", "胡", "郭", "何", "高", "林", "罗",
                                                    "郑", "梁", "谢", "宋", "唐", "许", "韩", "冯", "邓", "曹"};
        const std::vector<const char *> given = {"伟", "芳", "娜", "敏", "静", "丽", "强", "磊", "军", "洋",
                                                 "勇", "艳", "杰", "娟", "涛", "明", "超", "秀", "霞", "平",
                                                 "刚", "桂", "英", "华", "玲", "婷", "雪", "琳", "晨", "欣"};
        const std::vector<const char *> streets = {"人民路", "解放路", "中山路", "建设路", "和平街",
                                                   "新华路", "文化路", "东风路", "滨江路", "花园街"};
        // The first day of the history: with 30 days it is today minus 29, so today is the last
        // day.
        const QDate start = m_today.addDays(-std::max(m_o.days, 1) + 1);
        const int openSecs = 9 * 3600;
        m_members.resize(static_cast<size_t>(std::max(m_o.members, 0)));
        for (size_t i = 0; i < m_members.size(); ++i) {
            Member &m = m_members[i];
            // Most members joined before the history starts, the rest during it.
            if (m_rng.chance(70) || m_o.days <= 0) {
                m.issued = {start.addDays(-m_rng.between(1, 180)), openSecs + m_rng.below(12 * 3600)};
            } else {
                const int day = m_rng.below(std::max(m_o.days, 1));
                m.issued = {start.addDays(day), openSecs + m_rng.below(12 * 3600)};
                // An issue drawn for later today is moved to a random earlier second, so no card
                // is issued after `now`.
                if (m.issued.day == m_today && m.issued.secs >= m_nowSecs)
                    m.issued.secs = m_rng.below(std::max(m_nowSecs, 1));
            }
        }
        // History issues members in list order and treats indexes below the issued count as issued
        // cards, so this sort by issue stamp is required.
        std::sort(m_members.begin(), m_members.end(),
                  [](const Member &a, const Member &b) { return a.issued < b.issued; });

        for (size_t i = 0; i < m_members.size(); ++i) {
            Member &m = m_members[i];
            const int n = static_cast<int>(i);
            // The card number follows issue order: the first member gets "80000001". The member
            // number copies it and stays the same after card changes.
            m.cardId = QStringLiteral("8%1").arg(n + 1, 7, 10, QLatin1Char('0'));
            m.customerId = m.cardId;
            m.sex = m_rng.chance(65) ? QStringLiteral("女") : QStringLiteral("男");
            m.name = u(m_rng.pick(surnames)) + u(m_rng.pick(given));
            if (m_rng.chance(60))
                m.name += u(m_rng.pick(given));
            // Every tenth member or so has a birthday in the coming days.
            QDate birth;
            const int year = m_rng.between(1962, 2006);
            // For one member in ten, the birthday falls 0 to 9 days from today in a random year; a
            // 29 February that year lacks becomes 28 February.
            if (m_rng.chance(10)) {
                const QDate soon = m_today.addDays(m_rng.below(10));
                birth = QDate(year, soon.month(), soon.day());
                if (!birth.isValid())
                    birth = QDate(year, 2, 28);
            } else {
                // Any day of the year from 1 January; the 365th day of a leap year is never drawn.
                birth = QDate(year, 1, 1).addDays(m_rng.below(365));
            }
            m.birthDay = birth.toString(QStringLiteral("yyyy-MM-dd"));
            // Region part, birth date and a three-digit sequence: member 2500 gives 110101 + 2 ×
            // 100 = 110301, then the date, then "500"; the check digit completes 18 characters.
            const QString id17 = QStringLiteral("%1%2%3")
                                     .arg(110101 + (n / 1000) % 900 * 100)
                                     .arg(birth.toString(QStringLiteral("yyyyMMdd")))
                                     .arg(n % 1000, 3, 10, QLatin1Char('0'));
            m.idNumber = id17 + idCheckDigit(id17);
            static const char *prefixes[] = {"138", "139", "135", "186", "158", "177"};
            // The mobile number comes from the member's position, not the random sequence, so it
            // stays put when other draws change.
            m.mobile = u(prefixes[n % 6]) +
                       QStringLiteral("%1").arg((qint64(n) * 48271 + 12345678) % 100000000, 8, 10, QLatin1Char('0'));
            if (m_rng.chance(40))
                m.telephone = QStringLiteral("0755-8%1").arg(m_rng.below(10000000), 7, 10, QLatin1Char('0'));
            m.address = u(m_rng.pick(streets)) + QString::number(m_rng.between(1, 300)) + QStringLiteral("号");

            // Walks the card types' shares (60, 25, 12, 3): a roll of 70 passes the first type
            // with 10 left, which is below 25, so the member gets the second type. The last type
            // takes anything left over.
            int roll = m_rng.below(100);
            m.type = 0;
            while (m.type + 1 < static_cast<int>(m_types.size()) &&
                   roll >= m_types[static_cast<size_t>(m.type)].share) {
                roll -= m_types[static_cast<size_t>(m.type)].share;
                ++m.type;
            }
            const CardType &t = m_types[static_cast<size_t>(m.type)];
            // The validity runs from the issue; a card past it was renewed at
            // a recharge, and a few are about to run out for the reminders.
            m.expiry = m.issued.day.addDays(t.days > 0 ? t.days : 182500);
            // A validity that has already run out counts as renewed: the new expiry is 30 to 365
            // days ahead.
            if (m.expiry <= m_today)
                m.expiry = m_today.addDays(m_rng.between(30, 365));
            // About two cards in a hundred expire within the next 1 to 10 days.
            if (m_rng.chance(2))
                m.expiry = m_today.addDays(m_rng.between(1, 10));
            m.deposit = t.deposit;
        }
        m_summary.members = static_cast<int>(m_members.size());
    }

    // The day's event kinds; SignIn and Exit are written directly by signInOut and fall into the
    // default branch if queued.
    enum class Kind { SignIn, Issue, Recharge, Sale, Change, Return, Adjust, Exchange, CarryOver, Reversal, Exit };
    struct Event {
        Stamp at;
        Kind kind;
        // Index into the member list for Issue events; -1 for every other kind.
        int member; // issue events
        // Only the stamp orders events; the stable sort keeps the order in which events were added
        // when two stamps are equal.
        bool operator<(const Event &o) const { return at < o.at; }
    };

    // Prepares the history statements, issues the cards issued before the first day, then runs
    // each day's events in time order. Afterwards it issues any members still left and rewrites
    // changed card numbers.
    void history()
    {
        m_cardBill = std::make_unique<Stmt>(
            m_db, "INSERT INTO CardBill(CardID, CardType, OpType, OpUser, OpTime, Amount, zsje, fkyj, kycs, ConsumeSN,"
                  " Description, BMMC, yebd) VALUES(?,?,?,?,?,?,?,?,?,?,?,?,?)");
        m_log = std::make_unique<Stmt>(
            m_db, "INSERT INTO OpLog(UserID, PurviewID, Result, Description, OpTime) VALUES(?,?,?,?,?)");
        m_ywy = std::make_unique<Stmt>(
            m_db, "INSERT INTO ywy(fcardid, ywy, fuserid, fdatetime, fcardje, fcardkyj, fcardzsje, fbmbh, BMMC)"
                  " VALUES(?,?,?,?,?,?,?,?,?)");
        m_master = std::make_unique<Stmt>(
            m_db,
            "INSERT INTO ConsumeMaster(CardID, CardType, CustomerID, CustName, UserID, ConsumeTime, FeeTotal,"
            " RealFeeTotal, realcard, cardzsje, RealCash, xyk, djq, mdan, fkfs, CurrJF, jffx, KYE, IsCanceled,"
            " MastBZ, XSFD, BMMC) VALUES(?,?,?,?,?,?,?,?,?,0,?,?,0,0,?,?,0,?,0,'',?,?)",
            "ConsumeSN");
        m_detail = std::make_unique<Stmt>(
            m_db,
            "INSERT INTO ConsumeDetail(ConsumeSN, ConsumeItemID, ConItemName, conTM, condw, SM1, splx, dsppp,"
            " Num, Price, Cost, Rebate, RealPay, yhj, jhj, zcb, Detbz, iscancelM, BMMC)"
            " VALUES(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,'',0,?)",
            "ID");

        m_expense =
            std::make_unique<Stmt>(m_db, "INSERT INTO zcqd(OpType, Amount, Description, lkr, jbr, OpUser, OpTime, BMMC)"
                                         " VALUES('支出费用',?,?,?,?,?,?,?)");
        m_movement = std::make_unique<Stmt>(
            m_db, "INSERT INTO jhd(jhid, spid, dj, sl, zje, czy, jhrq, bz, jhdjhth, jhys, jhcm, jhpp)"
                  " VALUES(?,?,?,?,?,?,?,?,?,?,?,?)");
        m_stockTake = std::make_unique<Stmt>(m_db, "INSERT INTO pdinfo(bxt) VALUES(?)");
        m_stockTakeLine = std::make_unique<Stmt>(
            m_db, "INSERT INTO pdmx(lbid, spmc, jm, dw, jj, sj, bz, kc, jrkc, zdzk, jy, dhsp, dhjf, pds, yks, pdtime,"
                  " pdh) VALUES(?,?,?,?,?,?,'',?,'库存商品',?,'上架','不允许',0,?,?,?,?)");
        m_change = std::make_unique<Stmt>(
            m_db, "INSERT INTO ChangeCard(NewCardID, OldCardID, KHBH, OldKLXName, NewKlxName, OpTime, OpUser,"
                  " CustomerName) VALUES(?,?,?,?,?,?,?,?)");
        m_exchange = std::make_unique<Stmt>(
            m_db, "INSERT INTO JF_THSP(ConsumeItemID, ThItemName, jf_num, CardID, THRQ, BMMC, opuser, spnum)"
                  " VALUES(?,?,?,?,?,?,?,?)");
        m_dropSale = std::make_unique<Stmt>(m_db, "DELETE FROM ConsumeMaster WHERE ConsumeSN=?");
        m_dropLine = std::make_unique<Stmt>(m_db, "DELETE FROM ConsumeDetail WHERE ID=?");
        // When the hbje setting is off, gift money is added into the card balance on issue and
        // recharge; otherwise it is only counted in the gift field.
        m_giftMerged = settings::sysParam(m_db, QStringLiteral("hbje")) == settings::off();
        // Each card-event kind starts with a random fraction owed, so rare kinds do not all fire
        // on the same day.
        for (double &due : m_due)
            due = m_cardRng.below(1000) / 1000.0;
        // Indexes of goods that can be sold; sales pick from these.
        for (const Goods &g : m_goods)
            if (g.onSale)
                m_forSale.push_back(static_cast<int>(&g - m_goods.data()));

        // Uses max(days, 0) where members uses max(days, 1); with a positive day count both give
        // the same first day.
        const QDate start = m_today.addDays(-std::max(m_o.days, 0) + 1);
        size_t next = 0;
        // Cards issued before the history starts.
        while (next < m_members.size() && m_members[next].issued.day < start)
            issue(static_cast<int>(next++));

        // With no days the loop does not run, and only issues and the card-number rewrite follow.
        for (QDate day = start; m_o.days > 0 && day <= m_today; day = day.addDays(1)) {
            const bool today = day == m_today;
            const int open = 9 * 3600, close = 21 * 3600;
            // Today ends at `now` or closing time, whichever is earlier. When `now` is before
            // 09:00, first becomes 0, so the day's events fall between midnight and `now`.
            const int last = today ? std::min(close, m_nowSecs) : close;
            const int first = last > open ? open : 0;
            std::vector<Event> events;
            // Members sorted by issue stamp make this a contiguous run from `next`.
            for (; next < m_members.size() && m_members[next].issued.day == day; ++next)
                events.push_back({m_members[next].issued, Kind::Issue, static_cast<int>(next)});
            for (int s = 0; s < m_o.salesPerDay; ++s)
                events.push_back({{day, first + m_rng.below(std::max(last - first, 1))}, Kind::Sale, -1});
            // One recharge per twenty sales, and at least one: 100 sales a day give 5.
            const int extra = std::max(1, m_o.salesPerDay / 20);
            for (int r = 0; r < extra; ++r)
                events.push_back({{day, first + m_rng.below(std::max(last - first, 1))}, Kind::Recharge, -1});
            cardEvents(events, day, first, last);
            std::stable_sort(events.begin(), events.end());
            // Sales are kept for reversal only within their own day.
            m_recent.clear();
            // Sign-in is logged five minutes before the first event of the day.
            signInOut(day, first, true);
            for (const Event &e : events) {
                switch (e.kind) {
                case Kind::Issue:
                    issue(e.member);
                    break;
                case Kind::Sale:
                    sale(e.at);
                    break;
                case Kind::Recharge:
                    // Indexes below the issued count are exactly the cards issued so far, because
                    // members are issued in sorted order.
                    if (m_issued > 0)
                        recharge(m_rng.below(m_issued), e.at, 0);
                    break;
                case Kind::Change:
                    changeCard(e.at);
                    break;
                case Kind::Return:
                    returnCard(e.at);
                    break;
                case Kind::Adjust:
                    adjustPoints(e.at);
                    break;
                case Kind::Exchange:
                    exchange(e.at);
                    break;
                case Kind::CarryOver:
                    carryOver(e.at);
                    break;
                case Kind::Reversal:
                    reverse(e.at);
                    break;
                default:
                    break;
                }
            }
            // Back-office rows use their own sequence, after the day's card and sale events.
            backOffice(day, first, last);
            // Past days get a sign-out at 21:25 (21:30 less five minutes); today stays signed in.
            if (!today)
                signInOut(day, close + 1800, false);
        }
        // Issues any members the day loop has not reached, so every member gets an issue row and a
        // card before finish.
        while (next < m_members.size())
            issue(static_cast<int>(next++));
        moveChangedCards();
    }

    // The card operations of the day beyond issues and recharges. Card
    // changes and returns come at a rate per card issued, the points
    // operations and reversals at a rate per sale, the carry-overs at the
    // end of a month; each kind keeps what is due of it from day to day, so
    // a small shop still sees the odd one. They draw on a random sequence of
    // their own.
    void cardEvents(std::vector<Event> &events, const QDate &day, int first, int last)
    {
        // True on the last day of a month, when the next day's month differs.
        const bool monthEnd = day.addDays(1).month() != day.month();
        const double cards = m_issued;
        const double sales = m_o.salesPerDay;
        // With 10,000 cards, changes are 3 × 10000 / 70000 ≈ 0.43 a day; with 100 sales a day,
        // adjustments are 0.5 a day; on a month's last day 10,000 cards give 10 carry-overs.
        const std::array<std::pair<Kind, double>, kCardEventKinds> perDay = {{
            {Kind::Change, cards * 3 / 70000}, // three a week for 10,000 cards
            {Kind::Return, cards * 2 / 70000}, // two a week for 10,000 cards
            {Kind::Adjust, sales / 200},
            {Kind::Exchange, sales / 250},
            {Kind::Reversal, sales / 700},
            {Kind::CarryOver, monthEnd ? cards / 1000 : 0.0},
        }};
        // Each whole unit owed becomes one event, and the fraction carries to the next day: 0.43 a
        // day gives an event on the third day, when 1.29 is reached.
        for (size_t k = 0; k < perDay.size(); ++k)
            for (m_due[k] += perDay[k].second; m_due[k] >= 1; m_due[k] -= 1)
                events.push_back({{day, first + m_cardRng.below(std::max(last - first, 1))}, perDay[k].first, -1});
    }

    // A card in use, issued by `when`, with at least `points` (hundredths);
    // -1 when a few picks find none.
    int cardInUse(const Stamp &when, qint64 points = 0)
    {
        // Up to 20 random picks among the issued cards; a member passes when the card is not
        // returned, was issued at or before `when`, and has enough points.
        for (int tries = 0; tries < 20 && m_issued > 0; ++tries) {
            const int i = m_cardRng.below(m_issued);
            const Member &m = m_members[static_cast<size_t>(i)];
            if (!m.returned && !(when < m.issued) && m.points >= points)
                return i;
        }
        return -1;
    }

    // "换卡": a new number, sometimes a better card type. The rows written
    // so far under the old number move to the new one at the end
    // (moveChangedCards), as the change moves them at once.
    void changeCard(const Stamp &when)
    {
        const int index = cardInUse(when);
        if (index < 0)
            return;
        Member &m = m_members[static_cast<size_t>(index)];
        const CardType &from = m_types[static_cast<size_t>(m.type)];
        // A quarter of the changes move up one type when a better type exists.
        if (m_cardRng.chance(25) && m.type + 1 < static_cast<int>(m_types.size()))
            ++m.type;
        const CardType &to = m_types[static_cast<size_t>(m.type)];
        const QString oldId = m.cardId;
        // New numbers count from "90000001" and never meet the "8" issue numbers.
        m.cardId = QStringLiteral("9%1").arg(++m_newCards, 7, 10, QLatin1Char('0'));
        // The member's final number is read when the rewrite runs, so a card changed twice maps
        // both of its earlier numbers to the last one.
        m_moves.push_back({oldId, index});
        const QString at = text(when);
        m_change->run({m.cardId, oldId, m.customerId, u(from.name), u(to.name), at, m_manager, m.name});
        // The change row in the card bill carries no card type and no amounts.
        m_cardBill->run({m.cardId, QVariant(), QStringLiteral("换卡管理"), m_manager, at, 0, 0, 0, 0, 0,
                         QStringLiteral("会员卡号：") + oldId + QStringLiteral(" ；更换为") + m.cardId, m_branch, 0});
        m_log->run(
            {m_manager, cardops::kChangePurview, QStringLiteral("成功"),
             QStringLiteral("换卡成功.原卡号为[") + oldId + QStringLiteral("].新卡号为[") + m.cardId + QLatin1Char(']'),
             at});
    }

    // "退卡": what is left on the card is handed back and the card leaves use.
    void returnCard(const Stamp &when)
    {
        const int index = cardInUse(when);
        if (index < 0)
            return;
        Member &m = m_members[static_cast<size_t>(index)];
        // The last note is empty, so about one return in four carries no remark.
        static const char *notes[] = {"搬家离开本市", "不再使用", "卡片损坏不补办", ""};
        m.note = u(notes[m_cardRng.below(4)]);
        // When gift money is merged into the balance it is not handed back: a balance of 55000
        // with 50 yuan gift returns 55000 − 5000 = 50000.
        const qint64 handedBack = m_giftMerged ? m.balance - m.gift * 100 : m.balance;
        const QString at = text(when);
        m_cardBill->run({m.cardId, m_types[static_cast<size_t>(m.type)].id, QStringLiteral("退卡管理"), m_manager, at,
                         handedBack, double(m.gift), m.deposit, money::fromCents(m.points), 0, m.note, m_branch,
                         -m.balance});
        m_log->run({m_manager, cardops::kReturnPurview, QStringLiteral("成功"),
                    QStringLiteral("退卡成功.身份证号[") + m.customerId + QStringLiteral("]卡号[") + m.cardId +
                        QLatin1Char(']'),
                    at});
        // A returned card is never picked again: cardInUse skips it, sales treat its member as a
        // walk-in, and recharge returns at once.
        m.returned = true;
        m.balance = 0;
        m.gift = 0;
        m.deposit = 0;
        m.points = 0;
    }

    // "积分增减": mostly points given (birthdays, promotions), now and then
    // some taken back.
    void adjustPoints(const Stamp &when)
    {
        const int index = cardInUse(when);
        if (index < 0)
            return;
        Member &m = m_members[static_cast<size_t>(index)];
        static const char *given[] = {"生日赠送积分", "店庆活动赠送", "补录消费积分"};
        // Usually 10 to 200 whole points given.
        qint64 points = m_cardRng.between(1, 20) * 10;
        QString remark = u(given[m_cardRng.below(3)]);
        // A member holding at least 10 points (1000 hundredths) loses points one time in five. The
        // loss is capped at the whole points held: 2550 hundredths with a draw of 40 takes 25.
        if (m.points >= 1000 && m_cardRng.chance(20)) {
            points = -std::min<qint64>(m.points / 100, m_cardRng.between(1, 10) * 10);
            remark = QStringLiteral("扣除多录积分");
        }
        // Both the spendable and the total points move by the same amount, in hundredths.
        m.points += points * 100;
        m.totalPoints += points * 100;
        const QString at = text(when);
        m_cardBill->run({m.cardId, m_types[static_cast<size_t>(m.type)].id, points::opAdjustment(), m_manager, at,
                         points * 100, 0, 0, 0, 0, remark, m_branch, 0});
        m_log->run({m_manager, points::adjustmentPurview, QStringLiteral("成功"),
                    QStringLiteral("卡号[%1],操作积分:%2").arg(m.cardId, fmt::general(double(points))), at});
    }

    // "积分兑换": mostly the member scarf, now and then a cheap goods the
    // member's points reach.
    void exchange(const Stamp &when)
    {
        // The scarf's price sets the minimum, so a member with less than 100 points is never
        // chosen.
        const int index = cardInUse(when, qint64(m_scarf.points * 100));
        if (index < 0)
            return;
        Member &m = m_members[static_cast<size_t>(index)];
        const Exchangeable *g = &m_scarf;
        // Three times in ten another exchangeable goods is tried, but only if the member can pay
        // for one piece of it; otherwise the scarf stays.
        if (!m_exchangeable.empty() && m_cardRng.chance(30)) {
            const Exchangeable &other = m_cardRng.pick(m_exchangeable);
            if (other.points * 100 <= double(m.points))
                g = &other;
        }
        // Two pieces one time in seven or so, and only when the member holds points for two.
        const double quantity = g->points * 200 <= double(m.points) && m_cardRng.chance(15) ? 2 : 1;
        const double needed = g->points * quantity;
        // The whole points are turned into the hundredths that member points are kept in.
        m.points -= money::toCents(needed);
        const QString at = text(when);
        const QString who = operatorAt(when);
        m_exchange->run({g->id, g->name, g->points, m.cardId, at, m_branch, who, quantity});
        m_cardBill->run(
            {m.cardId, m_types[static_cast<size_t>(m.type)].id, points::opExchange(), who, at, money::toCents(needed),
             0, 0, 0, 0,
             QStringLiteral("卡号：%1，用了%2个积分，兑换了%3").arg(m.cardId, fmt::general(needed), g->name), m_branch,
             0});
        m_log->run({who, points::exchangePurview, QStringLiteral("成功"),
                    QStringLiteral("会员卡号为：[%1],兑换的商品为：[%2]兑换积分数为:[%3]")
                        .arg(m.cardId, g->name, fmt::general(g->points)),
                    at});
    }

    // "积分结转" at the end of a month: whole hundreds of points become money on the card.
    void carryOver(const Stamp &when)
    {
        // Only members with at least 100 whole points qualify.
        const int index = cardInUse(when, 100LL * kPointsPerYuan);
        if (index < 0)
            return;
        Member &m = m_members[static_cast<size_t>(index)];
        // Rounds down to whole hundreds: 25730 hundredths is 257 points, giving 200 points, 2.00
        // yuan and 200 cents on the balance, with 5730 hundredths left.
        const qint64 points = m.points / 100 / kPointsPerYuan * kPointsPerYuan;
        const double yuan = money::round2(double(points) / kPointsPerYuan);
        m.points -= points * 100;
        m.balance += money::toCents(yuan);
        const QString at = text(when);
        m_cardBill->run({m.cardId, m_types[static_cast<size_t>(m.type)].id, points::opCarryOver(), m_manager, at,
                         money::toCents(yuan), 0, 0, points, 0, QStringLiteral(""), m_branch, money::toCents(yuan)});
        m_log->run({m_manager, points::carryOverPurview, QStringLiteral("成功"),
                    QStringLiteral("积分结转.卡号[%1],结转积分:%2结转金额为:%3")
                        .arg(m.cardId, fmt::general(double(points)), fmt::general(yuan)),
                    at});
    }

    // "冲帐": the latest sale of the day before `when` goes, its card gets
    // back what the sale took. A sale whose card has left use, or has spent
    // the sale's points since, stays.
    void reverse(const Stamp &when)
    {
        // Searches newest first: a sale stamped before `when` qualifies if it was a walk-in, or if
        // its card is still in use and still holds the points the sale gave.
        auto it = std::find_if(m_recent.rbegin(), m_recent.rend(), [&](const RecentSale &r) {
            if (!(r.at < when))
                return false;
            if (r.member < 0)
                return true;
            const Member &m = m_members[static_cast<size_t>(r.member)];
            return !m.returned && m.points >= r.points;
        });
        if (it == m_recent.rend())
            return;
        const RecentSale sale = *it;
        // The base of the next reverse iterator points at the same sale, so exactly that entry is
        // erased.
        m_recent.erase(std::next(it).base());
        Member *m = sale.member >= 0 ? &m_members[static_cast<size_t>(sale.member)] : nullptr;
        // Detail lines are deleted before their master row.
        for (qint64 line : sale.lines)
            m_dropLine->run({line});
        m_dropSale->run({sale.sn});
        if (m) {
            // The card's share of the payment comes back, and the sale's points, total points and
            // spending are taken off.
            m->balance += sale.card;
            m->points -= sale.points;
            m->totalPoints -= sale.points;
            m->spent -= sale.paid;
        }
        const QString cardId = m ? m->cardId : QStringLiteral("散客消费");
        const QString amount = fmt::general(money::fromCents(sale.paid));
        const QString sn = QString::number(sale.sn);
        const QString at = text(when);
        // Walk-in reversals write no points and no balance change.
        m_cardBill->run({cardId, sale.typeId, QStringLiteral("冲账管理"), m_manager, at, sale.paid, 0, 0,
                         m ? money::fromCents(sale.points) : 0.0, sale.sn,
                         QStringLiteral("消费.单据号[") + sn + QStringLiteral("]实收总金额[") + amount +
                             QStringLiteral(".本次冲销金额[") + amount + QLatin1Char(']'),
                         m_branch, m ? sale.card : 0});
        m_log->run({m_manager, reversal::kPurview, QStringLiteral("成功"),
                    QStringLiteral("卡号为：[") + cardId + QStringLiteral("]。单据号：[") + sn +
                        QStringLiteral("],金额为:[") + amount + QLatin1Char(']'),
                    at});
        ++m_summary.reversals;
    }

    // Every row written under a card's earlier number goes to its number now.
    void moveChangedCards()
    {
        if (m_moves.empty())
            return;
        // Maps each earlier number to the member's final number; on a server the statement is
        // turned into that server's form of the table.
        const QString moves = QStringLiteral("CREATE TEMP TABLE demo_moves(old_id TEXT PRIMARY KEY, new_id TEXT)");
        exec(m_db, isServer(m_db) ? schema::serverTable(moves) : moves);
        {
            Stmt move(m_db, "INSERT INTO demo_moves(old_id, new_id) VALUES(?,?)");
            for (const auto &[old, index] : m_moves)
                move.run({old, m_members[static_cast<size_t>(index)].cardId});
        }
        // Rewrites the card number in the card bill, point exchanges, sale masters and issue staff
        // rows; only rows whose number is listed are touched.
        for (const char *sql : {"UPDATE CardBill SET CardID=(SELECT new_id FROM demo_moves WHERE old_id=CardID)"
                                " WHERE CardID IN (SELECT old_id FROM demo_moves)",
                                "UPDATE JF_THSP SET CardID=(SELECT new_id FROM demo_moves WHERE old_id=CardID)"
                                " WHERE CardID IN (SELECT old_id FROM demo_moves)",
                                "UPDATE ConsumeMaster SET CardID=(SELECT new_id FROM demo_moves WHERE old_id=CardID)"
                                " WHERE CardID IN (SELECT old_id FROM demo_moves)",
                                "UPDATE ywy SET fcardid=(SELECT new_id FROM demo_moves WHERE old_id=fcardid)"
                                " WHERE fcardid IN (SELECT old_id FROM demo_moves)"})
            exec(m_db, QString::fromLatin1(sql));
        exec(m_db, QStringLiteral("DROP TABLE demo_moves"));
    }

    // Expenses, stock receipts and returns of the day, and the stock-take
    // on the last day of a month. They draw on a random sequence of their
    // own, so the sales and the cards come out as without them.
    void backOffice(const QDate &day, int first, int last)
    {
        // Each call gives a new random second within the trading hours of the day.
        const auto at = [&] { return Stamp{day, first + m_backRng.below(std::max(last - first, 1))}; };
        // About six days in ten have an expense of 10 to 300 yuan.
        if (m_backRng.chance(60)) {
            static const char *what[] = {"水电费", "快递费", "午餐", "清洁用品", "打印纸"};
            static const char *payees[] = {"小王", "小陈", "阿芳"};
            const Stamp when = at();
            m_expense->run({double(m_backRng.between(10, 300)), u(what[m_backRng.below(5)]),
                            u(payees[m_backRng.below(3)]), QStringLiteral("店长"), operatorAt(when), text(when),
                            m_branch});
        }
        // Stocked goods only; the service is never moved or counted.
        std::vector<int> stocked;
        for (const Goods &g : m_goods)
            if (g.stocked)
                stocked.push_back(static_cast<int>(&g - m_goods.data()));
        if (stocked.empty())
            return;
        const QString date = day.toString(QStringLiteral("yyyy-MM-dd"));
        for (int n = m_backRng.between(1, 4); n > 0; --n) {
            const Goods &g = m_goods[static_cast<size_t>(m_backRng.pick(stocked))];
            const bool back = m_backRng.chance(10);
            // One movement in ten returns 1 to 3 defective pieces as a negative quantity; the rest
            // receive 5 to 30 at cost price.
            const int qty = back ? -m_backRng.between(1, 3) : m_backRng.between(5, 30);
            const double price = money::fromCents(g.costCents);
            // The line total is price times quantity, rounded to cents; the goods id fills both
            // the receipt number and the goods column.
            m_movement->run({g.id, g.id, price, qty, money::round2(price * qty), operatorAt(at()), date,
                             back ? QStringLiteral("次品") : QString(),
                             back ? QStringLiteral("退货") : QStringLiteral("进货"), g.colour, g.size, g.brand});
        }
        // The stock-take needs a day with trading time: last must be after first.
        if (day.addDays(1).month() != day.month() && last > first) {
            const QString number = QStringLiteral("PD") + day.toString(QStringLiteral("yyyyMMdd"));
            m_stockTake->run({number});
            const Stamp when{day, last};
            for (int i : stocked) {
                const Goods &g = m_goods[static_cast<size_t>(i)];
                const Category &c = m_categories[static_cast<size_t>(g.category)];
                const int booked = m_backRng.between(0, 60);
                // Nine lines in ten match the books; otherwise the count is off by up to two,
                // never below zero. A booked 12 counted as 10 records −2.
                const int counted = m_backRng.chance(90) ? booked : std::max(0, booked + m_backRng.between(-2, 2));
                m_stockTakeLine->run({c.id, g.name, g.code, g.unit, money::fromCents(g.costCents),
                                      money::fromCents(g.priceCents), booked, operatorAt(when), counted,
                                      counted - booked, text(when), number});
            }
        }
    }

    // Saturday and Sunday (dayOfWeek 6 and 7) go to the manager, every other day to the cashier.
    QString operatorAt(const Stamp &at) const
    {
        // The cashier keeps the till; the manager takes the weekend.
        return at.day.dayOfWeek() >= 6 ? QStringLiteral("0002") : QStringLiteral("0001");
    }

    void signInOut(const QDate &day, int secs, bool in)
    {
        // Logs five minutes before `secs`, never before midnight.
        const Stamp at{day, std::max(secs - 300, 0)};
        const QString who = operatorAt(at);
        if (in)
            m_log->run(
                {who, purviews::SignIn, QStringLiteral("成功"), QStringLiteral("登录成功,操作员登录成功."), text(at)});
        else
            m_log->run({who, purviews::Exit, QStringLiteral("成功"), QStringLiteral("当前用户,退出系统."), text(at)});
    }

    // Writes the card's opening card-bill row, sometimes an issue staff row, and a log row; then
    // the member counts as issued.
    void issue(int index)
    {
        Member &m = m_members[static_cast<size_t>(index)];
        const CardType &t = m_types[static_cast<size_t>(m.type)];
        // One card in five is loaded with twice the type's opening amount.
        const qint64 amount = t.presale * (m_rng.chance(20) ? 2LL : 1LL);
        // A second type card with presale 500 and gift 20 starts at 52000 cents when gift money is
        // merged, 50000 otherwise.
        m.balance = amount * 100 + (m_giftMerged ? t.gift * 100LL : 0);
        m.gift = t.gift;
        // The type's gift points become the opening points, which also start the total.
        m.points = t.giftPoints * 100LL;
        m.totalPoints = m.points;
        const QString at = text(m.issued);
        const QString who = operatorAt(m.issued);
        m_cardBill->run({m.cardId, t.id, QStringLiteral("发卡管理"), who, at, amount * 100, t.gift, t.deposit,
                         t.giftPoints, 0,
                         QStringLiteral("卡号：") + m.cardId + QStringLiteral("，发卡金额：") +
                             fmt::yuan(double(amount)) + QStringLiteral("，赠送金额:") + fmt::yuan(t.gift) +
                             QStringLiteral("，卡押金：") + fmt::yuan(t.deposit),
                         m_branch, m.balance});
        // About four issues in ten name a staff member in the issue staff table.
        if (m_rng.chance(40)) {
            static const char *staff[] = {"小王", "小陈", "阿芳"};
            m_ywy->run(
                {m.cardId, u(staff[m_rng.below(3)]), who, at, amount, t.deposit, t.gift, m_branchCode, m_branch});
        }
        m_log->run({who, purviews::CardIssue, QStringLiteral("成功"),
                    QStringLiteral("发卡成功.会员身份证号[") + m.idNumber + QStringLiteral("],卡号[") + m.cardId +
                        QStringLiteral("]发卡金额:") + yuanText(amount * 100),
                    at});
        // Must come last: sale, recharge and card-event picks only use indexes below this count.
        ++m_issued;
    }

    // Recharges member `index`; `atLeast` (hundredths) is what the member
    // wants to be able to pay afterwards.
    void recharge(int index, const Stamp &when, qint64 atLeast)
    {
        Member &m = m_members[static_cast<size_t>(index)];
        if (m.returned || (m.issued.day.isValid() && when < m.issued))
            return;
        static const int amounts[] = {300, 500, 1000, 2000};
        // A listed amount raised in steps of 500 until the balance covers atLeast: balance 1000
        // cents with need 120000 goes 300 → 800 → 1300, since 1000 + 130000 ≥ 120000.
        qint64 amount = amounts[m_rng.below(4)];
        while (m.balance + amount * 100 < atLeast)
            amount += 500;
        // Five per cent gift money on 1000 yuan or more: 1300 gives 65.
        const qint64 gift = amount >= 1000 ? amount / 20 : 0;
        // Gift money joins the balance only when merged; the gift field counts it either way.
        const qint64 added = amount * 100 + (m_giftMerged ? gift * 100 : 0);
        m.balance += added;
        m.gift += gift;
        const QString at = text(when);
        const QString who = operatorAt(when);
        const CardType &t = m_types[static_cast<size_t>(m.type)];
        m_cardBill->run({m.cardId, t.id, QStringLiteral("充值管理"), who, at, amount * 100, gift, 0, 0, 0,
                         QStringLiteral("会员充值"), m_branch, added});
        m_log->run({who, purviews::Recharge, QStringLiteral("成功"),
                    QStringLiteral("充值成功.卡号[") + m.cardId + QStringLiteral("],充值金额:") +
                        fmt::general(double(amount)) + QStringLiteral("赠送金额：") + fmt::general(double(gift)),
                    at});
        ++m_summary.recharges;
    }

    // Builds one sale of 1 to 3 lines, settles its payment, adds points, writes the master,
    // detail, card-bill and log rows, and keeps the sale for reversal.
    void sale(const Stamp &when)
    {
        if (m_forSale.empty())
            return;
        // With no card issued yet every sale is a walk-in; otherwise one in four is.
        const bool walkIn = m_issued == 0 || m_rng.chance(25);
        int index = walkIn ? -1 : m_rng.below(m_issued);
        // A member whose card was returned pays as a walk-in customer.
        if (index >= 0 && m_members[static_cast<size_t>(index)].returned)
            index = -1;
        Member *m = index < 0 ? nullptr : &m_members[static_cast<size_t>(index)];
        const CardType *t = m ? &m_types[static_cast<size_t>(m->type)] : nullptr;
        // Walk-ins pay full price (100 per cent).
        const int rebate = t ? t->rebate : 100;

        struct Line {
            int goods;
            int qty;
            qint64 cost, pay;
        };
        std::vector<Line> lines;
        const int count = 1 + m_rng.below(3);
        qint64 due = 0, paid = 0;
        for (int i = 0; i < count; ++i) {
            const int g = m_rng.pick(m_forSale);
            const int qty = m_rng.chance(85) ? 1 : 2;
            const qint64 cost = m_goods[static_cast<size_t>(g)].priceCents * qty;
            // Rounds the discounted line to the nearest cent: 15900 at 95 per cent is (1510500 +
            // 50) / 100 = 15105.
            const qint64 pay = (cost * rebate + 50) / 100;
            lines.push_back({g, qty, cost, pay});
            due += cost;
            paid += pay;
        }

        QString fkfs = QStringLiteral("现金");
        qint64 card = 0, cash = 0, credit = 0;
        if (m) {
            // A member short of money recharges two minutes earlier in six cases out of ten,
            // asking for enough to pay this sale.
            if (m->balance < paid && m_rng.chance(60)) {
                Stamp before = when;
                before.secs = std::max(before.secs - 120, 0);
                recharge(index, before, paid);
            }
            // The card pays only the whole amount; without enough balance the member pays cash and
            // the card stays untouched.
            if (m->balance >= paid) {
                fkfs = QStringLiteral("会员卡");
                card = paid;
                m->balance -= paid;
            } else {
                cash = paid;
            }
        } else if (m_rng.chance(30)) {
            fkfs = QStringLiteral("信用卡");
            credit = paid;
        } else {
            cash = paid;
        }
        // Points in hundredths, rounded half up: paying 15105 cents at 10 yuan per point gives
        // (15105 + 5) / 10 = 1511, that is 15.11 points.
        const qint64 points = t && t->moneyPerPoint > 0 ? (paid + t->moneyPerPoint / 2) / t->moneyPerPoint : 0;
        if (m) {
            m->points += points;
            m->totalPoints += points;
            m->spent += paid;
        }

        const QString at = text(when);
        const QString who = operatorAt(when);
        const QString cardId = m ? m->cardId : QStringLiteral("散客消费");
        const qint64 typeId = t ? t->id : 0;
        m_master->run({cardId, typeId, m ? m->customerId : QString(), m ? m->name : QString(), who, at,
                       money::fromCents(due), money::fromCents(paid), money::fromCents(card), money::fromCents(cash),
                       money::fromCents(credit), fkfs, points, m ? money::fromCents(m->balance) : 0.0, m_branch,
                       m_branch});
        // The new ConsumeSN links the detail rows, the card-bill row and a later reversal.
        const qint64 sn = m_master->lastId();
        RecentSale recent{when, sn, index, typeId, paid, card, points, {}};
        for (const Line &l : lines) {
            Goods &g = m_goods[static_cast<size_t>(l.goods)];
            const Category &c = m_categories[static_cast<size_t>(g.category)];
            m_detail->run({sn, g.id, g.name, g.code, g.unit, QStringLiteral("消费"), c.id, g.brand, l.qty,
                           money::fromCents(g.priceCents), money::fromCents(l.cost), rebate, money::fromCents(l.pay),
                           money::fromCents((g.priceCents * rebate + 50) / 100), money::fromCents(g.costCents),
                           money::fromCents(g.costCents * l.qty), m_branch});
            recent.lines.push_back(m_detail->lastId());
        }
        m_cardBill->run({cardId, typeId, QStringLiteral("消费管理"), who, at, paid, 0, 0,
                         m ? money::fromCents(points) : 0.0, sn, QString(), m_branch, -card});
        // A reversal takes one of the last few sales.
        m_recent.push_back(std::move(recent));
        // Only the last eight sales of the day can be reversed.
        if (m_recent.size() > 8)
            m_recent.pop_front();
        const QString cashText = yuanText(cash);
        m_log->run({who, purviews::Checkout, QStringLiteral("成功"),
                    m ? QStringLiteral("持卡消费 单据号[") + QString::number(sn) + QStringLiteral("] 卡内支付[") +
                            yuanText(paid) + QStringLiteral("]支付现金:") + cashText
                      : QStringLiteral("散客消费 单据号[") + QString::number(sn) + QStringLiteral("]支付现金:") +
                            cashText + QStringLiteral("找零:") + yuanText(0),
                    at});
        ++m_summary.sales;
    }

    // Writes each member's customer and card rows from the state the history left, then sets the
    // closing stock.
    void finish()
    {
        Stmt customer(m_db,
                      "INSERT INTO CustomerInfo(CustomerID, CustomerName, Sex, CPH, BirthDay, cjh, Telephone, Mobile,"
                      " E_Mail, qq, PostalCode, Addr, Company, Business, BZ, sm2, BMMC, CreateTime)"
                      " VALUES(?,?,?,?,?,'',?,?,'','','518000',?,'','','','',?,?)");
        Stmt cardInfo(m_db,
                      "INSERT INTO CardInfo(CardID, CardType, CustomerID, CardPwd, CardState, Balance, zsje, zscs,"
                      " CurrentScore, TotalScore, TotalExpenditure, CurrentExpenditure, KJE, Kyxq, zhxf, Createtime,"
                      " BZ, BMMC) VALUES(?,?,?,'',?,?,?,0,?,?,?,0,?,?,?,?,?,?)");
        for (const Member &m : m_members) {
            const QString at = text(m.issued);
            customer.run(
                {m.customerId, m.name, m.sex, m.idNumber, m.birthDay, m.telephone, m.mobile, m.address, m_branch, at});
            // The expiry keeps the issue's time of day; the card is marked returned or in use from
            // the history.
            cardInfo.run({m.cardId, m_types[static_cast<size_t>(m.type)].id, m.customerId,
                          m.returned ? cardops::stateReturned() : cardops::stateInUse(), m.balance, m.gift, m.points,
                          m.totalPoints, m.spent, m.deposit, text({m.expiry, m.issued.secs}), at, at, m.note,
                          m_branch});
        }
        // Stock left after the history: never negative, a few pieces low.
        Stmt stock(m_db, "UPDATE spinfo SET kc=? WHERE id=?");
        // One stocked goods in ten is left low at 0 to 9 pieces; the rest hold 10 to 80.
        for (const Goods &g : m_goods)
            if (g.stocked)
                stock.run({m_rng.chance(10) ? m_rng.between(0, 9) : m_rng.between(10, 80), g.id});
        // The scarf is restocked as the exchanges take it.
        if (m_scarf.id > 0)
            stock.run({m_cardRng.between(5, 30), m_scarf.id});
    }

    QSqlDatabase &m_db;
    Options m_o;
    // Drives goods, members, sales, issues and recharges.
    Rng m_rng;
    // Separate fixed seeds keep back-office rows and card operations from shifting the main
    // sequence.
    Rng m_backRng{0x6261636B6F6666ULL};
    Rng m_cardRng{0x636172646F7073ULL};
    QDateTime m_now;
    QDate m_today;
    int m_nowSecs = 0;
    QString m_branchCode;
    QString m_branch;
    Summary m_summary;

    // Per type: name, rebate per cent, validity days, yuan per point, opening amount, gift money,
    // gift points, deposit and share of members; the shares add up to 100.
    std::vector<CardType> m_types = {
        {"普通卡", 95, 365, 10, 200, 0, 0, 0, 60},
        {"银卡", 90, 730, 5, 500, 20, 50, 10, 25},
        {"金卡", 85, 1095, 2, 1000, 50, 100, 20, 12},
        {"钻石卡", 80, 0, 1, 3000, 100, 200, 0, 3},
    };
    // Index 5 must stay the accessories category: the service, the scarf and the starter set rely
    // on it.
    std::vector<Category> m_categories = {
        {"上衣",
         "SY",
         "件",
         {"短袖T恤", "长袖衬衫", "针织衫", "卫衣", "雪纺衫", "Polo衫"},
         {59, 79, 99, 129, 159, 199},
         false},
        {"裤装", "KZ", "条", {"牛仔裤", "休闲裤", "西裤", "运动裤", "阔腿裤", "短裤"}, {99, 129, 169, 199, 259}, false},
        {"裙装", "QZ", "条", {"连衣裙", "半身裙", "A字裙", "百褶裙", "吊带裙"}, {129, 189, 259, 329, 399}, false},
        {"外套", "WT", "件", {"夹克", "风衣", "羽绒服", "西装外套", "毛呢大衣"}, {299, 399, 499, 699, 899}, false},
        {"鞋靴", "XX", "双", {"板鞋", "跑步鞋", "短靴", "乐福鞋", "凉鞋"}, {159, 199, 269, 399}, true},
        {"配饰", "PS", "个", {"围巾", "腰带", "棒球帽", "托特包", "袜子"}, {29, 39, 59, 99, 129}, false},
    };
    std::vector<QString> m_colours = {QStringLiteral("黑色"), QStringLiteral("白色"), QStringLiteral("灰色"),
                                      QStringLiteral("藏青"), QStringLiteral("卡其"), QStringLiteral("红色"),
                                      QStringLiteral("粉色"), QStringLiteral("米白")};
    std::vector<QString> m_sizes = {QStringLiteral("S"),  QStringLiteral("M"),   QStringLiteral("L"),
                                    QStringLiteral("XL"), QStringLiteral("XXL"), QStringLiteral("均码")};
    std::vector<QString> m_shoeSizes = {QStringLiteral("36"), QStringLiteral("37"), QStringLiteral("38"),
                                        QStringLiteral("39"), QStringLiteral("40"), QStringLiteral("41"),
                                        QStringLiteral("42")};
    std::vector<QString> m_brands = {QStringLiteral("素衣坊"), QStringLiteral("青禾"), QStringLiteral("北岸"),
                                     QStringLiteral("木棉记"), QStringLiteral("云裳")};
    // One counter per category, giving each goods code its running number; it must have as many
    // entries as there are categories.
    std::vector<int> m_codeCounter = std::vector<int>(6, 0);

    std::vector<Goods> m_goods;
    // Indexes into the goods list of goods on sale.
    std::vector<int> m_forSale;
    std::vector<Member> m_members;
    // Members below this index have been issued, since issues follow the sorted order.
    int m_issued = 0;

    static constexpr int kPointsPerYuan = 100; // jzgz of every card type
    static constexpr size_t kCardEventKinds = 6;
    const QString m_manager = QStringLiteral("0002"); // holds the purviews the cashier lacks
    // What is owed of each card-event kind, in the order of the rates in cardEvents.
    std::array<double, kCardEventKinds> m_due{};
    std::vector<Exchangeable> m_exchangeable;
    Exchangeable m_scarf;
    // Today's reversible sales, oldest first, at most eight.
    std::deque<RecentSale> m_recent;
    std::vector<std::pair<QString, int>> m_moves; // a card's earlier number, the member
    int m_newCards = 0;
    // Set from the hbje system parameter at the start of the history.
    bool m_giftMerged = false;

    // Prepared once in history and reused by every event.
    std::unique_ptr<Stmt> m_cardBill, m_log, m_ywy, m_master, m_detail, m_expense, m_movement, m_stockTake,
        m_stockTakeLine, m_change, m_exchange, m_dropSale, m_dropLine;
};

} // namespace

// Runs the whole population under one transaction; commit is reached only when every step returned
// without throwing.
Summary populate(QSqlDatabase &db, const Options &options)
{
    Transaction tx(db);
    Summary s = Builder(db, options).run();
    tx.commit();
    return s;
}

} // namespace hy::demo
