/*
 * Maps menu captions to the functions that open each window, and supplies the member editor the
 * main window asks for; the card windows get the shared card reader through small adapter lambdas.
 */
#include "window_registry.h"

#include "cards/ui/cancel_loss_window.h"
#include "cards/ui/card_change_window.h"
#include "cards/ui/card_return_window.h"
#include "cards/ui/loss_window.h"
#include "members/ui/note_pad_window.h"
#include "members/ui/prospects_window.h"
#include "notify/ui/other_settings_window.h"
#include "reports/ui/oplog_window.h"
#include "sales/ui/card_type_list_window.h"
#include "stock/ui/category_list_window.h"
#include "stock/ui/goods_list_window.h"

namespace hy {

const QHash<QString, WindowOpener> &mainWindowOpeners()
{
    // Built once, on the first call, as a function-local static, so every caller shares one table;
    // the four card entries adapt openers that also take a reader to the two-argument WindowOpener
    // form by passing CardReader::instance().
    static const QHash<QString, WindowOpener> openers = {
        {QStringLiteral("系统日志表"), openOpLogWindow},
        {QStringLiteral("商品类别"), openCategoryList},
        {QStringLiteral("商品管理"), openGoodsList},
        {QStringLiteral("卡类设置"), openCardTypeList},
        {QStringLiteral("其它设置"), openOtherSettings},
        {QStringLiteral("意向客户"), openProspectsWindow},
        {QStringLiteral("便签条"), openNotePad},
        {QStringLiteral("挂失处理"),
         [](AppContext &ctx, QWidget *parent) { openLossWindow(ctx, CardReader::instance(), parent); }},
        {QStringLiteral("取消挂失"),
         [](AppContext &ctx, QWidget *parent) { openCancelLossWindow(ctx, CardReader::instance(), parent); }},
        {QStringLiteral("换卡管理"),
         [](AppContext &ctx, QWidget *parent) { openCardChangeWindow(ctx, CardReader::instance(), parent); }},
        {QStringLiteral("退卡管理"),
         [](AppContext &ctx, QWidget *parent) { openCardReturnWindow(ctx, CardReader::instance(), parent); }},
    };
    return openers;
}

MemberEditor memberEditor()
{
    // An empty std::function, so a caller must test it before calling it, since calling an empty
    // one throws std::bad_function_call.
    return {};
}

} // namespace hy
