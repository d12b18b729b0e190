#include "window_registry.h"

#include "notify/ui/other_settings_window.h"
#include "reports/ui/oplog_window.h"
#include "sales/ui/card_type_list_window.h"
#include "sales/ui/expense_window.h"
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
    };
    return openers;
}

MemberEditor memberEditor()
{
    return {};
}

} // namespace hy
