/*
 * Builds the table of main-window commands from which the menus, shortcut keys and tool buttons
 * are generated, and offers lookups and start-up hooks over it. buildCommands fills the rows in
 * menu order with designated initialisers, so each row sets only the fields that differ from
 * MainCommand's defaults. mainCommands builds the table once on first use and returns the same
 * vector afterwards; findMainCommand searches that shared table by id. openStartUpWindows opens
 * the reminders at start when the stored setting asks for them, and memberEditor returns a
 * callable that opens the member window for one customer.
 */
#include "main_commands.h"

#include "members/ui/card_list_window.h"
#include "members/ui/member_list_window.h"

#include "cards/ui/card_change_window.h"
#include "cards/ui/card_return_window.h"
#include "cards/ui/loss_window.h"
#include "core/db_error.h"
#include "members/ui/note_pad_window.h"
#include "members/ui/prospects_window.h"
#include "notify/reminders.h"
#include "reports/ui/report_window.h"
#include "reports/ui/sales_ranking_window.h"
#include "reports/ui/shift_handover_window.h"

#include "admin/ui/card_range_window.h"
#include "admin/ui/contact_info_key_window.h"
#include "admin/ui/contact_info_window.h"
#include "admin/ui/operator_list_window.h"
#include "admin/ui/permissions_window.h"
#include "cards/ui/card_issue_window.h"
#include "cards/ui/card_key_window.h"
#include "cards/ui/password_window.h"
#include "cards/ui/recharge_window.h"
#include "maintenance/ui/backup_window.h"
#include "maintenance/ui/restore_window.h"
#include "maintenance/ui/system_reset_window.h"
#include "members/ui/member_window.h"
#include "notify/ui/bulk_sms_window.h"
#include "notify/ui/reminders_window.h"
#include "other_settings_window.h"
#include "points/ui/carry_over_window.h"
#include "points/ui/gift_window.h"
#include "points/ui/points_adjustment_window.h"
#include "points/ui/points_exchange_window.h"
#include "reports/ui/oplog_window.h"
#include "sales/ui/card_type_list_window.h"
#include "sales/ui/checkout_window.h"
#include "sales/ui/expense_window.h"
#include "sales/ui/reversal_window.h"
#include "stock/ui/category_list_window.h"
#include "stock/ui/goods_list_window.h"
#include "stock/ui/stock_movement_window.h"
#include "stock/ui/stock_take_window.h"

#include <algorithm>

