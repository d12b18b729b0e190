/*
 * Holds the fixed purview table and the main window's menu and tool-button layout, and turns an
 * operator's purview numbers into the menus, items and buttons that operator sees. Each table is a
 * function-local static built on first use and returned by reference, so pointers from find and
 * references from all stay valid for the rest of the program. For the superuser ApplyMenuPurviews
 * starts from the whole layout and every tool button. For other operators it maps the numbers they
 * hold through find to their captions, and through groupMenu to top-level menus. The database
 * overload only gathers the numbers and calls the list overload.
 */
#include "purviews.h"

#include "app_context.h"
#include "database.h"

#include <QSqlQuery>

#include <algorithm>

namespace hy {

namespace {

// Converts a UTF-8 literal; every caption in this file goes through it.
QString u(const char *s)
{
    return QString::fromUtf8(s);
}

// Turns the literal rows into Purview values in row order, which is ascending by number. An empty
// list or log string becomes an empty QString. A row with no menu captions gives an empty
// menuItems, so holding it shows nothing.
std::vector<Purview> buildTable()
{
    struct Row {
        int n;
        const char *list;
        const char *log;
        std::initializer_list<const char *> menu;
    };
    const Row rows[] = {
        {1010, "发卡管理", "发卡管理", {"发卡管理", "发卡(&F4)"}},
        {1020, "充值管理", "充值管理", {"充值管理"}},
        {1030, "修改卡密码", "修改卡密码", {"修改密码", "密码(&F7)"}},
        {1040, "挂失处理", "挂失处理", {"挂失处理"}},
        {1050, "取消挂失", "取消挂失", {"取消挂失"}},
        {1060, "换卡处理", "换卡管理", {"换卡管理"}},
        {1070, "退卡处理", "退卡管理", {"退卡管理"}},
        {1080, "增减积分", "增减积分", {"增减积分"}},
        {2010, "消费管理", "消费管理", {"消费管理", "消费(&F5)"}},
        {2012, "短信群发", "", {"短信功能"}},
        {2020, "冲帐管理", "冲帐管理", {"冲帐管理"}},
        {2030, "积分兑换", "积分兑换", {"积分兑换"}},
        {2040, "支出费用", "", {"支出费用"}},
        {2050, "计次项目", "购次项目", {}},
        {2060, "积分结转", "积分结转", {"积分结转"}},
        {3000, "发卡查询", "发卡查询", {"发卡查询"}},
        {3010, "充值查询", "充值查询", {"充值查询"}},
        {3020, "冲帐查询", "冲帐查询", {"冲帐查询"}},
        {3030, "换卡查询", "换卡查询", {"换卡查询"}},
        {3040, "退卡查询", "退卡查询", {"退卡查询"}},
        {3050, "兑换查询", "兑换查询", {"兑换查询"}},
        {3051, "支出费用表", "", {"支出查询表"}},
        {3060, "明细查询", "明细查询", {"明细查询", "明细(&F6)"}},
        {3061, "购买查询", "", {}},
        {3070, "会员卡汇总", "会员卡汇总", {"会员卡汇总"}},
        {3075, "会员汇总表", "会员汇总表", {"会员汇总表"}},
        {3080, "消费汇总表", "消费汇总表", {"消费汇总表"}},
        {3081, "增减积分表", "", {"积分增减表"}},
        {3084, "交班统计表", "", {"交班统计表"}},
        {3085, "销量汇总表", "销量汇总表", {"销量汇总表", "销量排行榜"}},
        {3086, "业务员统计", "", {"业务员统计"}},
        {3087, "进退货查询", "", {"进退货查询"}},
        {3088, "库存查询表", "", {}},
        {3089, "结转查询", "", {"结转查询"}},
        {3090, "生日提醒表", "生日提醒表", {"信息提醒表"}},
        {3095, "系统日志表", "系统日志表", {"系统日志表"}},
        {4000, "商品分类", "商品分类", {"商品类别"}},
        {4001, "商品管理", "商品管理", {"商品管理"}},
        {4002, "商品进货", "商品进货", {"商品进货"}},
        {4003, "商品退货", "商品退货", {"商品退货"}},
        {4010, "", "", {}},
        {4020, "卡类设置", "卡类设置", {"卡类设置"}},
        {4030, "", "兑换规则", {"兑换规则"}},
        {4035, "其它设置", "", {"其它设置"}},
        {4040, "工号管理", "工号管理", {"工号管理"}},
        {4050, "权限管理", "权限管理", {"权限管理"}},
        {4060, "员工密码", "员工密码", {"员工密码"}},
        {4070, "数据备份", "数据库备份", {"数据备份"}},
        {4080, "数据恢复", "数据库恢复", {"数据恢复"}},
        {4082, "删除卡号", "", {}},
        {4083, "删除会员", "", {}},
        {4090, "", "系统还原", {"系统还原"}},
        {9010, "", "系统登录", {}},
        {9090, "", "退出系统", {}},
    };
    std::vector<Purview> out;
    for (const Row &r : rows) {
        Purview p{r.n, u(r.list), u(r.log), {}};
        for (const char *m : r.menu)
            p.menuItems << u(m);
        out.push_back(std::move(p));
    }
    return out;
}

} // namespace

namespace purviews {

const std::vector<Purview> &all()
{
    static const std::vector<Purview> table = buildTable();
    return table;
}

const Purview *find(int number)
{
    const auto &t = all();
    // Linear search over the 54 rows; each number appears once, so the first match is the only
    // one, and an unknown number gives nullptr.
    auto it = std::find_if(t.begin(), t.end(), [number](const Purview &p) { return p.number == number; });
    return it == t.end() ? nullptr : &*it;
}

const std::vector<int> &offeredOrder()
{
    // Not ascending: 2012 precedes 2010, 3051 follows 3080 and 3089 comes last. Rows with an empty
    // list name, such as 4010, 4030, 4090, 9010 and 9090, are absent.
    static const std::vector<int> order = {1010, 1020, 1030, 1040, 1050, 1060, 1070, 1080, 2012, 2010,
                                           2020, 2030, 2040, 2050, 2060, 3000, 3010, 3020, 3030, 3040,
                                           3050, 3060, 3061, 3070, 3075, 3080, 3051, 3081, 3085, 3087,
                                           3088, 3084, 3086, 3090, 3095, 4000, 4001, 4002, 4003, 4020,
                                           4035, 4040, 4050, 4060, 4070, 4080, 4082, 4083, 3089};
    return order;
}

QString listEntry(int number)
{
    const Purview *p = find(number);
    // An unknown number, or one with an empty list name, still yields the bracketed number;
    // listEntry(4010) gives "[4010]".
    return (p ? p->listName : QString()) + QLatin1Char('[') + QString::number(number) + QLatin1Char(']');
}

QString logName(int number)
{
    const Purview *p = find(number);
    return p ? p->logName : QString();
}

QString groupMenu(int group)
{
    // The group is the thousands digit of a purview number, so 9 (sign-in, exit) and anything
    // outside 1 to 4 give an empty caption.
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

const std::vector<MenuLayout> &mainMenuLayout()
{
    // The lambda runs once, on first call; help gets its eleven fixed captions followed by 风格1 to
    // 风格8.
    static const std::vector<MenuLayout> layout = [] {
        auto list = [](std::initializer_list<const char *> l) {
            QStringList out;
            for (const char *s : l)
                out << u(s);
            return out;
        };
        QStringList help = list({"说明书", "计算器", "计事本", "卡号段", "卡密码", "锁定屏幕", "公司信息", "便签条",
                                 "公司信息#2", "访问主页", "意向客户"});
        for (int i = 1; i <= 8; ++i)
            help << u("风格") + QString::number(i);
        // Some captions here, such as 盘点信息表 and 库存盘点, appear in no purview's menuItems, so only
        // the superuser is ever shown them.
        return std::vector<MenuLayout>{
            {u("会员卡管理"),
             list({"发卡管理", "充值管理", "修改密码", "挂失处理", "取消挂失", "换卡管理", "退卡管理", "增减积分"})},
            {u("消费结算"), list({"消费管理", "冲帐管理", "积分结转", "积分兑换", "支出费用", "短信功能"})},
            {u("查询统计"),
             list({"发卡查询", "充值查询", "换卡查询", "退卡查询", "冲帐查询", "结转查询", "兑换查询", "明细查询",
                   "会员卡汇总", "会员汇总表", "积分增减表", "支出查询表", "消费汇总表", "业务员统计", "交班统计表",
                   "进退货查询", "盘点信息表", "销量汇总表", "销量排行榜", "信息提醒表", "系统日志表"})},
            {u("系统设置"), list({"商品类别", "商品管理", "商品进货", "商品退货", "库存盘点", "卡类设置", "兑换规则",
                                  "其它设置", "工号管理", "权限管理", "员工密码", "数据备份", "数据恢复",
                                  "系统还原"})},
            {u("退出"), list({"退出"})},
            {u("帮助"), help},
        };
    }();
    return layout;
}

const QStringList &mainToolButtons()
{
    static const QStringList buttons = {u("发卡(&F4)"), u("消费(&F5)"), u("明细(&F6)"), u("密码(&F7)"),
                                        u("锁屏(&F8)"), u("退出(&F9)"), u("便签(&F2)"), u("意向(&F3)")};
    return buttons;
}

MenuVisibility ApplyMenuPurviews(const QString &operatorId, QList<int> held)
{
    MenuVisibility v;
    const bool super = operatorId == AppContext::superuserId();
    const QString exitMenu = u("退出");
    // The exit menu's own item keeps its designed visibility; the menu
    // itself is never shown, so it is reached through F9 only.
    v.items.insert(exitMenu);
    if (super) {
        for (const MenuLayout &m : mainMenuLayout()) {
            if (m.menu != exitMenu)
                v.menus.insert(m.menu);
            for (const QString &i : m.items)
                v.items.insert(i);
        }
        for (const QString &b : mainToolButtons())
            v.buttons.insert(b);
    }
    // Every operator, superuser included, gets the lock, exit, note and intent buttons.
    for (const char *b : {"锁屏(&F8)", "退出(&F9)", "便签(&F2)", "意向(&F3)"})
        v.buttons.insert(u(b));
    v.menus.insert(u("帮助"));
    v.items.insert(u("访问主页"));
    // These removals act only on what has been inserted so far, so the superuser loses them. For
    // other operators an item granted later from a held purview, such as 兑换规则 from 4030, is
    // inserted after this point and stays.
    for (const char *i : {"卡号段", "兑换规则", "锁定屏幕", "便签条", "意向客户", "卡密码", "公司信息#2"})
        v.items.remove(u(i));
    v.menus.remove(exitMenu);
    // The manual is enabled for everyone who sees it.
    v.helpManualEnabled = true;
    if (super)
        return v;

    // Sorting before trimming keeps the 60 lowest numbers, the same set the database overload
    // reads; duplicates count toward the 60.
    std::sort(held.begin(), held.end());
    if (held.size() > 60)
        held = held.mid(0, 60);
    if (!held.isEmpty()) {
        // Every group from the lowest to the highest held thousands digit is shown, clamped to 1
        // to 4, even one with nothing held. Held {1010, 3060} gives low 1, high 3 and shows 会员卡管理,
        // 消费结算 and 查询统计. Held {9010} gives low 9, above the cap, so no group menu.
        const int high = held.last() / 1000;
        const int low = held.first() / 1000;
        for (int g = std::max(low, 1); g <= std::min(high, 4); ++g)
            v.menus.insert(purviews::groupMenu(g));
        const QStringList &buttons = mainToolButtons();
        // Unknown numbers are skipped. A caption that is a tool-button caption goes to buttons,
        // any other to items; 1010 adds item 发卡管理 and button 发卡(&F4).
        for (int n : held) {
            const Purview *p = purviews::find(n);
            if (!p)
                continue;
            for (const QString &m : p->menuItems) {
                if (buttons.contains(m))
                    v.buttons.insert(m);
                else
                    v.items.insert(m);
            }
        }
    }
    // Inserted after the held items, so every non-super operator sees these help items whatever
    // they hold.
    for (const char *i : {"说明书", "计算器", "计事本", "公司信息"})
        v.items.insert(u(i));
    return v;
}

MenuVisibility ApplyMenuPurviews(const QSqlDatabase &db, const QString &operatorId)
{
    QList<int> held;
    if (operatorId != AppContext::superuserId()) {
        // Ordered by number so the 60-row cap keeps the lowest numbers, agreeing with the list
        // overload's own sort and trim.
        QSqlQuery q = exec(db, QStringLiteral("SELECT PurviewID FROM UserPurviews WHERE UserID=:u ORDER BY PurviewID"),
                           {{QStringLiteral(":u"), operatorId}});
        while (q.next() && held.size() < 60)
            held << q.value(0).toInt();
    }
    return ApplyMenuPurviews(operatorId, held);
}

} // namespace hy
