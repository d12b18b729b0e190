#include "window_registry.h"

#include "notify/ui/other_settings_window.h"
#include "reports/ui/oplog_window.h"
#include "reports/ui/report_window.h"
#include "reports/ui/sales_ranking_window.h"
#include "reports/ui/shift_handover_window.h"
#include "sales/ui/card_type_list_window.h"
#include "stock/ui/category_list_window.h"
#include "stock/ui/goods_list_window.h"

namespace hy {

namespace {

WindowOpener reportOpener(reports::Report report)
{
    return [report](AppContext &ctx, QWidget *parent) { openReportWindow(ctx, report, parent); };
}

} // namespace

const QHash<QString, WindowOpener> &mainWindowOpeners()
{
    static const QHash<QString, WindowOpener> openers = {
        {QStringLiteral("系统日志表"), openOpLogWindow},
        {QStringLiteral("发卡查询"), reportOpener(reports::Report::CardIssue)},
        {QStringLiteral("充值查询"), reportOpener(reports::Report::Recharge)},
        {QStringLiteral("换卡查询"), reportOpener(reports::Report::CardChange)},
        {QStringLiteral("退卡查询"), reportOpener(reports::Report::CardReturn)},
        {QStringLiteral("冲帐查询"), reportOpener(reports::Report::Reversal)},
        {QStringLiteral("结转查询"), reportOpener(reports::Report::PointsCarryOver)},
        {QStringLiteral("兑换查询"), reportOpener(reports::Report::Exchange)},
        {QStringLiteral("明细查询"), reportOpener(reports::Report::CardJournal)},
        {QStringLiteral("积分增减表"), reportOpener(reports::Report::PointsAdjustment)},
        {QStringLiteral("支出查询表"), reportOpener(reports::Report::Expense)},
        {QStringLiteral("消费汇总表"), reportOpener(reports::Report::SalesSummary)},
        {QStringLiteral("业务员统计"), reportOpener(reports::Report::Salesperson)},
        {QStringLiteral("交班统计表"), openShiftHandoverWindow},
        {QStringLiteral("进退货查询"), reportOpener(reports::Report::StockMovements)},
        {QStringLiteral("盘点信息表"), reportOpener(reports::Report::StockTakes)},
        {QStringLiteral("销量汇总表"), reportOpener(reports::Report::SoldLines)},
        {QStringLiteral("销量排行榜"), openSalesRankingWindow},
        {QStringLiteral("商品类别"), openCategoryList},
        {QStringLiteral("商品管理"), openGoodsList},
        {QStringLiteral("卡类设置"), openCardTypeList},
        {QStringLiteral("其它设置"), openOtherSettings},
    };
    return openers;
}

MemberEditor memberEditor()
{
    return {};
}

} // namespace hy
