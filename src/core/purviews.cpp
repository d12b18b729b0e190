/*
 * Holds the fixed table of purviews and turns the purview numbers an operator holds into what the
 * main window may show. buildTable runs on the first call to all(), and find, listEntry and
 * logName search that table by number. ApplyMenuPurviews gives the superuser every group menu and
 * no granted commands, because shows() already lets ByPurview items through for the superuser. For
 * anyone else it opens the group menus between the lowest and highest group held, and collects the
 * commands each held purview lists. The database overload reads the numbers and hands them to the
 * list overload.
 */
#include "purviews.h"

#include "app_context.h"
#include "database.h"

#include <QSqlQuery>

#include <algorithm>

namespace hy {

namespace {

// Table names are written as UTF-8 literals; this turns them into QString.
QString u(const char *s)
{
    return QString::fromUtf8(s);
}

// Rows are written in ascending number order, which all() promises its callers. An empty list name
// keeps a purview out of the permission window, an empty log name keeps it out of the log viewer,
// and an empty command list grants no menu item.
std::vector<Purview> buildTable()
{
    struct Row {
        int n;
        const char *list;
        const char *log;
        std::initializer_list<const char *> commands;
    };
    const Row rows[] = {
        {1010, "发卡管理", "发卡管理", {"card-issue"}},
        {1020, "充值管理", "充值管理", {"recharge"}},
        {1030, "修改卡密码", "修改卡密码", {"card-password"}},
        {1040, "挂失处理", "挂失处理", {"loss-report"}},
        {1050, "取消挂失", "取消挂失", {"loss-cancel"}},
        {1060, "换卡处理", "换卡管理", {"card-change"}},
        {1070, "退卡处理", "退卡管理", {"card-return"}},
        {1080, "增减积分", "增减积分", {"points-adjust"}},
        {2010, "消费管理", "消费管理", {"checkout"}},
        {2012, "短信群发", "", {"sms"}},
        {2020, "冲帐管理", "冲帐管理", {"reversal"}},
        {2030, "积分兑换", "积分兑换", {"points-exchange"}},
        {2040, "支出费用", "", {"expenses"}},
        {2050, "计次项目", "购次项目", {}},
        {2060, "积分结转", "积分结转", {"points-carry-over"}},
        {3000, "发卡查询", "发卡查询", {"issue-query"}},
        {3010, "充值查询", "充值查询", {"recharge-query"}},
        {3020, "冲帐查询", "冲帐查询", {"reversal-query"}},
        {3030, "换卡查询", "换卡查询", {"change-query"}},
        {3040, "退卡查询", "退卡查询", {"return-query"}},
        {3050, "兑换查询", "兑换查询", {"exchange-query"}},
        {3051, "支出费用表", "", {"expense-report"}},
        {3060, "明细查询", "明细查询", {"detail-query"}},
        {3061, "购买查询", "", {}},
        {3070, "会员卡汇总", "会员卡汇总", {"card-list"}},
        {3075, "会员汇总表", "会员汇总表", {"member-list"}},
        {3080, "消费汇总表", "消费汇总表", {"sales-report"}},
        {3081, "增减积分表", "", {"points-report"}},
        {3084, "交班统计表", "", {"shift-report"}},
        {3085, "销量汇总表", "销量汇总表", {"sales-volume", "sales-ranking"}},
        {3086, "业务员统计", "", {"salesperson-report"}},
        {3087, "进退货查询", "", {"stock-moves-query"}},
        {3088, "库存查询表", "", {}},
        {3089, "结转查询", "", {"carry-over-query"}},
        {3090, "生日提醒表", "生日提醒表", {"reminders"}},
        {3095, "系统日志表", "系统日志表", {"oplog"}},
        {4000, "商品分类", "商品分类", {"categories"}},
        {4001, "商品管理", "商品管理", {"goods"}},
        {4002, "商品进货", "商品进货", {"stock-receipt"}},
        {4003, "商品退货", "商品退货", {"supplier-return"}},
        {4010, "", "", {}},
        {4020, "卡类设置", "卡类设置", {"card-types"}},
        {4030, "", "兑换规则", {"gifts"}},
        {4035, "其它设置", "", {"other-settings"}},
        {4040, "工号管理", "工号管理", {"operators"}},
        {4050, "权限管理", "权限管理", {"permissions"}},
        {4060, "员工密码", "员工密码", {"operator-password"}},
        {4070, "数据备份", "数据库备份", {"backup"}},
        {4080, "数据恢复", "数据库恢复", {"restore"}},
        {4082, "删除卡号", "", {}},
        {4083, "删除会员", "", {}},
        {4090, "", "系统还原", {"reset"}},
        {9010, "", "系统登录", {}},
        {9090, "", "退出系统", {}},
    };
    std::vector<Purview> out;
    for (const Row &r : rows) {
        Purview p{r.n, u(r.list), u(r.log), {}};
        // The command ids shown are all plain ASCII, so Latin-1 reads them unchanged.
        for (const char *c : r.commands)
            p.commands << QString::fromLatin1(c);
        out.push_back(std::move(p));
    }
    return out;
}

} // namespace

namespace purviews {

const std::vector<Purview> &all()
{
    // Built once, on first use; initialising a function-local static is thread-safe since C++11.
    static const std::vector<Purview> table = buildTable();
    return table;
}

// Linear search over the table; gives null for a number it lacks, such as 5000.
const Purview *find(int number)
{
    const auto &t = all();
    auto it = std::find_if(t.begin(), t.end(), [number](const Purview &p) { return p.number == number; });
    return it == t.end() ? nullptr : &*it;
}

const std::vector<int> &offeredOrder()
{
    // Not ascending: 2012 comes before 2010, 3051 after 3080, and 3089 last. Numbers missing here,
    // such as 4010, 4030, 4090, 9010 and 9090, are never offered.
    static const std::vector<int> order = {1010, 1020, 1030, 1040, 1050, 1060, 1070, 1080, 2012, 2010, 2020, 2030, 2040,
                                           2050, 2060, 3000, 3010, 3020, 3030, 3040, 3050, 3060, 3061, 3070, 3075, 3080,
                                           3051, 3081, 3085, 3087, 3088, 3084, 3086, 3090, 3095, 4000, 4001, 4002, 4003,
                                           4020, 4035, 4040, 4050, 4060, 4070, 4080, 4082, 4083, 3089};
    return order;
}

QString listEntry(int number)
{
    const Purview *p = find(number);
    // An unknown number still gives an entry, with an empty name: "[5000]".
    return (p ? p->listName : QString()) + QLatin1Char('[') + QString::number(number) + QLatin1Char(']');
}

QString logName(int number)
{
    const Purview *p = find(number);
    return p ? p->logName : QString();
}

// The group is the thousands digit of a number, as ApplyMenuPurviews works it out; 9 and any other
// value give an empty caption.
QString groupMenu(int group)
{
    switch (group) {
    case 1:
        return u("会员卡管理");
    case 2:
        return u("消费结算");
    case 3:
        return u("查询统计");
    case 4:
        return u("系统设置");
    default:
        return {};
    }
}

} // namespace purviews

bool MenuVisibility::shows(const QString &command, Shown rule) const
{
    switch (rule) {
    case Shown::Always:
        return true;
    case Shown::Never:
        return false;
    case Shown::ByPurview:
        // The superuser's granted set stays empty, so this flag is what shows ByPurview items to
        // it.
        return superuser || granted.contains(command);
    case Shown::PurviewOnly:
        // The superuser path grants no commands, so these items never show to the superuser.
        return granted.contains(command);
    }
    return false;
}

MenuVisibility ApplyMenuPurviews(const QString &operatorId, QList<int> held)
{
    MenuVisibility v;
    v.superuser = operatorId == AppContext::superuserId();
    // The manual is enabled for everyone who sees it.
    v.helpManualEnabled = true;
    // "帮助" is always shown; the exit menu never (F9 reaches its item).
    v.menus.insert(u("帮助"));
    if (v.superuser) {
        for (int g = 1; g <= 4; ++g)
            v.menus.insert(purviews::groupMenu(g));
        return v;
    }

    // Sorting before cutting keeps the 60 lowest numbers, which is what the database overload's
    // ORDER BY yields.
    std::sort(held.begin(), held.end());
    if (held.size() > 60)
        held = held.mid(0, 60);
    if (held.isEmpty())
        return v;
    // Every group from the lowest held to the highest held opens, even a group with no purview
    // held: holding 1010 and 3060 shows groups 1, 2 and 3. Clamping to 1..4 keeps 9010 or 9090
    // from reaching groupMenu(9).
    const int high = held.last() / 1000;
    const int low = held.first() / 1000;
    for (int g = std::max(low, 1); g <= std::min(high, 4); ++g)
        v.menus.insert(purviews::groupMenu(g));
    // Numbers missing from the table grant nothing; a purview that lists several commands, such as
    // 3085, grants each of them.
    for (int n : held)
        if (const Purview *p = purviews::find(n))
            for (const QString &c : p->commands)
                v.granted.insert(c);
    return v;
}

MenuVisibility ApplyMenuPurviews(const QSqlDatabase &db, const QString &operatorId)
{
    QList<int> held;
    // The superuser's rows are not read, because its visibility does not depend on them.
    if (operatorId != AppContext::superuserId()) {
        QSqlQuery q = exec(db, QStringLiteral("SELECT PurviewID FROM UserPurviews WHERE UserID=:u ORDER BY PurviewID"),
                           {{QStringLiteral(":u"), operatorId}});
        // Reading stops at 60 rows, the same cap the list overload applies.
        while (q.next() && held.size() < 60)
            held << q.value(0).toInt();
    }
    return ApplyMenuPurviews(operatorId, held);
}

} // namespace hy
