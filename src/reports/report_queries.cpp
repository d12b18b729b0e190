/*
 * Builds each report's SQL statement and column layout, along with the choice lists its filter
 * offers. reportQuery hands a Report to one builder. Each builder starts from a fixed SELECT whose
 * WHERE clause already holds a condition, so the Where helper can append " AND ..." conditions
 * with numbered bound values before the builder adds the ordering. openingQuery gives the
 * statement shown when a report first opens, and reportColumns pairs each report with the columns
 * that read the fields those statements select.
 */
#include "report_queries.h"

#include "core/database.h"
#include "core/server_schema.h"
#include "core/sql_text.h"
#include "core/text_format.h"

namespace hy::reports {

namespace {

// Gathers the conditions of one statement with their bound values.
class Where {
public:
    // Keeps a reference to the query, so the Where must not outlive it; each condition is appended
    // to q.sql in the order the calls are made.
    explicit Where(QueryTableModel::Query &q) : m_q(q) {}

    QString bind(const QVariant &value)
    {
        // Names count from :p0 for each Where, so each builder takes all its conditions from a
        // single Where; for example, the third bound value is :p2.
        const QString name = QStringLiteral(":p") + QString::number(m_next++);
        m_q.binds.insert(name, value);
        return name;
    }
    // Needs q.sql to already end in a WHERE clause, which is why every base statement carries one,
    // such as "WHERE 1 = 1".
    void add(const QString &condition) { m_q.sql += QStringLiteral(" AND ") + condition; }
    // `column` begins with the typed text ("%" and "_" are plain characters).
    void prefix(const QString &column, const QString &text)
    {
        // Empty text adds no condition, so an empty filter field also keeps rows whose column is
        // NULL.
        if (!text.isEmpty())
            add(column + QStringLiteral(" LIKE ") + bind(likePrefix(text)) + likeEscape());
    }
    void exact(const QString &column, const QString &text)
    {
        // Matches the whole text, not its start; empty text again adds nothing.
        if (!text.isEmpty())
            add(column + QStringLiteral(" = ") + bind(text));
    }
    // Both ends included; times compared as their stored text.
    void period(const QString &column, const QDateTime &from, const QDateTime &to)
    {
        // Unlike prefix and exact, this always adds a condition, so callers must fill both ends
        // whenever they call it.
        add(QStringLiteral("(") + column + QStringLiteral(" >= ") + bind(fmt::dbDateTime(from)) +
            QStringLiteral(" AND ") + column + QStringLiteral(" <= ") + bind(fmt::dbDateTime(to)) +
            QStringLiteral(")"));
    }
    // A date-only text column: a day counts as its midnight, so the day of
    // a period's start is in when the start is that midnight, and every day
    // up to the end's day is in. A value with a time of day is still
    // bounded by the end's next day.
    void dayPeriod(const QString &column, const QDateTime &from, const QDateTime &to)
    {
        // Example: a start at midnight of day D keeps D, while a start at 08:00 on D begins at
        // D+1, because D's stored midnight lies before 08:00. An end at any time on D gives "<
        // D+1", so D itself is always in.
        const QDate first = from.time() == QTime(0, 0) ? from.date() : from.date().addDays(1);
        add(QStringLiteral("(") + column + QStringLiteral(" >= ") + bind(fmt::date(first)) + QStringLiteral(" AND ") +
            column + QStringLiteral(" < ") + bind(fmt::date(to.date().addDays(1))) + QStringLiteral(")"));
    }
    // The checkout bill still being entered is no sale.
    void settledBills(const QString &table)
    {
        // NULL is kept explicitly because "<>" against NULL is not true, and bills without a card
        // would otherwise drop out.
        add(QStringLiteral("(") + table + QStringLiteral(".CardID IS NULL OR ") + table +
            QStringLiteral(".CardID <> ") + bind(pendingBillCard()) + QStringLiteral(")"));
    }

private:
    QueryTableModel::Query &m_q;
    int m_next = 0;
};

// Gives the OpType text that CardBill stores for each card-bill kind. An empty result, returned
// for the journal and for every other report, adds no type condition.
QString opTypeOf(Report r)
{
    switch (r) {
    case Report::CardIssue:
        return QStringLiteral("发卡管理");
    case Report::Recharge:
        return QStringLiteral("充值管理");
    case Report::CardReturn:
        return QStringLiteral("退卡管理");
    case Report::Reversal:
        return QStringLiteral("冲账管理");
    case Report::PointsAdjustment:
        return QStringLiteral("积分增减");
    case Report::PointsCarryOver:
        return QStringLiteral("积分结转");
    default:
        return {};
    }
}

// CardBill rows of one kind (all kinds for the journal), with the amount
// turned back from hundredths and the card type's name.
QueryTableModel::Query cardBillQuery(Report r, const ReportFilter &f, bool server)
{
    // Amount is stored in hundredths; for example, 12345 is shown as 123.45 under the alias je,
    // which the money columns read.
    QueryTableModel::Query q;
    // The card type is the key of RebateInfo, so a row has at most one
    // name. In a file the name is read per row shown, not joined: a count
    // or sum over the result then reads only the journal's time index. A
    // server leaves an unused join out of a count by itself, and joins far
    // faster than it runs a lookup per row.
    q.sql = server ? QStringLiteral("SELECT CardBill.*, CardBill.Amount / 100.0 AS je, RebateInfo.TypeName AS TypeName"
                                    " FROM CardBill LEFT JOIN RebateInfo ON RebateInfo.CardType = CardBill.CardType"
                                    " WHERE 1 = 1")
                   : QStringLiteral("SELECT CardBill.*, CardBill.Amount / 100.0 AS je, (SELECT RebateInfo.TypeName FROM"
                                    " RebateInfo WHERE RebateInfo.CardType = CardBill.CardType) AS TypeName"
                                    " FROM CardBill WHERE 1 = 1");
    Where w(q);
    const QString opType = opTypeOf(r);
    // For the journal the type is empty, so rows of every kind are listed together.
    if (!opType.isEmpty())
        w.add(QStringLiteral("CardBill.OpType = ") + w.bind(opType));
    // Carry-overs are the operations of the carry-over window; an earlier
    // checkout wrote its automatic conversion as a row of the sale too.
    if (r == Report::PointsCarryOver)
        w.add(windowCarryOverOnly(QStringLiteral("CardBill.")));
    // Matches the card type by name through a subquery, so every card type carrying that name is
    // included.
    if (!f.cardType.isEmpty())
        w.add(QStringLiteral("CardBill.CardType IN (SELECT RebateInfo.CardType FROM RebateInfo WHERE"
                             " RebateInfo.TypeName = ") +
              w.bind(f.cardType) + QStringLiteral(")"));
    w.prefix(QStringLiteral("CardBill.CardID"), f.cardId);
    w.prefix(QStringLiteral("CardBill.OpUser"), f.operatorId);
    // The time condition is always added, so every card-bill report needs both from and to filled.
    w.period(QStringLiteral("CardBill.OpTime"), f.from, f.to);
    // The recharge remark is a pattern of its own: "%" and "_" keep their meaning.
    if (r == Report::Recharge && !f.description.isEmpty())
        w.add(QStringLiteral("CardBill.Description LIKE ") + w.bind(f.description));
    // Adjustments, carry-overs and the journal list oldest first, while the other kinds list
    // newest first; CardBill.ID orders rows that share an OpTime.
    const bool oldestFirst = r == Report::PointsAdjustment || r == Report::PointsCarryOver || r == Report::CardJournal;
    q.sql += oldestFirst ? QStringLiteral(" ORDER BY CardBill.OpTime, CardBill.ID")
                         : QStringLiteral(" ORDER BY CardBill.OpTime DESC, CardBill.ID DESC");
    return q;
}

// A null filter gives the unfiltered list that openingQuery shows.
QueryTableModel::Query cardChangeQuery(const ReportFilter *f)
{
    QueryTableModel::Query q;
    q.sql = QStringLiteral("SELECT * FROM ChangeCard WHERE 1 = 1");
    if (f) {
        Where w(q);
        if (!f->cardId.isEmpty()) {
            // One bound value serves both columns, so a card is found whether it was the old card
            // or the new one.
            const QString card = w.bind(likePrefix(f->cardId));
            w.add(QStringLiteral("(NewCardID LIKE ") + card + likeEscape() + QStringLiteral(" OR OldCardID LIKE ") +
                  card + likeEscape() + QStringLiteral(")"));
        }
        w.prefix(QStringLiteral("OpUser"), f->operatorId);
        w.period(QStringLiteral("OpTime"), f->from, f->to);
    }
    q.sql += QStringLiteral(" ORDER BY OpTime DESC, id DESC");
    return q;
}

// A null filter gives every jf_thsp row, newest first, for the opening view.
QueryTableModel::Query exchangeQuery(const ReportFilter *f)
{
    QueryTableModel::Query q;
    q.sql = QStringLiteral("SELECT * FROM jf_thsp WHERE 1 = 1");
    if (f) {
        Where w(q);
        w.prefix(QStringLiteral("ThItemName"), f->goodsName);
        w.prefix(QStringLiteral("CardID"), f->cardId);
        w.prefix(QStringLiteral("opuser"), f->operatorId);
        w.period(QStringLiteral("THRQ"), f->from, f->to);
    }
    q.sql += QStringLiteral(" ORDER BY THRQ DESC, ID DESC");
    return q;
}

// A null filter lists every ywy row; otherwise the card, salesperson and time conditions apply.
QueryTableModel::Query salespersonQuery(const ReportFilter *f)
{
    QueryTableModel::Query q;
    q.sql = QStringLiteral("SELECT * FROM ywy WHERE 1 = 1");
    if (f) {
        Where w(q);
        w.prefix(QStringLiteral("fcardid"), f->cardId);
        w.prefix(QStringLiteral("ywy"), f->salesperson);
        w.period(QStringLiteral("fdatetime"), f->from, f->to);
    }
    q.sql += QStringLiteral(" ORDER BY fdatetime DESC, id DESC");
    return q;
}

// There is no unfiltered form: operator, payee and handler must match in full, and the time
// condition always applies.
QueryTableModel::Query expenseQuery(const ReportFilter &f)
{
    QueryTableModel::Query q;
    q.sql = QStringLiteral("SELECT * FROM zcqd WHERE 1 = 1");
    Where w(q);
    w.period(QStringLiteral("OpTime"), f.from, f.to);
    w.exact(QStringLiteral("OpUser"), f.operatorId);
    w.exact(QStringLiteral("lkr"), f.payee);
    w.exact(QStringLiteral("jbr"), f.handler);
    q.sql += QStringLiteral(" ORDER BY OpTime DESC, ID DESC");
    return q;
}

QueryTableModel::Query salesSummaryQuery(const ReportFilter &f)
{
    QueryTableModel::Query q;
    // Cancelled bills are left out; CurrJF is divided by 100.0 like CardBill.Amount and is shown
    // under the alias jf.
    q.sql = QStringLiteral("SELECT ConsumeMaster.*, ConsumeMaster.CurrJF / 100.0 AS jf FROM ConsumeMaster"
                           " WHERE ConsumeMaster.IsCanceled = 0");
    Where w(q);
    // Leaves out the bill still being entered, as the sold-lines list does.
    w.settledBills(QStringLiteral("ConsumeMaster"));
    w.period(QStringLiteral("ConsumeMaster.ConsumeTime"), f.from, f.to);
    // storedPayMode(All) is empty, so exact adds no pay-mode condition and every mode is listed.
    w.exact(QStringLiteral("ConsumeMaster.fkfs"), storedPayMode(f.payMode));
    w.prefix(QStringLiteral("ConsumeMaster.CardID"), f.cardId);
    w.prefix(QStringLiteral("ConsumeMaster.UserID"), f.operatorId);
    q.sql += QStringLiteral(" ORDER BY ConsumeMaster.ConsumeTime DESC, ConsumeMaster.ConsumeSN DESC");
    return q;
}

QueryTableModel::Query soldLinesQuery(const ReportFilter &f)
{
    QueryTableModel::Query q;
    // The LEFT JOIN keeps lines whose splx has no cplb row, with an empty category; only lines not
    // cancelled on their own are listed.
    q.sql = QStringLiteral(
        "SELECT ConsumeDetail.SM1 AS SM1, ConsumeDetail.condw AS condw, ConsumeDetail.conTM AS conTM,"
        " ConsumeMaster.UserID AS UserID, ConsumeMaster.CardID AS CardID, ConsumeDetail.ConsumeSN AS ConsumeSN,"
        " cplb.cpname AS cpname, ConsumeDetail.Price AS Price, ConsumeDetail.Num AS Num, ConsumeDetail.Cost AS Cost,"
        " ConsumeDetail.Rebate AS Rebate, ConsumeDetail.RealPay AS RealPay, ConsumeDetail.dsppp AS dsppp,"
        " ConsumeDetail.ConItemName AS ConItemName, ConsumeDetail.totalnumDet AS totalnumDet,"
        " ConsumeMaster.ConsumeTime AS ConsumeTime"
        " FROM ConsumeMaster JOIN ConsumeDetail ON ConsumeDetail.ConsumeSN = ConsumeMaster.ConsumeSN"
        " LEFT JOIN cplb ON cplb.id = ConsumeDetail.splx WHERE ConsumeDetail.iscancelM = 0");
    Where w(q);
    w.settledBills(QStringLiteral("ConsumeMaster"));
    w.period(QStringLiteral("ConsumeMaster.ConsumeTime"), f.from, f.to);
    // The bill number is cast to text so a typed start such as "12" matches bills 12, 120 and
    // 1234.
    if (!f.billNo.isEmpty())
        w.add(QStringLiteral("CAST(ConsumeDetail.ConsumeSN AS TEXT) LIKE ") + w.bind(likePrefix(f.billNo)) +
              likeEscape());
    w.prefix(QStringLiteral("ConsumeMaster.CardID"), f.cardId);
    w.prefix(QStringLiteral("ConsumeMaster.UserID"), f.operatorId);
    // The brand is matched in full, because it is picked from brandNames rather than typed.
    w.exact(QStringLiteral("ConsumeDetail.dsppp"), f.brand);
    w.prefix(QStringLiteral("ConsumeDetail.conTM"), f.goodsCode);
    w.prefix(QStringLiteral("ConsumeDetail.ConItemName"), f.goodsName);
    // The time index gives the order; a bill's lines follow their bill.
    q.sql +=
        QStringLiteral(" ORDER BY ConsumeMaster.ConsumeTime DESC, ConsumeMaster.ConsumeSN DESC, ConsumeDetail.ID DESC");
    return q;
}

QueryTableModel::Query stockMovementsQuery(const ReportFilter *f)
{
    QueryTableModel::Query q;
    // The LEFT JOIN keeps movements whose goods row is missing, with empty name, code and unit;
    // any goods condition below then drops them.
    q.sql = QStringLiteral("SELECT spinfo.spmc AS spmc, spinfo.jm AS jm, spinfo.dw AS dw, jhd.*"
                           " FROM jhd LEFT JOIN spinfo ON spinfo.id = jhd.spid WHERE 1 = 1");
    if (f) {
        Where w(q);
        w.exact(QStringLiteral("spinfo.jm"), f->goodsCode);
        w.exact(QStringLiteral("jhd.czy"), f->operatorId);
        w.exact(QStringLiteral("spinfo.spmc"), f->goodsName);
        // Only these two kinds add a condition; any other MoveKind lists both receipts and
        // returns.
        if (f->moveKind == MoveKind::Receipt)
            w.add(QStringLiteral("jhd.jhdjhth = ") + w.bind(QStringLiteral("进货")));
        else if (f->moveKind == MoveKind::Return)
            w.add(QStringLiteral("jhd.jhdjhth = ") + w.bind(QStringLiteral("退货")));
        // jhrq holds only a date, so dayPeriod is used in place of period.
        w.dayPeriod(QStringLiteral("jhd.jhrq"), f->from, f->to);
    }
    q.sql += QStringLiteral(" ORDER BY jhd.jhrq DESC, jhd.id DESC");
    return q;
}

QueryTableModel::Query stockTakesQuery(const ReportFilter &f)
{
    QueryTableModel::Query q;
    // The stock-take number must match in full, since it is picked from stockTakeNumbers.
    q.sql = QStringLiteral("SELECT * FROM pdmx WHERE 1 = 1");
    Where w(q);
    w.prefix(QStringLiteral("spmc"), f.goodsName);
    w.prefix(QStringLiteral("jm"), f.goodsCode);
    w.period(QStringLiteral("pdtime"), f.from, f.to);
    w.exact(QStringLiteral("pdh"), f.stockTakeNo);
    q.sql += QStringLiteral(" ORDER BY pdtime DESC, id DESC");
    return q;
}

// Column helpers.
ColumnSpec text(const char *field, const char *title, int width = 12)
{
    // Each helper fixes a cell format and width, and money, number and integer take sum to give
    // their column a Sum footer.
    return {.field = QString::fromUtf8(field), .title = QString::fromUtf8(title), .width = width};
}
ColumnSpec money(const char *field, const char *title, bool sum = false)
{
    return {.field = QString::fromUtf8(field),
            .title = QString::fromUtf8(title),
            .format = CellFormat::Money,
            .width = 10,
            .footer = sum ? FooterKind::Sum : FooterKind::None};
}
ColumnSpec number(const char *field, const char *title, bool sum = false)
{
    return {.field = QString::fromUtf8(field),
            .title = QString::fromUtf8(title),
            .format = CellFormat::Number,
            .width = 8,
            .footer = sum ? FooterKind::Sum : FooterKind::None};
}
ColumnSpec integer(const char *field, const char *title, bool sum = false)
{
    return {.field = QString::fromUtf8(field),
            .title = QString::fromUtf8(title),
            .format = CellFormat::Integer,
            .width = 8,
            .footer = sum ? FooterKind::Sum : FooterKind::None};
}
ColumnSpec time(const char *field, const char *title)
{
    return {.field = QString::fromUtf8(field),
            .title = QString::fromUtf8(title),
            .format = CellFormat::DateTime,
            .width = 19};
}
ColumnSpec day(const char *field, const char *title)
{
    return {
        .field = QString::fromUtf8(field), .title = QString::fromUtf8(title), .format = CellFormat::Date, .width = 11};
}

// The first column carries the footer's caption, the second the number of
// rows (the sum of the count column, 1 on every row).
std::vector<ColumnSpec> withFooter(std::vector<ColumnSpec> columns, const char *caption = "汇总")
{
    // Writes to columns 0 and 1 without a check, so each list passed in must hold at least two
    // columns; every list in reportColumns does.
    columns[0].footer = FooterKind::Label;
    columns[0].footerText = QString::fromUtf8(caption);
    columns[1].footer = FooterKind::Count;
    return columns;
}

// Returns the first column of each row as text, in the statement's order; an empty table gives an
// empty list.
QStringList column0(const QSqlDatabase &db, const QString &sql)
{
    QStringList out;
    QSqlQuery q = exec(db, sql);
    while (q.next())
        out << q.value(0).toString();
    return out;
}

} // namespace

// Gives the text that ConsumeMaster.fkfs stores for a pay mode; All gives an empty string, which
// salesSummaryQuery treats as no condition.
QString storedPayMode(PayMode mode)
{
    switch (mode) {
    case PayMode::All:
        return {};
    case PayMode::Card:
        return QStringLiteral("会员卡");
    case PayMode::Cash:
        return QStringLiteral("现金");
    case PayMode::CreditCard:
        return QStringLiteral("信用卡");
    case PayMode::Voucher:
        return QStringLiteral("代金券");
    case PayMode::Combined:
        // The stored text and payModeCaptions' caption differ for this mode, so a filter has to go
        // through this mapping rather than use the caption.
        return QStringLiteral("联合结账"); // the list says "联合结帐"
    case PayMode::Waived:
        return QStringLiteral("免单");
    }
    // Reached only for a value outside the enum's cases.
    return {};
}

QStringList payModeCaptions()
{
    // The captions follow the order of storedPayMode's cases, with "所有方式" standing for All.
    return {QStringLiteral("所有方式"), QStringLiteral("会员卡"),   QStringLiteral("现金"), QStringLiteral("信用卡"),
            QStringLiteral("代金券"),   QStringLiteral("联合结帐"), QStringLiteral("免单")};
}

QStringList moveKindCaptions()
{
    // "所有" stands for every kind; the other two are the jhdjhth values that stockMovementsQuery
    // binds.
    return {QStringLiteral("所有"), QStringLiteral("进货"), QStringLiteral("退货")};
}

QueryTableModel::Query reportQuery(Report report, const ReportFilter &filter, const QSqlDatabase &db)
{
    switch (report) {
    case Report::CardIssue:
    case Report::Recharge:
    case Report::CardReturn:
    case Report::Reversal:
    case Report::PointsAdjustment:
    case Report::PointsCarryOver:
    case Report::CardJournal:
        // Only the card-bill reports read the database, which decides between the join and the
        // per-row lookup; each other builder ignores it.
        return cardBillQuery(report, filter, isServer(db));
    case Report::CardChange:
        return cardChangeQuery(&filter);
    case Report::Exchange:
        return exchangeQuery(&filter);
    case Report::Salesperson:
        return salespersonQuery(&filter);
    case Report::Expense:
        return expenseQuery(filter);
    case Report::SalesSummary:
        return salesSummaryQuery(filter);
    case Report::SoldLines:
        return soldLinesQuery(filter);
    case Report::StockMovements:
        return stockMovementsQuery(&filter);
    case Report::StockTakes:
        return stockTakesQuery(filter);
    }
    // Reached only for a value outside the enum, and gives an empty Query.
    return {};
}

std::optional<QueryTableModel::Query> openingQuery(Report report, const ReportFilter &filter)
{
    // Four reports open on their full list, and the sales summary opens filtered, so its dates and
    // other fields already apply. Every other report shows nothing until it is queried.
    switch (report) {
    case Report::CardChange:
        return cardChangeQuery(nullptr);
    case Report::Exchange:
        return exchangeQuery(nullptr);
    case Report::Salesperson:
        return salespersonQuery(nullptr);
    case Report::StockMovements:
        return stockMovementsQuery(nullptr);
    case Report::SalesSummary:
        return salesSummaryQuery(filter);
    default:
        return std::nullopt;
    }
}

std::vector<ColumnSpec> reportColumns(Report report)
{
    // Each field must match a name the report's statement selects; je, TypeName, jf and spmc, for
    // example, come from aliases in the builders above.
    switch (report) {
    case Report::CardIssue:
        return withFooter({text("CardID", "卡号", 14), text("OpType", "操作类型", 10), money("je", "金额", true),
                           money("zsje", "赠送金额", true), money("fkyj", "卡押金", true), time("OpTime", "时间"),
                           text("OpUser", "操作员", 8), text("TypeName", "卡类型", 10),
                           text("Description", "描述", 40)});
    case Report::Recharge:
        return withFooter({text("CardID", "会员卡号", 14), text("OpType", "操作类型", 10), money("je", "金额", true),
                           money("zsje", "赠送金额", true), text("OpUser", "操作员", 8), time("OpTime", "时间"),
                           text("TypeName", "卡类型", 10), text("Description", "描述", 40)});
    case Report::CardReturn:
        return withFooter({text("CardID", "卡号", 14), text("OpType", "操作类型", 10), money("je", "卡余额", true),
                           money("zsje", "赠送金额", true), money("fkyj", "卡押金", true),
                           text("TypeName", "卡类型", 10), time("OpTime", "时间"), text("OpUser", "操作员", 8),
                           text("Description", "描述", 40)});
    case Report::CardChange:
        return withFooter({text("OldCardID", "原卡号", 14), text("OldKLXName", "原卡类型", 10),
                           text("NewCardID", "新卡卡号", 14), text("NewKlxName", "新卡类型", 10),
                           time("OpTime", "时间"), text("OpUser", "操作员", 8), text("CustomerName", "姓名", 10)});
    case Report::Reversal:
        return withFooter({text("CardID", "会员卡号", 14), text("OpType", "操作类型", 10), money("je", "金额", true),
                           text("OpUser", "操作员", 8), time("OpTime", "时间"), text("Description", "描述", 40)});
    case Report::PointsAdjustment:
        return withFooter({text("CardID", "卡号", 14), text("OpType", "操作类型", 10), money("je", "操作积分", true),
                           time("OpTime", "时间"), text("OpUser", "操作员", 8), text("Description", "描述", 40)});
    case Report::PointsCarryOver:
        return withFooter({text("CardID", "卡号", 14), text("OpType", "操作类型", 10),
                           integer("kycs", "使用积分", true), money("je", "结转金额", true), time("OpTime", "时间"),
                           text("OpUser", "操作员", 8), text("Description", "描述", 40)});
    // The journal mixes kinds of operations, so its amounts get no Sum footer.
    case Report::CardJournal:
        return withFooter({text("CardID", "卡号", 14), text("OpType", "操作类型", 10), money("je", "金额"),
                           money("zsje", "赠送金额"), money("fkyj", "卡押金"), time("OpTime", "时间"),
                           text("OpUser", "操作员", 8), text("Description", "描述", 40)});
    case Report::Exchange:
        return withFooter({text("CardID", "卡号", 14), text("ThItemName", "商品名称", 16),
                           number("spnum", "数量", true), integer("jf_num", "积分"), text("opuser", "操作员", 8),
                           time("THRQ", "兑换日期")});
    case Report::Salesperson:
        return withFooter({text("ywy", "业务员", 10), text("fcardid", "会员卡号", 14),
                           money("fcardje", "发卡金额", true), money("fcardzsje", "赠送金额", true),
                           money("fcardkyj", "卡押金", true), text("fuserid", "操作员", 8),
                           time("fdatetime", "发卡时间")});
    case Report::Expense:
        return withFooter({text("lkr", "领款人", 10), text("jbr", "经办人", 10), money("Amount", "金额", true),
                           time("OpTime", "时间"), text("OpUser", "操作员", 8), text("Description", "备注", 30)});
    case Report::SalesSummary:
        return withFooter({text("fkfs", "付款方式", 10), text("CardID", "会员卡号", 14),
                           money("FeeTotal", "应收金额", true), money("RealFeeTotal", "实收金额", true),
                           money("realcard", "卡支付", true), money("cardzsje", "赠送金额支付", true),
                           money("RealCash", "现金支付", true), money("xyk", "信用卡", true),
                           money("djq", "代金券", true), money("mdan", "免单", true), money("jf", "积分", true),
                           integer("ConsumeSN", "帐单号"), text("UserID", "操作员", 8), time("ConsumeTime", "消费时间"),
                           text("MastBZ", "备注", 20)},
                          "合计");
    case Report::SoldLines:
        return withFooter({text("CardID", "会员卡号", 14), text("cpname", "分类", 10), text("dsppp", "品牌", 10),
                           money("Price", "单价"), number("Num", "数量", true), money("Cost", "应收金额", true),
                           number("Rebate", "折扣"), money("RealPay", "实收", true), text("SM1", "类型", 6),
                           integer("ConsumeSN", "帐单"), text("conTM", "条码", 12), text("condw", "单位", 6),
                           time("ConsumeTime", "时间"), text("UserID", "操作员", 8)});
    case Report::StockMovements:
        return withFooter({text("spmc", "名称", 16), text("jm", "编号", 10), text("dw", "单位", 6), money("dj", "单价"),
                           number("sl", "数量", true), money("zje", "总金额", true), text("czy", "操作员", 8),
                           day("jhrq", "日期"), text("jhdjhth", "类型", 6), text("bz", "备注", 20)});
    case Report::StockTakes:
        return withFooter({text("spmc", "名称", 16), text("jm", "简码", 10), text("dw", "单位", 6),
                           number("kc", "库存", true), number("pds", "盘点数", true), number("yks", "盈亏数", true),
                           text("zdzk", "操作员", 8), text("pdh", "盘库号", 14), time("pdtime", "时间")});
    }
    // Reached only for a value outside the enum; an empty layout shows no columns.
    return {};
}

QString exportFileName(Report report)
{
    // The sales summary exports to a file of its own, and every other report shares one file name.
    return report == Report::SalesSummary ? QStringLiteral("hyxf_data.xls") : QStringLiteral("hyzlxx_data.xls");
}

QStringList cardTypeNames(const QSqlDatabase &db)
{
    // The filter's card type is matched by this name in cardBillQuery, so the order by CardType
    // only sets how the list reads.
    return column0(db, QStringLiteral("SELECT TypeName FROM RebateInfo ORDER BY CardType"));
}

QStringList brandNames(const QSqlDatabase &db)
{
    // The filter's brand is matched in full against ConsumeDetail.dsppp.
    return column0(db, QStringLiteral("SELECT ppname FROM ppset ORDER BY id"));
}

QStringList stockTakeNumbers(const QSqlDatabase &db)
{
    // The numbers come from pdinfo.bxt, highest id first, and stockTakesQuery matches them in full
    // against pdmx.pdh.
    return column0(db, QStringLiteral("SELECT bxt FROM pdinfo ORDER BY id DESC"));
}

} // namespace hy::reports
