#include "window_registry.h"

#include "app/db_error.h"

#include "admin/ui/card_range_window.h"
#include "admin/ui/contact_info_key_window.h"
#include "admin/ui/contact_info_window.h"
#include "admin/ui/operator_list_window.h"
#include "admin/ui/permissions_window.h"
#include "cards/ui/card_key_window.h"
#include "cards/ui/password_window.h"
#include "maintenance/ui/backup_window.h"
#include "maintenance/ui/restore_window.h"
#include "maintenance/ui/system_reset_window.h"
#include "notify/reminders.h"
#include "notify/ui/bulk_sms_window.h"
#include "notify/ui/other_settings_window.h"
#include "notify/ui/reminders_window.h"
#include "reports/ui/oplog_window.h"
#include "sales/ui/card_type_list_window.h"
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
        {QStringLiteral("工号管理"), openOperatorList},
        {QStringLiteral("权限管理"), openPermissionsWindow},
        {QStringLiteral("公司信息"), openContactInfo},
        {QStringLiteral("公司信息#2"), openContactInfoByKey},
        {QStringLiteral("卡号段"), openCardRangeWindow},
        {QStringLiteral("数据备份"), openBackupWindow},
        {QStringLiteral("数据恢复"), openRestoreWindow},
        {QStringLiteral("系统还原"), openSystemReset},
        {QStringLiteral("信息提醒表"), openReminders},
        {QStringLiteral("修改密码"), openCardPasswordWindow},
        {QStringLiteral("员工密码"), openOperatorPasswordWindow},
        {QStringLiteral("卡密码"), [](AppContext &c, QWidget *p) { openCardKeyWindow(c, p); }},
        {QStringLiteral("短信功能"), openBulkSms},
    };
    return openers;
}

void openStartUpWindows(AppContext &ctx, QWidget *parent)
{
    bool reminders = false;
    try {
        reminders = reminders::opensAtStart(ctx.db());
    } catch (const DbError &) {
    }
    if (reminders)
        showRemindersAtStart(ctx, parent);
}

MemberEditor memberEditor()
{
    return {};
}

} // namespace hy
