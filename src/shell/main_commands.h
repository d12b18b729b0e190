#pragma once

#include "core/app_context.h"
#include "core/purviews.h"

#include <QString>

#include <functional>
#include <vector>

class QWidget;

namespace hy {

// Opens a window modally over `parent` and returns once it has closed.
using WindowOpener = std::function<void(AppContext &ctx, QWidget *parent)>;

// Opens the member window for editing member `customerId`.
using MemberEditor = std::function<void(AppContext &ctx, QWidget *parent, const QString &customerId)>;

// What a command does when it is not a window: the main window's own jobs.
enum class CommandAction {
    OpenWindow, // the row's opener; no opener: the window does not exist yet
    Exit,
    LockScreen,
    HelpFile,
    Calculator,
    TextEditor,
    HomePage,
    Skin,
};

// A step taken before the window opens.
enum class BeforeOpening {
    Nothing,
    AccessCode,          // the access-code prompt must be passed
    RefillSmsRecipients, // smsset1 is filled again from the cards
    CardKeyKinds,        // only for the card kinds with a card key
};

// Whether the contactless poll goes on while the window is open.
enum class Polling { Paused, Runs };

// A tool button's icon: the desktop icon theme's `theme` when the theme has
// it, else the program's own drawing `own` (shell/icons/<own>.svg).
struct ButtonIcon {
    QString theme = {};
    QString own = {};
};

// One command of the main window: a menu item, possibly a key and a tool
// button, and what it does. `id` is the stable name used by code, tests and
// `huiyuan --open <id>`; captions are what the operator sees.
struct MainCommand {
    QString id = {};
    QString menu = {};    // top-level menu caption
    QString caption = {}; // menu item caption
    QString key = {};     // portable key text ("F4", "Ctrl+Alt+K"), empty for none
    int guard = 0;        // purview tested before anything happens (silent refusal), 0 for none
    WindowOpener open = {};
    CommandAction action = CommandAction::OpenWindow;
    BeforeOpening before = BeforeOpening::Nothing;
    Polling polling = Polling::Paused;
    Shown item = Shown::ByPurview;
    QString button = {}; // tool button caption, empty for none
    int buttonSlot = 0;  // place of the tool button in the top panel, 1 first
    Shown buttonShown = Shown::ByPurview;
    ButtonIcon icon = {};         // the tool button's icon
    int skin = -1;                // CommandAction::Skin: the look applied
    bool separatorBefore = false; // a menu separator goes before the item
};

// Every command, in menu order. Adding a window is filling in `open` of its
// row (or adding a row where its menu item is new).
const std::vector<MainCommand> &mainCommands();
const MainCommand *findMainCommand(const QString &id);

// The member window of the "修改" button; empty while there is none.
MemberEditor memberEditor();

// The windows the main window opens when it is first shown, before the
// devices: the reminders when the setting asks for them. They do not wait.
void openStartUpWindows(AppContext &ctx, QWidget *parent);

} // namespace hy