namespace hy {

namespace {

using namespace Qt::StringLiterals;
using enum CommandAction;

// Captures the report kind by value, so every report row shares openReportWindow. For example,
// reportOpener(reports::Report::Expense) opens the expense report over whatever parent the row is
// run with.
WindowOpener reportOpener(reports::Report report)
{
    return [report](AppContext &ctx, QWidget *parent) { openReportWindow(ctx, report, parent); };
}

std::vector<MainCommand> buildCommands()
{
    // Rows are grouped by these captions: the main window makes one top menu per distinct caption,
    // in the order the captions first appear in the table.
    const QString cards = u"会员卡管理"_s;
    const QString sales = u"消费结算"_s;
    const QString queries = u"查询统计"_s;
    const QString setup = u"系统设置"_s;
    const QString exitMenu = u"退出"_s;
    const QString help = u"帮助"_s;
    // Short names for the values that differ from the defaults (Polling::Paused and
    // Shown::ByPurview). A row marked runs keeps the contactless card poll going; other rows get
    // it stopped around their window.
    const Polling runs = Polling::Runs;
    const Shown always = Shown::Always;
    // keyOnly is Shown::Never. Every row given it in this table also sets a key, since the main
    // window's key actions still work while an item is hidden.
    const Shown keyOnly = Shown::Never;

    // Tool buttons go to the rows with a buttonSlot, slots 1 to 8, each used once; e.g. card-issue
    // is 1, checkout 2, detail-query 3. Rows with a guard are checked against the operator's
    // purview before opening. Two rows share the caption 公司信息: contact-info is a normal menu item,
    // and contact-info-2 is reached by Ctrl+Alt+K. Only the ids tell them apart, so code and tests
    // must use ids, not captions.
    std::vector<MainCommand> c = {
        // clang-format off
        {.id = u"card-issue"_s, .menu = cards, .caption = u"发卡管理"_s, .key = u"F4"_s, .guard = purviews::CardIssue, .open = openCardIssue,
         .button = u"发卡(&F4)"_s, .buttonSlot = 1, .icon = {.own = u"card-issue"_s}},
        {.id = u"recharge"_s, .menu = cards, .caption = u"充值管理"_s, .open = openRecharge},
        {.id = u"card-password"_s, .menu = cards, .caption = u"修改密码"_s, .key = u"F7"_s,
         .guard = purviews::CardPassword, .open = openCardPasswordWindow, .button = u"密码(&F7)"_s, .buttonSlot = 4,
         .icon = {.theme = u"dialog-password"_s, .own = u"password"_s}},
        {.id = u"loss-report"_s, .menu = cards, .caption = u"挂失处理"_s, .open = [](AppContext &ctx, QWidget *parent) { openLossWindow(ctx, ctx.reader(), parent); }},
        {.id = u"loss-cancel"_s, .menu = cards, .caption = u"取消挂失"_s, .open = [](AppContext &ctx, QWidget *parent) { openCancelLossWindow(ctx, ctx.reader(), parent); }},
        {.id = u"card-change"_s, .menu = cards, .caption = u"换卡管理"_s, .open = [](AppContext &ctx, QWidget *parent) { openCardChangeWindow(ctx, ctx.reader(), parent); }},
        {.id = u"card-return"_s, .menu = cards, .caption = u"退卡管理"_s, .open = [](AppContext &ctx, QWidget *parent) { openCardReturnWindow(ctx, ctx.reader(), parent); }},
        {.id = u"points-adjust"_s, .menu = cards, .caption = u"增减积分"_s, .open = openPointsAdjustment},

        {.id = u"checkout"_s, .menu = sales, .caption = u"消费管理"_s, .key = u"F5"_s, .guard = purviews::Checkout, .open = [](AppContext &ctx, QWidget *parent) { Tfrmxf_KXF::open(ctx, parent); },
         .button = u"消费(&F5)"_s, .buttonSlot = 2, .icon = {.own = u"checkout"_s}},
        {.id = u"reversal"_s, .menu = sales, .caption = u"冲帐管理"_s, .open = [](AppContext &ctx, QWidget *parent) { Tfrmxf_CZ::open(ctx, parent); }},
        {.id = u"points-carry-over"_s, .menu = sales, .caption = u"积分结转"_s, .open = openCarryOver, .polling = runs},
        {.id = u"points-exchange"_s, .menu = sales, .caption = u"积分兑换"_s, .open = openPointsExchange},
        {.id = u"expenses"_s, .menu = sales, .caption = u"支出费用"_s, .open = [](AppContext &ctx, QWidget *parent) { Tfzcmoney::run(ctx, Tfzcmoney::Mode::Recharge, parent); }, .polling = runs},
        {.id = u"sms"_s, .menu = sales, .caption = u"短信功能"_s, .open = openBulkSms,
         .before = BeforeOpening::RefillSmsRecipients},

        {.id = u"issue-query"_s, .menu = queries, .caption = u"发卡查询"_s, .open = reportOpener(reports::Report::CardIssue)},
        {.id = u"recharge-query"_s, .menu = queries, .caption = u"充值查询"_s, .open = reportOpener(reports::Report::Recharge)},
        {.id = u"change-query"_s, .menu = queries, .caption = u"换卡查询"_s, .open = reportOpener(reports::Report::CardChange)},
        {.id = u"return-query"_s, .menu = queries, .caption = u"退卡查询"_s, .open = reportOpener(reports::Report::CardReturn)},
        {.id = u"reversal-query"_s, .menu = queries, .caption = u"冲帐查询"_s, .open = reportOpener(reports::Report::Reversal)},
        {.id = u"carry-over-query"_s, .menu = queries, .caption = u"结转查询"_s, .open = reportOpener(reports::Report::PointsCarryOver)},
        {.id = u"exchange-query"_s, .menu = queries, .caption = u"兑换查询"_s, .open = reportOpener(reports::Report::Exchange)},
        {.id = u"detail-query"_s, .menu = queries, .caption = u"明细查询"_s, .key = u"F6"_s,
         .guard = purviews::DetailQuery, .open = reportOpener(reports::Report::CardJournal), .button = u"明细(&F6)"_s, .buttonSlot = 3,
         .icon = {.own = u"details"_s}},
        {.id = u"card-list"_s, .menu = queries, .caption = u"会员卡汇总"_s, .open = openCardList},
        {.id = u"member-list"_s, .menu = queries, .caption = u"会员汇总表"_s, .open = openMemberList},
        {.id = u"points-report"_s, .menu = queries, .caption = u"积分增减表"_s, .open = reportOpener(reports::Report::PointsAdjustment)},
        {.id = u"expense-report"_s, .menu = queries, .caption = u"支出查询表"_s, .open = reportOpener(reports::Report::Expense)},
        {.id = u"sales-report"_s, .menu = queries, .caption = u"消费汇总表"_s, .open = reportOpener(reports::Report::SalesSummary)},
        {.id = u"salesperson-report"_s, .menu = queries, .caption = u"业务员统计"_s, .open = reportOpener(reports::Report::Salesperson)},
        {.id = u"shift-report"_s, .menu = queries, .caption = u"交班统计表"_s, .open = openShiftHandoverWindow},
        {.id = u"stock-moves-query"_s, .menu = queries, .caption = u"进退货查询"_s, .open = reportOpener(reports::Report::StockMovements)},
        {.id = u"stocktaking-report"_s, .menu = queries, .caption = u"盘点信息表"_s, .open = reportOpener(reports::Report::StockTakes)},
        {.id = u"sales-volume"_s, .menu = queries, .caption = u"销量汇总表"_s, .open = reportOpener(reports::Report::SoldLines)},
        {.id = u"sales-ranking"_s, .menu = queries, .caption = u"销量排行榜"_s, .open = openSalesRankingWindow},
        {.id = u"reminders"_s, .menu = queries, .caption = u"信息提醒表"_s, .open = openReminders},
        {.id = u"oplog"_s, .menu = queries, .caption = u"系统日志表"_s, .open = openOpLogWindow},

        {.id = u"categories"_s, .menu = setup, .caption = u"商品类别"_s, .open = openCategoryList},
        {.id = u"goods"_s, .menu = setup, .caption = u"商品管理"_s, .open = openGoodsList},
        {.id = u"stock-receipt"_s, .menu = setup, .caption = u"商品进货"_s, .guard = purviews::Checkout, .open = openStockReceipts},
        {.id = u"supplier-return"_s, .menu = setup, .caption = u"商品退货"_s, .guard = purviews::Checkout, .open = openSupplierReturns},
        {.id = u"stocktaking"_s, .menu = setup, .caption = u"库存盘点"_s, .open = openStockTake},
        {.id = u"card-types"_s, .menu = setup, .caption = u"卡类设置"_s, .open = openCardTypeList},
        {.id = u"gifts"_s, .menu = setup, .caption = u"兑换规则"_s, .open = openGiftList, .item = Shown::PurviewOnly},
        {.id = u"other-settings"_s, .menu = setup, .caption = u"其它设置"_s, .open = openOtherSettings},
        {.id = u"operators"_s, .menu = setup, .caption = u"工号管理"_s, .open = openOperatorList},
        {.id = u"permissions"_s, .menu = setup, .caption = u"权限管理"_s, .open = openPermissionsWindow},
        {.id = u"operator-password"_s, .menu = setup, .caption = u"员工密码"_s, .open = openOperatorPasswordWindow},
        {.id = u"backup"_s, .menu = setup, .caption = u"数据备份"_s, .open = openBackupWindow},
        {.id = u"restore"_s, .menu = setup, .caption = u"数据恢复"_s, .open = openRestoreWindow},
        {.id = u"reset"_s, .menu = setup, .caption = u"系统还原"_s, .open = openSystemReset},

        {.id = u"exit"_s, .menu = exitMenu, .caption = u"退出"_s, .key = u"F9"_s, .action = Exit, .polling = runs,
         .item = always,
         .button = u"退出(&F9)"_s, .buttonSlot = 6, .buttonShown = always,
         .icon = {.theme = u"application-exit"_s, .own = u"exit"_s}},

        {.id = u"help"_s, .menu = help, .caption = u"说明书"_s, .key = u"F1"_s, .action = HelpFile, .polling = runs,
         .item = always},
        {.id = u"calculator"_s, .menu = help, .caption = u"计算器"_s, .action = Calculator, .polling = runs,
         .item = always},
        {.id = u"notepad"_s, .menu = help, .caption = u"计事本"_s, .action = TextEditor, .polling = runs,
         .item = always},
        {.id = u"card-ranges"_s, .menu = help, .caption = u"卡号段"_s, .key = u"Ctrl+Shift+F12"_s, .open = openCardRangeWindow,
         .before = BeforeOpening::AccessCode, .item = keyOnly},
        {.id = u"card-key"_s, .menu = help, .caption = u"卡密码"_s, .key = u"Ctrl+Shift+F10"_s,
         .open = openCardKeyWindow, .before = BeforeOpening::CardKeyKinds, .item = keyOnly},
        {.id = u"lock"_s, .menu = help, .caption = u"锁定屏幕"_s, .key = u"F8"_s, .action = LockScreen,
         .item = keyOnly, .button = u"锁屏(&F8)"_s, .buttonSlot = 5, .buttonShown = always,
         .icon = {.theme = u"system-lock-screen"_s, .own = u"lock"_s}},
        {.id = u"contact-info"_s, .menu = help, .caption = u"公司信息"_s, .open = openContactInfo, .item = always},
        {.id = u"note-pad"_s, .menu = help, .caption = u"便签条"_s, .key = u"F2"_s, .open = openNotePad, .item = keyOnly,
         .button = u"便签(&F2)"_s, .buttonSlot = 7, .buttonShown = always,
         .icon = {.theme = u"accessories-text-editor"_s, .own = u"note-pad"_s}},
        {.id = u"contact-info-2"_s, .menu = help, .caption = u"公司信息"_s, .key = u"Ctrl+Alt+K"_s, .open = openContactInfoByKey, .item = keyOnly},
        {.id = u"home-page"_s, .menu = help, .caption = u"访问主页"_s, .action = HomePage, .polling = runs,
         .item = always},
        {.id = u"prospects"_s, .menu = help, .caption = u"意向客户"_s, .key = u"F3"_s, .open = openProspectsWindow, .item = keyOnly,
         .button = u"意向(&F3)"_s, .buttonSlot = 8, .buttonShown = always,
         .icon = {.theme = u"contact-new"_s, .own = u"prospects"_s}},
        // clang-format on
    };
    // Appends eight skin rows, ids skin-1 to skin-8 with captions numbered from 1, while .skin
    // holds the zero-based look index 0 to 7. Only the first row gets a separator, so the skin
    // group is set apart at the end of the help menu.
    for (int i = 0; i < 8; ++i)
        c.push_back({.id = u"skin-"_s + QString::number(i + 1),
                     .menu = help,
                     .caption = u"风格"_s + QString::number(i + 1),
                     .action = Skin,
                     .polling = runs,
                     .skin = i,
                     .separatorBefore = i == 0});
    return c;
}

} // namespace

// Function-local static: built by buildCommands on the first call only, then the same const vector
// is returned, so pointers into it stay valid for the rest of the program.
const std::vector<MainCommand> &mainCommands()
{
    static const std::vector<MainCommand> commands = buildCommands();
    return commands;
}

const MainCommand *findMainCommand(const QString &id)
{
    const auto &all = mainCommands();
    // Linear search by id. If ids were repeated the first row would win; an unknown id gives
    // nullptr.
    const auto it = std::find_if(all.begin(), all.end(), [&](const MainCommand &c) { return c.id == id; });
    // The pointer refers into the static table, which is never rebuilt or modified.
    return it == all.end() ? nullptr : &*it;
}

void openStartUpWindows(AppContext &ctx, QWidget *parent)
{
    bool reminders = false;
    try {
        // A database error while reading the setting is ignored: reminders stays false, no window
        // opens and start-up carries on.
        reminders = reminders::opensAtStart(ctx.db());
    } catch (const DbError &) {
    }
    if (reminders)
        showRemindersAtStart(ctx, parent);
}

MemberEditor memberEditor()
{
    // Adapts editMember to the MemberEditor signature. The main window copies this callable and
    // can replace it through setMemberEditor.
    return [](AppContext &ctx, QWidget *parent, const QString &customerId) { editMember(ctx, parent, customerId); };
}

} // namespace hy
