/*
 * Builds the stock-take window's queries and columns and runs a count from start to confirmation,
 * with the state kept in spinfo: pds holds the count and yks its difference from the booked stock
 * kc. The calls go in order: startCounting resets pds to kc and yks to 0, saveCount stores each
 * typed count with its difference, and confirm books the differences. confirm first takes the
 * ShopLock, then inside runLogged writes a pdinfo row, a pdmx snapshot of every stock goods and
 * the booked stock, all tagged with one stock-take number.
 */
#include "stock_take.h"

#include "core/app_context.h"
#include "core/database.h"
#include "core/logged_operation.h"
#include "core/shop_lock.h"
#include "core/text_format.h"
#include "stock/goods_values.h"

#include <QSqlQuery>

namespace hy::stocktake {

namespace {

// A left join, so goods whose category row is gone are still listed with an empty cpname. Every
// statement built from it must bind :jrkc, and further conditions are appended with AND.
const char *const kSelect =
    "SELECT cplb.cpname, spinfo.* FROM spinfo LEFT JOIN cplb ON cplb.id=spinfo.lbid WHERE spinfo.jrkc=:jrkc";

// Turns a null QString into an empty one before binding; non-null text passes unchanged.
QString stored(const QString &text)
{
    return text.isNull() ? QStringLiteral("") : text;
}

} // namespace

QStringList differenceEntries()
{
    return {QStringLiteral("所有"), QStringLiteral("盘盈"), QStringLiteral("盘亏")};
}

// The status values are goods::onSale and goods::offSale, the same ones filteredStatement binds to
// jy.
QStringList statusEntries()
{
    return {QStringLiteral("全部"), goods::onSale(), goods::offSale()};
}

// "1=0" keeps the columns of the full statement while matching no row.
QueryTableModel::Query emptyStatement()
{
    return {QString::fromLatin1(kSelect) + QStringLiteral(" AND 1=0"),
            {{QStringLiteral(":jrkc"), goods::stockCounted()}}};
}

QueryTableModel::Query countingStatement()
{
    return {QString::fromLatin1(kSelect) + QStringLiteral(" ORDER BY spinfo.id DESC"),
            {{QStringLiteral(":jrkc"), goods::stockCounted()}}};
}

// Each set field narrows the list by exact equality, not by prefix; for example code "A1" with
// Shortage appends " AND spinfo.jm=:jm AND spinfo.yks<0". Unlike countingStatement, no ORDER BY is
// added.
QueryTableModel::Query filteredStatement(const Filter &f)
{
    QueryTableModel::Query st{QString::fromLatin1(kSelect), {{QStringLiteral(":jrkc"), goods::stockCounted()}}};
    if (!f.code.isEmpty()) {
        st.sql += QStringLiteral(" AND spinfo.jm=:jm");
        st.binds.insert(QStringLiteral(":jm"), f.code);
    }
    if (!f.name.isEmpty()) {
        st.sql += QStringLiteral(" AND spinfo.spmc=:spmc");
        st.binds.insert(QStringLiteral(":spmc"), f.name);
    }
    if (f.difference == DifferenceFilter::Surplus)
        st.sql += QStringLiteral(" AND spinfo.yks>0");
    else if (f.difference == DifferenceFilter::Shortage)
        st.sql += QStringLiteral(" AND spinfo.yks<0");
    if (f.status != StatusFilter::All) {
        st.sql += QStringLiteral(" AND spinfo.jy=:jy");
        st.binds.insert(QStringLiteral(":jy"), f.status == StatusFilter::OnSale ? goods::onSale() : goods::offSale());
    }
    return st;
}

// Twelve columns; the footer row shows "汇总" under the first one and sums of stock, count and
// difference.
std::vector<ColumnSpec> columns()
{
    auto text = [](const char *field, const char *title, int width) {
        return ColumnSpec{.field = QString::fromLatin1(field), .title = QString::fromUtf8(title), .width = width};
    };
    auto number = [](const char *field, const char *title, FooterKind footer) {
        return ColumnSpec{.field = QString::fromLatin1(field),
                          .title = QString::fromUtf8(title),
                          .format = CellFormat::Money,
                          .width = 8,
                          .footer = footer};
    };
    std::vector<ColumnSpec> cols{
        text("cpname", "类别", 8),
        text("spmc", "商品名称", 12),
        text("jm", "编号", 8),
        number("jj", "进价", FooterKind::None),
        number("sj", "售价", FooterKind::None),
        number("kc", "库存数", FooterKind::Sum),
        number("pds", "盘点数", FooterKind::Sum),
        number("yks", "盈亏数", FooterKind::Sum),
        text("dw", "单位", 4),
        text("jy", "状态", 4),
        text("jrkc", "是否库存", 8),
        text("bz", "备注", 12),
    };
    cols.front().footer = FooterKind::Label;
    cols.front().footerText = QStringLiteral("汇总");
    return cols;
}

// No WHERE: every goods row, in stock or not, gets pds=kc and yks=0, which discards any counts
// typed before.
bool startCounting(const AppContext &ctx, Prompter &prompter)
{
    try {
        exec(ctx.db(), QStringLiteral("UPDATE spinfo SET pds=kc, yks=0"));
        return true;
    } catch (const DbError &e) {
        prompter.error(e.text());
        return false;
    }
}

// A count below zero is refused before any database access, with ok false.
CountResult saveCount(const AppContext &ctx, Prompter &prompter, int id, double counted, const QString &remark)
{
    // A count below zero would book stock below zero at the confirmation.
    if (counted < 0) {
        prompter.info(QStringLiteral("盘点数不能小于零."));
        return {};
    }
    const QSqlDatabase db = ctx.db();
    try {
        // The difference is taken against the stock booked now, so sales,
        // receipts and returns made while counting stay booked.
        exec(db, QStringLiteral("UPDATE spinfo SET pds=:pds, yks=:pds2-kc, bz=:bz WHERE id=:id"),
             {{QStringLiteral(":pds"), counted},
              {QStringLiteral(":pds2"), counted},
              {QStringLiteral(":bz"), stored(remark)},
              {QStringLiteral(":id"), id}});
        // The difference is read back from the row; when `id` has no row the update changed
        // nothing, the read gives an invalid value, and ok is false without a message. For stock
        // 10 and a count of 8 the result is {true, -2}.
        const QVariant yks =
            scalar(db, QStringLiteral("SELECT yks FROM spinfo WHERE id=:id"), {{QStringLiteral(":id"), id}});
        return {yks.isValid(), yks.toDouble()};
    } catch (const DbError &e) {
        prompter.error(e.text());
        return {};
    }
}

// Fourteen digits to the second, so two confirmations in the same second get the same number.
QString stockTakeNumber(const QDateTime &t)
{
    return t.toString(QStringLiteral("yyyyMMddHHmmss"));
}

Outcome confirm(const AppContext &ctx, Prompter &prompter, bool listHasRows)
{
    if (!listHasRows) {
        prompter.info(QStringLiteral("请先点击开始盘点"));
        return Outcome::refused();
    }
    // The time and the number are taken before the question, so both belong to the moment the
    // button was pressed.
    const QDateTime now = ctx.now();
    const QString number = stockTakeNumber(now);
    if (!prompter.ask(QStringLiteral("确认要进行盘库吗?")))
        return Outcome::refused();

    // On a server no other till may sell from the stock being booked.
    const ShopLock alone(ctx.db());
    // When the lock is not held, its own error text is shown and nothing is written.
    if (!alone.held()) {
        prompter.info(alone.error());
        return Outcome::refused();
    }
    // A failed confirmation leaves the window open without a message.
    LoggedOp op{.purview = stockTakePurview,
                .successText = QStringLiteral("盘点成功.盘点号[%1]").arg(number),
                .failureText = {},
                .showError = false,
                .logFailure = false};
    const Outcome done = runLogged(ctx, prompter, op, [&](const QSqlDatabase &db, LoggedOp &) {
        // The header row of the stock-take carries only its number.
        exec(db, QStringLiteral("INSERT INTO pdinfo(bxt) VALUES(:bxt)"), {{QStringLiteral(":bxt"), number}});
        // The snapshot of every stock goods, whatever the list shows: the
        // stock booked before, the count and the difference booked now.
        exec(db,
             QStringLiteral("INSERT INTO pdmx(lbid,spmc,jm,dw,jj,sj,bz,kc,jrkc,zdzk,jy,dhsp,dhjf,pds,yks,pdtime,pdh)"
                            " SELECT lbid,spmc,jm,dw,jj,sj,bz,kc,jrkc,:zdzk,jy,dhsp,dhjf,kc+yks,yks,:pdtime,:pdh"
                            " FROM spinfo WHERE jrkc=:jrkc ORDER BY id DESC"),
             {{QStringLiteral(":zdzk"), ctx.operatorId},
              {QStringLiteral(":pdtime"), fmt::dbDateTime(now)},
              {QStringLiteral(":pdh"), number},
              {QStringLiteral(":jrkc"), goods::stockCounted()}});
        // The difference found at counting is booked; goods added since
        // counting began have none and keep their stock.
        exec(db, QStringLiteral("UPDATE spinfo SET kc=kc+yks, pds=kc+yks, yks=0 WHERE jrkc=:jrkc"),
             {{QStringLiteral(":jrkc"), goods::stockCounted()}});
    });
    if (done)
        prompter.info(QStringLiteral("盘点成功。"));
    return done;
}

} // namespace hy::stocktake
