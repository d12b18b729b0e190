#pragma once

#include "app/app_context.h"

#include <QHash>
#include <QString>

#include <functional>

class QWidget;

namespace hy {

// Opens a window modally over `parent` and returns once it has closed.
using WindowOpener = std::function<void(AppContext &ctx, QWidget *parent)>;

// Opens the member window for editing member `customerId`.
using MemberEditor = std::function<void(AppContext &ctx, QWidget *parent, const QString &customerId)>;

// The windows the main window opens, by the caption of their menu item (the
// second "公司信息", key Ctrl+Alt+K, is "公司信息#2"). A window that is not
// listed does not exist yet: its menu item, tool button and key stay without
// effect. Purview tests, the access-code prompt and other steps before the
// window belong to the main window, not to these entries.
const QHash<QString, WindowOpener> &mainWindowOpeners();

// The windows the main window opens when it is first shown, before the
// devices: the reminders when the setting asks for them. They do not wait.
void openStartUpWindows(AppContext &ctx, QWidget *parent);

// The member window of the "修改" button; empty while there is none.
MemberEditor memberEditor();

} // namespace hy
