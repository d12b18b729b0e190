/*
 * Reads and writes spinfo goods rows for the goods dialog. loadPickLists and addDefaults fill the
 * dialog, and load turns one row joined with its category name into a GoodsRecord. codeTaken backs
 * both the Enter check in the code box and add. add and modify validate the record in a fixed
 * order, resolve the category name to an lbid, and run the insert or update through runLogged with
 * the binds from rowBinds. remove asks, then deletes under the goods purview.
 */
#include "goods_editor.h"

#include "core/app_context.h"
#include "core/database.h"
#include "core/logged_operation.h"
#include "stock/goods_values.h"

#include <QSqlQuery>

namespace hy::goods {

namespace {

// Texts are stored as empty text, never NULL, as the dialog always wrote them.
QString stored(const QString &text)
{
    return text.isNull() ? QStringLiteral("") : text;
}

// Collects the first column of every row as text, in the statement's order. An empty table gives
// an empty list.
QStringList column(const QSqlDatabase &db, const QString &sql)
{
    QStringList out;
    QSqlQuery q = exec(db, sql);
    while (q.next())
        out << q.value(0).toString();
    return out;
}

// An invalid value means no category carries this exact name.
QVariant categoryId(const QSqlDatabase &db, const QString &name)
{
    return scalar(db, QStringLiteral("SELECT id FROM cplb WHERE cpname=:cpname"), {{QStringLiteral(":cpname"), name}});
}

// Builds the fifteen binds the INSERT and UPDATE share, passing texts through stored. exchange is
// stored as text: true becomes "允许" and false "不允许". Points are written as given even when
// exchange is false; load is what zeroes them.
QVariantMap rowBinds(int lbid, const GoodsRecord &g)
{
    return {{QStringLiteral(":lbid"), lbid},
            {QStringLiteral(":spmc"), stored(g.name)},
            {QStringLiteral(":jm"), stored(g.code)},
            {QStringLiteral(":dw"), stored(g.unit)},
            {QStringLiteral(":jj"), g.buyPrice},
            {QStringLiteral(":sj"), g.sellPrice},
            {QStringLiteral(":bz"), stored(g.remark)},
            {QStringLiteral(":kc"), g.quantity},
            {QStringLiteral(":jrkc"), stored(g.stockFlag)},
            {QStringLiteral(":jy"), stored(g.status)},
            {QStringLiteral(":dhsp"), g.exchange ? exchangeAllowed() : exchangeRefused()},
            {QStringLiteral(":dhjf"), g.points},
            {QStringLiteral(":spys"), stored(g.colour)},
            {QStringLiteral(":spcc"), stored(g.size)},
            {QStringLiteral(":sppp"), stored(g.brand)}};
}

} // namespace

GoodsPickLists loadPickLists(const QSqlDatabase &db)
{
    GoodsPickLists lists;
    lists.units = column(db, QStringLiteral("SELECT dwmc FROM dw ORDER BY id DESC"));
    lists.categories = column(db, QStringLiteral("SELECT cpname FROM cplb ORDER BY id DESC"));
    // Colours and sizes start with the stored "any" text ahead of the rows. Units, categories and
    // brands hold only rows, so an empty table leaves that list empty.
    lists.colours = QStringList{anyColour()} + column(db, QStringLiteral("SELECT ysname FROM ysset ORDER BY id DESC"));
    lists.sizes = QStringList{anySize()} + column(db, QStringLiteral("SELECT cmname FROM cmset ORDER BY id DESC"));
    lists.brands = column(db, QStringLiteral("SELECT ppname FROM ppset ORDER BY id DESC"));
    return lists;
}

// Prices, quantity and points stay 0 from GoodsRecord. The flag and status are the stored texts
// for not counted and on sale.
GoodsRecord addDefaults()
{
    GoodsRecord g;
    g.stockFlag = stockNotCounted();
    g.status = onSale();
    g.exchange = false;
    g.points = 0;
    return g;
}

std::optional<GoodsRecord> load(const QSqlDatabase &db, int id)
{
    // A goods row whose category was deleted still loads, with no category.
    QSqlQuery q = exec(db,
                       QStringLiteral("SELECT cplb.cpname, spinfo.* FROM spinfo LEFT JOIN cplb ON cplb.id=spinfo.lbid"
                                      " WHERE spinfo.id=:id"),
                       {{QStringLiteral(":id"), id}});
    if (!q.next())
        return std::nullopt;
    // Fields are read by column name from spinfo.*. Only the category name is taken by position,
    // as the first column selected.
    auto text = [&](const char *name) { return q.value(QString::fromLatin1(name)).toString(); };
    auto number = [&](const char *name) { return q.value(QString::fromLatin1(name)).toDouble(); };
    GoodsRecord g;
    g.id = id;
    g.category = q.value(0).toString();
    g.name = text("spmc");
    g.code = text("jm");
    g.unit = text("dw");
    g.colour = text("spys");
    g.size = text("spcc");
    g.brand = text("sppp");
    g.buyPrice = number("jj");
    g.sellPrice = number("sj");
    g.quantity = number("kc");
    g.stockFlag = text("jrkc");
    g.status = text("jy");
    // Any dhsp text other than "允许" reads as no exchange.
    g.exchange = text("dhsp") == exchangeAllowed();
    // Points are kept only for exchangeable goods. Otherwise the stored dhjf is ignored and the
    // record carries 0.
    g.points = g.exchange ? number("dhjf") : 0;
    g.remark = text("bz");
    return g;
}

bool codeTaken(const QSqlDatabase &db, const QString &code)
{
    // LIMIT 1 stops at the first match. A valid value means at least one row carries the code.
    return scalar(db, QStringLiteral("SELECT jm FROM spinfo WHERE jm=:jm LIMIT 1"), {{QStringLiteral(":jm"), code}})
        .isValid();
}

bool warnIfCodeTaken(const QSqlDatabase &db, Prompter &prompter, const QString &code)
{
    // A database error is shown as an error and reported as not taken, so only a confirmed
    // duplicate returns true.
    try {
        if (!codeTaken(db, code))
            return false;
    } catch (const DbError &e) {
        prompter.error(e.text());
        return false;
    }
    prompter.error(QStringLiteral("编号重复"));
    return true;
}

Outcome add(const AppContext &ctx, Prompter &prompter, const GoodsRecord &g)
{
    const QSqlDatabase db = ctx.db();
    // Checks run in this order: name, code and category, then inside the try the brand, the unit
    // and a duplicate code. The first check that fails names its field for the focus.
    if (g.name.trimmed().isEmpty()) {
        prompter.info(QStringLiteral("请输入名称"));
        return Outcome::refused(fieldName());
    }
    if (g.code.trimmed().isEmpty()) {
        prompter.info(QStringLiteral("请输入编号"));
        return Outcome::refused(fieldCode());
    }
    if (g.category.isEmpty()) {
        prompter.info(QStringLiteral("请先添加分类."));
        return Outcome::refused(fieldCategory());
    }
    int lbid = 0;
    try {
        // A found category gives its id directly. A name with no row falls through to the insert
        // below, whose RETURNING id becomes lbid.
        const QVariant found = categoryId(db, g.category);
        if (found.isValid()) {
            lbid = found.toInt();
        } else {
            // A category typed into the box that does not exist yet is created.
            lbid = scalar(db, QStringLiteral("INSERT INTO cplb(jm,cpname,lbbz) VALUES(:jm,:cpname,:lbbz) RETURNING id"),
                          {{QStringLiteral(":jm"), QStringLiteral("")},
                           {QStringLiteral(":cpname"), g.category},
                           {QStringLiteral(":lbbz"), QStringLiteral("")}})
                       .toInt();
        }
        if (g.brand.isEmpty()) {
            prompter.info(QStringLiteral("请先添加品牌信息."));
            return Outcome::refused(fieldBrand());
        }
        if (g.unit.isEmpty()) {
            prompter.info(QStringLiteral("请先添加单位."));
            return Outcome::refused(fieldUnit());
        }
        // The duplicate check compares the code as typed, untrimmed, against every spinfo.jm.
        if (codeTaken(db, g.code)) {
            prompter.info(QStringLiteral("商品编号不能重复."));
            return Outcome::refused(fieldCode());
        }
    } catch (const DbError &e) {
        prompter.error(e.text());
        return Outcome::refused();
    }

    // failureText and successText both carry the goods name; for example, a row named 衬衫 logs
    // "新增成功.名称[衬衫]".
    LoggedOp op;
    op.purview = goodsPurview;
    op.successText = QStringLiteral("新增成功.名称[%1]").arg(g.name);
    op.failureText = QStringLiteral("新增商品失败.产品名称[%1]").arg(g.name);
    op.errorText = QStringLiteral("新增消费项目失败.");
    op.doneText = QStringLiteral("新增商品完成.");
    return runLogged(ctx, prompter, op, [&](const QSqlDatabase &d, LoggedOp &) {
        exec(d,
             QStringLiteral("INSERT INTO spinfo(lbid,spmc,jm,dw,jj,sj,bz,kc,jrkc,jy,dhsp,dhjf,spys,spcc,sppp)"
                            " VALUES(:lbid,:spmc,:jm,:dw,:jj,:sj,:bz,:kc,:jrkc,:jy,:dhsp,:dhjf,:spys,:spcc,:sppp)"),
             rowBinds(lbid, g));
    });
}

Outcome modify(const AppContext &ctx, Prompter &prompter, int id, const GoodsRecord &g)
{
    // Here the category must already exist. A name with no cplb row is refused, with no focus
    // field, before the other checks run.
    const QSqlDatabase db = ctx.db();
    int lbid = 0;
    try {
        const QVariant found = categoryId(db, g.category);
        if (!found.isValid()) {
            prompter.info(QStringLiteral("请先添分类"));
            return Outcome::refused();
        }
        lbid = found.toInt();
    } catch (const DbError &e) {
        prompter.error(e.text());
        return Outcome::refused();
    }
    // Unlike add, modify checks neither the brand nor a duplicate code.
    if (g.name.trimmed().isEmpty()) {
        prompter.info(QStringLiteral("请输入名称"));
        return Outcome::refused(fieldName());
    }
    if (g.code.trimmed().isEmpty()) {
        prompter.info(QStringLiteral("请输入编号"));
        return Outcome::refused(fieldCode());
    }
    if (g.category.isEmpty()) {
        prompter.info(QStringLiteral("请先添加分类."));
        return Outcome::refused(fieldCategory());
    }
    if (g.unit.isEmpty()) {
        prompter.info(QStringLiteral("请先添加单位."));
        return Outcome::refused(fieldUnit());
    }

    LoggedOp op;
    op.purview = goodsPurview;
    op.successText = QStringLiteral("修改成功.名称[%1]").arg(g.name);
    op.failureText = QStringLiteral("修改商品失败.名称[%1]").arg(g.name);
    op.errorText = QStringLiteral("修改商品失败.");
    op.doneText = QStringLiteral("修改商品完成.");
    return runLogged(ctx, prompter, op, [&](const QSqlDatabase &d, LoggedOp &) {
        // The update reuses add's binds and adds :ciid for the row being changed.
        QVariantMap binds = rowBinds(lbid, g);
        binds.insert(QStringLiteral(":ciid"), id);
        QSqlQuery q = exec(d,
                           QStringLiteral("UPDATE spinfo SET lbid=:lbid,spmc=:spmc,jm=:jm,dw=:dw,jj=:jj,sj=:sj,bz=:bz,"
                                          "kc=:kc,jrkc=:jrkc,jy=:jy,dhsp=:dhsp,dhjf=:dhjf,spys=:spys,spcc=:spcc,"
                                          "sppp=:sppp WHERE id=:ciid"),
                           binds);
        // Goods deleted meanwhile: nothing was saved, so this is no success.
        if (q.numRowsAffected() < 1)
            throw DbError(QStringLiteral("no goods row %1").arg(id));
    });
}

Outcome remove(const AppContext &ctx, Prompter &prompter, int id, const QString &name)
{
    // Declining refuses without any database call.
    if (!prompter.askDefaultNo(QStringLiteral("是否删除<%1>?").arg(name), Prompter::sysCaption(), Icon::Question))
        return Outcome::refused();
    // The delete and its log row go together.
    LoggedOp op;
    op.purview = goodsPurview;
    op.successText = QStringLiteral("删除成功.名称[%1]").arg(name);
    // A failed delete is not logged; successText carries the goods name.
    op.logFailure = false;
    return runLogged(ctx, prompter, op, [&](const QSqlDatabase &d, LoggedOp &) {
        exec(d, QStringLiteral("DELETE FROM spinfo WHERE id=:id"), {{QStringLiteral(":id"), id}});
    });
}

} // namespace hy::goods
