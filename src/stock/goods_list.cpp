/*
 * Builds the goods list's SELECT statements, its column layout and its filter boxes.
 * loadFilterLists reads the box entries, and filterFromChoice turns the chosen box positions into
 * texts. filteredStatement then adds one bound equality condition per non-empty text to the shared
 * join of spinfo with cplb.
 */
#include "goods_list.h"

#include "core/database.h"
#include "stock/goods_values.h"

#include <QSqlQuery>

namespace hy::goods {

namespace {

const char *const kSelect = "SELECT cplb.cpname, spinfo.* FROM spinfo LEFT JOIN cplb ON cplb.id=spinfo.lbid";

QStringList column(const QSqlDatabase &db, const QString &sql)
{
    QStringList out;
    QSqlQuery q = exec(db, sql);
    while (q.next())
        out << q.value(0).toString();
    return out;
}

QString pick(const QStringList &entries, int index)
{
    // Position 0, or any position outside the list, gives an empty text, which sets no condition.
    // For example, with categories {"所有分类", "鞋", "包"}, position 2 gives "包", while 0 or 3 give
    // nothing.
    return index > 0 && index < entries.size() ? entries.at(index) : QString();
}

} // namespace

QueryTableModel::Query listStatement()
{
    return {QString::fromLatin1(kSelect) + QStringLiteral(" ORDER BY spinfo.id DESC"), {}};
}

QueryTableModel::Query filteredStatement(const GoodsFilter &filter)
{
    // WHERE 1=1 lets every condition start with AND, whether or not an earlier one was added.
    QueryTableModel::Query st{QString::fromLatin1(kSelect) + QStringLiteral(" WHERE 1=1"), {}};
    // Entries hold references to the filter's strings and are appended in this order. For example,
    // code "A1" and status "上架" give "... WHERE 1=1 AND spinfo.jm=:jm AND spinfo.jy=:jy", with
    // both values bound.
    const struct {
        const QString &value;
        const char *condition;
        const char *bind;
    } conditions[] = {
        {filter.code, " AND spinfo.jm=:jm", ":jm"},
        {filter.name, " AND spinfo.spmc=:spmc", ":spmc"},
        {filter.category, " AND cplb.cpname=:cpname", ":cpname"},
        {filter.status, " AND spinfo.jy=:jy", ":jy"},
        {filter.brand, " AND spinfo.sppp=:sppp", ":sppp"},
        {filter.colour, " AND spinfo.spys=:spys", ":spys"},
        {filter.size, " AND spinfo.spcc=:spcc", ":spcc"},
    };
    for (const auto &c : conditions) {
        // An empty text adds neither a condition nor a bind.
        if (c.value.isEmpty())
            continue;
        st.sql += QString::fromLatin1(c.condition);
        st.binds.insert(QString::fromLatin1(c.bind), c.value);
    }
    return st;
}

std::vector<ColumnSpec> listColumns()
{
    auto text = [](const char *field, const char *title, int width) {
        return ColumnSpec{.field = QString::fromLatin1(field), .title = QString::fromUtf8(title), .width = width};
    };
    // Money columns all have width 7; the quantity kc is formatted as money too.
    auto amount = [](const char *field, const char *title) {
        return ColumnSpec{.field = QString::fromLatin1(field),
                          .title = QString::fromUtf8(title),
                          .format = CellFormat::Money,
                          .width = 7};
    };
    std::vector<ColumnSpec> cols{
        text("sppp", "品牌", 8),      text("cpname", "类别", 8),
        text("spmc", "商品名称", 12), text("spcc", "尺码", 10),
        text("spys", "颜色", 10),     text("jm", "编号", 8),
        amount("jj", "进价"),         amount("sj", "售价"),
        amount("kc", "数量"),         text("dw", "单位", 4),
        text("jy", "状态", 4),        text("jrkc", "是否库存", 8),
        text("bz", "备注", 8),        text("dhsp", "是否允许兑换", 12),
        amount("dhjf", "积分"),
    };
    // The footer label sits under the first column, which is the brand sppp.
    cols.front().footer = FooterKind::Label;
    cols.front().footerText = QStringLiteral("汇总");
    return cols;
}

bool sortsByTitle(const QString &field)
{
    // Every column except unit dw and remark bz sorts when its title is clicked.
    return field != QLatin1String("dw") && field != QLatin1String("bz");
}

GoodsFilterLists loadFilterLists(const QSqlDatabase &db)
{
    GoodsFilterLists lists;
    lists.categories = QStringList{QStringLiteral("所有分类")} +
                       column(db, QStringLiteral("SELECT cpname FROM cplb ORDER BY id DESC"));
    // Statuses come from fixed texts, not from the database.
    lists.statuses = QStringList{QStringLiteral("全部"), onSale(), offSale()};
    // The colour and size boxes put the stored "any" text at position 1. Choosing it filters for
    // goods stored with exactly that text.
    lists.colours = QStringList{QStringLiteral("所有颜色"), anyColour()} +
                    column(db, QStringLiteral("SELECT ysname FROM ysset ORDER BY id DESC"));
    lists.brands = QStringList{QStringLiteral("所有品牌")} +
                   column(db, QStringLiteral("SELECT ppname FROM ppset ORDER BY id DESC"));
    lists.sizes = QStringList{QStringLiteral("所有尺码"), anySize()} +
                  column(db, QStringLiteral("SELECT cmname FROM cmset ORDER BY id DESC"));
    return lists;
}

GoodsFilter filterFromChoice(const GoodsFilterLists &lists, const GoodsFilterChoice &choice)
{
    GoodsFilter f;
    f.code = choice.code;
    f.name = choice.name;
    f.category = pick(lists.categories, choice.category);
    f.status = pick(lists.statuses, choice.status);
    f.colour = pick(lists.colours, choice.colour);
    f.brand = pick(lists.brands, choice.brand);
    f.size = pick(lists.sizes, choice.size);
    return f;
}

} // namespace hy::goods
