/*
 * Builds the queries and column layouts of the receipt and return windows, and saves, deletes,
 * confirms and cancels their pending lines in jhdls. A line is read by loadNewLine or
 * loadPendingLine, edited in the dialog and written back by saveLine, which checks it and inserts
 * or updates the jhdls row inside runLogged. confirm then adds each pending line's quantity to
 * spinfo.kc, copies the line into jhd and deletes the lines, all in one transaction. Both kinds
 * share jhdls and are kept apart by jhth, which always holds kindText of the kind.
 */
#include "stock_movements.h"

#include "core/app_context.h"
#include "core/database.h"
#include "core/logged_operation.h"
#include "core/sql_text.h"
#include "core/text_format.h"
#include "stock/goods_values.h"

#include <QSqlQuery>

namespace hy::movement {

namespace {

// Turns a null QString into an empty one, so the bound value is an empty string rather than a null
// QString; any non-null text, empty or not, passes unchanged.
QString stored(const QString &text)
{
    return text.isNull() ? QStringLiteral("") : text;
}

// A plain text column of the given width; the field is Latin-1, the title is decoded as UTF-8
// because the titles are Chinese literals.
ColumnSpec text(const char *field, const char *title, int width)
{
    return ColumnSpec{.field = QString::fromLatin1(field), .title = QString::fromUtf8(title), .width = width};
}

// A money-formatted column of fixed width 8; it has no footer unless one is given, such as
// FooterKind::Sum.
ColumnSpec amount(const char *field, const char *title, FooterKind footer = FooterKind::None)
{
    return ColumnSpec{.field = QString::fromLatin1(field),
                      .title = QString::fromUtf8(title),
                      .format = CellFormat::Money,
                      .width = 8,
                      .footer = footer};
}

// The messages saveLine shows when the name, the code or the unit is missing.
struct KindTexts {
    QString nameMissing;
    QString codeMissing;
    QString unitMissing;
};

// Used only for edited lines: receipts get the short wording, returns the wording with "产品".
KindTexts editTexts(Kind kind)
{
    if (kind == Kind::Receipt)
        return {QStringLiteral("请输入名称"), QStringLiteral("请输入编号"), QStringLiteral("请先添加单位.")};
    return {QStringLiteral("请输入产品名称"), QStringLiteral("请输入产品编号"), QStringLiteral("请先添加产品单位.")};
}

// Texts of a line save: the log's success and failure rows, its purviews,
// the success message (empty for none) and the failure message.
struct SaveTexts {
    int purview;
    int failurePurview;
    QString success;
    QString failure;
    QString doneMessage;
    QString failMessage;
};

// Picks the texts for the four kind and mode pairs. The success row is always logged under the
// kind's purview, while the failure purview varies: a new receipt and an edited return keep the
// kind's own, an edited receipt and a new return use movementFailurePurview. New lines get no
// success message.
SaveTexts saveTexts(Kind kind, LineMode mode, const QString &name)
{
    if (kind == Kind::Receipt) {
        if (mode == LineMode::NewLine)
            return {receiptPurview,
                    receiptPurview,
                    QStringLiteral("进货成功.名称[%1]").arg(name),
                    QStringLiteral("进货失败.名称[%1]").arg(name),
                    {},
                    QStringLiteral("进货失败.")};
        return {receiptPurview,
                movementFailurePurview,
                QStringLiteral("修改进货单.名称[%1]").arg(name),
                QStringLiteral("修改失败.名称[%1]").arg(name),
                QStringLiteral("修改信息成功."),
                QStringLiteral("修改失败.")};
    }
    if (mode == LineMode::NewLine)
        return {returnPurview,
                movementFailurePurview,
                QStringLiteral("退货成功.名称[%1]").arg(name),
                QStringLiteral("退货失败.名称[%1]").arg(name),
                {},
                QStringLiteral("退货失败.")};
    return {returnPurview,
            returnPurview,
            QStringLiteral("修改成功.名称[%1]").arg(name),
            QStringLiteral("退货失败.名称[%1]").arg(name),
            QStringLiteral("修改信息成功."),
            QStringLiteral("退货失败.")};
}

} // namespace

QString kindText(Kind kind)
{
    return kind == Kind::Receipt ? QStringLiteral("进货") : QStringLiteral("退货");
}

// The stock condition is bound as a value from goods::stockCounted, so only goods whose jrkc
// equals it are listed.
QueryTableModel::Query goodsStatement()
{
    return {QStringLiteral("SELECT * FROM spinfo WHERE jrkc=:jrkc ORDER BY id DESC"),
            {{QStringLiteral(":jrkc"), goods::stockCounted()}}};
}

// likePrefix makes the typed text into a prefix pattern, and the same pattern is bound under two
// names, one for each LIKE.
QueryTableModel::Query searchStatement(Kind kind, const QString &typed)
{
    const QString pattern = likePrefix(typed);
    // Receipts have no stock condition, so goods outside stock are found too.
    if (kind == Kind::Receipt)
        return {QStringLiteral("SELECT * FROM spinfo WHERE jm LIKE :p1") + likeEscape() +
                    QStringLiteral(" OR spmc LIKE :p2") + likeEscape(),
                {{QStringLiteral(":p1"), pattern}, {QStringLiteral(":p2"), pattern}}};
    // The returns window's search: the stock condition goes with the code only.
    return {QStringLiteral("SELECT * FROM spinfo WHERE (jrkc=:jrkc AND jm LIKE :p1") + likeEscape() +
                QStringLiteral(") OR spmc LIKE :p2") + likeEscape(),
            {{QStringLiteral(":jrkc"), goods::stockCounted()},
             {QStringLiteral(":p1"), pattern},
             {QStringLiteral(":p2"), pattern}}};
}

// Receipts show 11 columns with the sale price sj; returns show 10, without sj, in a different
// order.
std::vector<ColumnSpec> goodsColumns(Kind kind)
{
    if (kind == Kind::Receipt)
        return {text("jm", "编号", 8),   text("sppp", "品牌", 8), text("spmc", "名称", 12), text("spcc", "尺码", 8),
                text("spys", "颜色", 8), amount("kc", "库存"),    text("dw", "单位", 4),    amount("jj", "进货价"),
                amount("sj", "售价"),    text("bz", "备注", 8),   text("jy", "状态", 4)};
    return {text("jm", "编号", 8),   text("spmc", "名称", 12), text("sppp", "品牌", 8), text("spys", "颜色", 8),
            text("spcc", "尺码", 8), text("dw", "单位", 4),    amount("kc", "库存"),    amount("jj", "进货价"),
            text("bz", "备注", 8),   text("jy", "状态", 4)};
}

// An inner join: a pending line whose goods row is gone is not listed. jhdls.id ascending gives
// the order the lines were added.
QueryTableModel::Query pendingStatement(Kind kind)
{
    return {QStringLiteral("SELECT spinfo.spmc, spinfo.dw, jhdls.* FROM spinfo, jhdls"
                           " WHERE spinfo.id=jhdls.spid AND jhdls.jhth=:jhth ORDER BY jhdls.id"),
            {{QStringLiteral(":jhth"), kindText(kind)}}};
}

// The first column's footer is replaced by the label "汇总", so the footer row reads the label, then
// the sums of quantity and total.
std::vector<ColumnSpec> pendingColumns()
{
    std::vector<ColumnSpec> cols{text("spmc", "名称", 12),
                                 text("dw", "单位", 4),
                                 amount("dj", "单价"),
                                 amount("sl", "数量", FooterKind::Sum),
                                 amount("zje", "总金额", FooterKind::Sum),
                                 text("bz", "备注", 8)};
    cols.front().footer = FooterKind::Label;
    cols.front().footerText = QStringLiteral("汇总");
    return cols;
}

// No jhdls.jhth or jhd.jhdjhth condition, so receipts and returns of the goods come together, in
// jhd.id order.
QueryTableModel::Query historyStatement(int goodsId)
{
    return {QStringLiteral("SELECT spinfo.spmc, spinfo.dw, jhd.* FROM spinfo, jhd"
                           " WHERE spinfo.id=jhd.spid AND jhd.spid=:sd ORDER BY jhd.id"),
            {{QStringLiteral(":sd"), goodsId}}};
}

std::vector<ColumnSpec> historyColumns()
{
    return {text("spmc", "名称", 10), text("dw", "单位", 4),    amount("dj", "单价"), amount("sl", "数量"),
            amount("zje", "总金额"),  text("jhrq", "日期", 10), text("bz", "备注", 8)};
}

// Reads the goods row; with no row for `goodsId` the result is nullopt. lineId stays -1 and remark
// empty, which is how a new line differs from a loaded pending one.
std::optional<Line> loadNewLine(const QSqlDatabase &db, int goodsId)
{
    QSqlQuery q = exec(db, QStringLiteral("SELECT * FROM spinfo WHERE id=:id"), {{QStringLiteral(":id"), goodsId}});
    if (!q.next())
        return std::nullopt;
    auto v = [&](const char *name) { return q.value(QString::fromLatin1(name)); };
    Line l;
    l.goodsId = goodsId;
    l.name = v("spmc").toString();
    l.code = v("jm").toString();
    l.unit = v("dw").toString();
    l.colour = v("spys").toString();
    l.size = v("spcc").toString();
    l.brand = v("sppp").toString();
    l.stock = v("kc").toDouble();
    l.price = v("jj").toDouble();
    l.quantity = 1;
    // Goods outside stock leave goodsRemark empty.
    if (v("jrkc").toString() == goods::stockCounted())
        l.goodsRemark = v("bz").toString();
    return l;
}

// Name, code, unit and stock come from the goods as it is now; price, colour, size, brand,
// quantity and remark come from the line itself, copied when it was inserted. Only four spinfo
// columns are selected, so "bz" is the line's remark.
std::optional<Line> loadPendingLine(const QSqlDatabase &db, int lineId)
{
    QSqlQuery q = exec(db,
                       QStringLiteral("SELECT spinfo.spmc, spinfo.jm, spinfo.dw, spinfo.kc, jhdls.* FROM spinfo, jhdls"
                                      " WHERE spinfo.id=jhdls.spid AND jhdls.id=:id"),
                       {{QStringLiteral(":id"), lineId}});
    if (!q.next())
        return std::nullopt;
    auto v = [&](const char *name) { return q.value(QString::fromLatin1(name)); };
    Line l;
    l.lineId = lineId;
    l.goodsId = v("spid").toInt();
    l.name = v("spmc").toString();
    l.code = v("jm").toString();
    l.unit = v("dw").toString();
    l.stock = v("kc").toDouble();
    l.price = v("dj").toDouble();
    l.colour = v("lsys").toString();
    l.size = v("lscm").toString();
    l.brand = v("lspp").toString();
    l.quantity = v("sl").toDouble();
    l.remark = v("bz").toString();
    return l;
}

// Checks run in a fixed order and the first failure wins: the return's quantity sign, the name,
// the code, then (edit only) the unit. Each refusal shows its message and names the field to
// focus; only after all pass is the database touched.
Outcome saveLine(const AppContext &ctx, Prompter &prompter, const LineInput &in)
{
    const Line &l = in.line;
    // A return lowers the stock: its quantity is zero or below.
    if (in.kind == Kind::Return && l.quantity > 0) {
        prompter.info(QStringLiteral("退货数量只能为负数"));
        return Outcome::refused(fieldQuantity());
    }
    // New lines use the short name and code texts for both kinds and carry no unit text, since the
    // unit check below applies to edits only.
    const KindTexts checks = in.mode == LineMode::NewLine
                                 ? KindTexts{QStringLiteral("请输入名称"), QStringLiteral("请输入编号"), {}}
                                 : editTexts(in.kind);
    if (l.name.isEmpty()) {
        prompter.info(checks.nameMissing);
        return Outcome::refused(fieldName());
    }
    if (l.code.isEmpty()) {
        prompter.info(checks.codeMissing);
        return Outcome::refused(fieldCode());
    }
    // unitListEmpty comes from the caller; this function never reads the unit list itself.
    if (in.mode == LineMode::EditLine && in.unitListEmpty) {
        prompter.info(checks.unitMissing);
        return Outcome::refused(fieldUnit());
    }

    const SaveTexts t = saveTexts(in.kind, in.mode, l.name);
    // The stored total is price times quantity passed through money::round2, and it is computed
    // once for both the insert and the update.
    const double total = money::round2(l.price * l.quantity);
    // The op gives runLogged no failure text and turns off its error display and failure log; on
    // failure this function logs t.failure under t.failurePurview and shows t.failMessage itself.
    LoggedOp op{
        .purview = t.purview, .successText = t.success, .failureText = {}, .showError = false, .logFailure = false};
    const Outcome done = runLogged(ctx, prompter, op, [&](const QSqlDatabase &db, LoggedOp &) {
        if (in.mode == LineMode::NewLine) {
            // jhid is bound as the goods id in text form, spid as the same id in number form; czy
            // and jhrq record the operator and today's date at the time the line is added, and
            // confirm later copies these values into jhd unchanged.
            exec(db,
                 QStringLiteral("INSERT INTO jhdls(jhid,spid,dj,sl,zje,czy,jhrq,bz,jhth,lsys,lscm,lspp)"
                                " VALUES(:jhid,:spid,:dj,:sl,:zje,:czy,:jhrq,:bz,:jhth,:lsys,:lscm,:lspp)"),
                 {{QStringLiteral(":jhid"), QString::number(l.goodsId)},
                  {QStringLiteral(":spid"), l.goodsId},
                  {QStringLiteral(":dj"), l.price},
                  {QStringLiteral(":sl"), l.quantity},
                  {QStringLiteral(":zje"), total},
                  {QStringLiteral(":czy"), ctx.operatorId},
                  {QStringLiteral(":jhrq"), fmt::date(ctx.clock().today())},
                  {QStringLiteral(":bz"), stored(l.remark)},
                  {QStringLiteral(":jhth"), kindText(in.kind)},
                  {QStringLiteral(":lsys"), stored(l.colour)},
                  {QStringLiteral(":lscm"), stored(l.size)},
                  {QStringLiteral(":lspp"), stored(l.brand)}});
        } else {
            // Only price, quantity, total and remark change; colour, size and brand keep the
            // values copied when the line was inserted.
            QSqlQuery q = exec(db, QStringLiteral("UPDATE jhdls SET dj=:dj,sl=:sl,zje=:zje,bz=:bz WHERE id=:sd"),
                               {{QStringLiteral(":dj"), l.price},
                                {QStringLiteral(":sl"), l.quantity},
                                {QStringLiteral(":zje"), total},
                                {QStringLiteral(":bz"), stored(l.remark)},
                                {QStringLiteral(":sd"), l.lineId}});
            // A line confirmed or removed meanwhile was not changed.
            if (q.numRowsAffected() < 1)
                throw DbError(QStringLiteral("no pending line %1").arg(l.lineId));
        }
    });
    // The failure is logged and shown here, then the failed Outcome is returned as runLogged gave
    // it.
    if (!done) {
        logFailureQuietly(ctx, t.failurePurview, t.failure);
        prompter.error(t.failMessage);
        return done;
    }
    // New lines have an empty doneMessage, so adding a line shows nothing on success.
    if (!t.doneMessage.isEmpty())
        prompter.info(t.doneMessage);
    return done;
}

// Deletes by id alone, whatever the kind; an id with no row deletes nothing and still returns
// true. A DbError is shown as its text and gives false.
bool deleteLine(const AppContext &ctx, Prompter &prompter, int lineId)
{
    try {
        exec(ctx.db(), QStringLiteral("DELETE FROM jhdls WHERE id=:id"), {{QStringLiteral(":id"), lineId}});
        return true;
    } catch (const DbError &e) {
        prompter.error(e.text());
        return false;
    }
}

// Two phases: a check that the kind has at least one pending line, outside any transaction, and
// then the booking inside one.
Outcome confirm(const AppContext &ctx, Prompter &prompter, Kind kind)
{
    const QSqlDatabase db = ctx.db();
    const QVariantMap kindBind{{QStringLiteral(":jhth"), kindText(kind)}};
    try {
        // An invalid result means no row matched, that is, no pending line of this kind.
        if (!scalar(db, QStringLiteral("SELECT id FROM jhdls WHERE jhth=:jhth LIMIT 1"),
                    {{QStringLiteral(":jhth"), kindText(kind)}})
                 .isValid()) {
            prompter.info(kind == Kind::Receipt ? QStringLiteral("请先选择进货商品")
                                                : QStringLiteral("请先选择退货商品"));
            return Outcome::refused();
        }
    } catch (const DbError &e) {
        prompter.error(e.text());
        return Outcome::refused();
    }

    try {
        Transaction tx(db);
        // The lines are read first: a server connection runs one statement
        // at a time, and a write would cut a result still being read.
        std::vector<QVariantMap> booked;
        {
            // Lines are read newest first, so jhd receives them in the reverse of the order they
            // were added.
            QSqlQuery lines =
                exec(db, QStringLiteral("SELECT * FROM jhdls WHERE jhth=:jhth ORDER BY id DESC"), kindBind);
            while (lines.next()) {
                auto v = [&](const char *name) { return lines.value(QString::fromLatin1(name)); };
                // Each map's keys are exactly the twelve placeholders of the jhd insert, so the
                // map is bound whole below; jhid is filled from spid, not from the pending line's
                // jhid. Operator and date are the line's own, not the confirmation's.
                booked.push_back({{QStringLiteral(":jhid"), v("spid").toInt()},
                                  {QStringLiteral(":spid"), v("spid").toInt()},
                                  {QStringLiteral(":dj"), v("dj").toDouble()},
                                  {QStringLiteral(":sl"), v("sl").toDouble()},
                                  {QStringLiteral(":zje"), v("zje").toDouble()},
                                  {QStringLiteral(":czy"), stored(v("czy").toString())},
                                  {QStringLiteral(":jhrq"), stored(v("jhrq").toString())},
                                  {QStringLiteral(":bz"), stored(v("bz").toString())},
                                  {QStringLiteral(":jhdjhth"), kindText(kind)},
                                  {QStringLiteral(":jhys"), stored(v("lsys").toString())},
                                  {QStringLiteral(":jhcm"), stored(v("lscm").toString())},
                                  {QStringLiteral(":jhpp"), stored(v("lspp").toString())}});
            }
        }
        for (const QVariantMap &line : booked) {
            // The line's quantity is added as it is: a receipt of 5 on stock 10 gives 15, a return
            // of -3 on stock 10 gives 7.
            exec(db, QStringLiteral("UPDATE spinfo SET kc=kc+:kc WHERE id=:sid"),
                 {{QStringLiteral(":kc"), line.value(QStringLiteral(":sl"))},
                  {QStringLiteral(":sid"), line.value(QStringLiteral(":spid"))}});
            exec(db,
                 QStringLiteral("INSERT INTO jhd(jhid,spid,dj,sl,zje,czy,jhrq,bz,jhdjhth,jhys,jhcm,jhpp)"
                                " VALUES(:jhid,:spid,:dj,:sl,:zje,:czy,:jhrq,:bz,:jhdjhth,:jhys,:jhcm,:jhpp)"),
                 line);
        }
        // The lines go with the booking: a failure leaves them all for another try.
        exec(db, QStringLiteral("DELETE FROM jhdls WHERE jhth=:jhth"), kindBind);
        tx.commit();
    } catch (const DbError &) {
        // Every failure of the booking phase gets this one message with a question icon; the
        // DbError's text is not shown.
        prompter.message(kind == Kind::Receipt ? QStringLiteral("进货操作不成功") : QStringLiteral("操作不成功"),
                         Prompter::sysCaption(), Icon::Question);
        return Outcome::refused();
    }
    prompter.info(kind == Kind::Receipt ? QStringLiteral("进货操作成功") : QStringLiteral("操作成功"));
    return Outcome::success();
}

// Deletes every pending line of `kind` at once, without booking; the other kind's lines stay.
bool cancelPending(const AppContext &ctx, Prompter &prompter, Kind kind)
{
    try {
        exec(ctx.db(), QStringLiteral("DELETE FROM jhdls WHERE jhth=:jhth"),
             {{QStringLiteral(":jhth"), kindText(kind)}});
        return true;
    } catch (const DbError &e) {
        prompter.error(e.text());
        return false;
    }
}

} // namespace hy::movement
