#include "window_registry.h"

#include "notify/ui/other_settings_window.h"
#include "reports/ui/oplog_window.h"

namespace hy {

const QHash<QString, WindowOpener> &mainWindowOpeners()
{
    static const QHash<QString, WindowOpener> openers = {
        {QStringLiteral("系统日志表"), openOpLogWindow},
        {QStringLiteral("其它设置"), openOtherSettings},
    };
    return openers;
}

MemberEditor memberEditor()
{
    return {};
}

} // namespace hy
