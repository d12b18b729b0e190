#include "window_registry.h"

#include "cards/ui/card_key_window.h"
#include "cards/ui/password_window.h"
#include "notify/ui/bulk_sms_window.h"
#include "notify/ui/other_settings_window.h"
#include "points/ui/carry_over_window.h"
#include "points/ui/gift_window.h"
#include "points/ui/points_adjustment_window.h"
#include "points/ui/points_exchange_window.h"
#include "reports/ui/oplog_window.h"
#include "sales/ui/card_type_list_window.h"
#include "stock/ui/category_list_window.h"
#include "stock/ui/goods_list_window.h"
#include "stock/ui/stock_movement_window.h"
#include "stock/ui/stock_take_window.h"

namespace hy {

const QHash<QString, WindowOpener> &mainWindowOpeners()
{
    static const QHash<QString, WindowOpener> openers = {
        {QStringLiteral("系统日志表"), openOpLogWindow},
        {QStringLiteral("商品类别"), openCategoryList},
        {QStringLiteral("商品管理"), openGoodsList},
        {QStringLiteral("商品进货"), openStockReceipts},
        {QStringLiteral("商品退货"), openSupplierReturns},
        {QStringLiteral("库存盘点"), openStockTake},
        {QStringLiteral("卡类设置"), openCardTypeList},
        {QStringLiteral("其它设置"), openOtherSettings},
        {QStringLiteral("增减积分"), openPointsAdjustment},
        {QStringLiteral("积分结转"), openCarryOver},
        {QStringLiteral("兑换规则"), openGiftList},
        {QStringLiteral("积分兑换"), openPointsExchange},
        {QStringLiteral("修改密码"), openCardPasswordWindow},
        {QStringLiteral("员工密码"), openOperatorPasswordWindow},
        {QStringLiteral("卡密码"), [](AppContext &c, QWidget *p) { openCardKeyWindow(c, p); }},
        {QStringLiteral("短信功能"), openBulkSms},
    };
    return openers;
}

MemberEditor memberEditor()
{
    return {};
}

} // namespace hy
