#include "window_registry.h"

#include "cards/ui/card_key_window.h"
#include "cards/ui/password_window.h"
#include "notify/ui/bulk_sms_window.h"
#include "notify/ui/other_settings_window.h"
#include "reports/ui/oplog_window.h"
#include "sales/ui/card_type_list_window.h"
#include "sales/ui/checkout_window.h"
#include "sales/ui/expense_window.h"
#include "sales/ui/reversal_window.h"
#include "stock/ui/category_list_window.h"
#include "stock/ui/goods_list_window.h"

namespace hy {

const QHash<QString, WindowOpener> &mainWindowOpeners()
{
    static const QHash<QString, WindowOpener> openers = {
        {QStringLiteral("系统日志表"), openOpLogWindow},
        {QStringLiteral("商品类别"), openCategoryList},
        {QStringLiteral("商品管理"), openGoodsList},
        {QStringLiteral("卡类设置"), openCardTypeList},
        {QStringLiteral("其它设置"), openOtherSettings},
        {QStringLiteral("支出费用"),
         [](AppContext &ctx, QWidget *parent) { Tfzcmoney::run(ctx, QStringLiteral("KCZ"), parent); }},
        {QStringLiteral("消费管理"), [](AppContext &ctx, QWidget *parent) { Tfrmxf_KXF::open(ctx, parent); }},
        {QStringLiteral("冲帐管理"), [](AppContext &ctx, QWidget *parent) { Tfrmxf_CZ::open(ctx, parent); }},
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
