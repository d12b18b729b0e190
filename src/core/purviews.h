#pragma once

#include <QSet>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace hy {

// One purview: its number, the name the permission window offers (empty
// when it is not offered), the module name the log viewer shows (empty for
// none), and the main window commands (by their ids) whose menu items and
// tool buttons it makes visible.
struct Purview {
    int number;
    QString listName;
    QString logName;
    QStringList commands;
};

namespace purviews {

// Every purview number, in ascending order.
const std::vector<Purview> &all();
const Purview *find(int number);
// The numbers the permission window offers, in its order.
const std::vector<int> &offeredOrder();
// "发卡管理[1010]"
QString listEntry(int number);
// Module name for the log viewer ("" when none).
QString logName(int number);

// The group menus, by first digit of the number.
QString groupMenu(int group);

// Well-known numbers.
enum : int {
    CardIssue = 1010,
    Recharge = 1020,
    CardPassword = 1030,
    Checkout = 2010,
    DetailQuery = 3060,
    SignIn = 9010,
    Exit = 9090,
};

} // namespace purviews

// How a menu item or tool button of the main window is shown.
enum class Shown {
    ByPurview,   // to the superuser, and to operators holding a purview that lists it
    Always,      // to everyone
    Never,       // never: reached through its key only
    PurviewOnly, // only through a purview, not even to the superuser
};

// What the purviews of an operator let the main window show. Commands are
// named by their ids; top-level menus by their captions.
struct MenuVisibility {
    bool superuser = false;
    QSet<QString> menus;   // top-level menus shown
    QSet<QString> granted; // commands listed by a purview held
    bool helpManualEnabled = false;

    bool menuVisible(const QString &m) const { return menus.contains(m); }
    // Whether the item or button of `command`, shown by `rule`, is visible.
    bool shows(const QString &command, Shown rule) const;
};

// Computes visibility for `operatorId` holding `held` purview numbers (as
// read from UserPurviews; only the first 60 in ascending order count).
MenuVisibility ApplyMenuPurviews(const QString &operatorId, QList<int> held);
// Reads the operator's purviews from the database, then computes. Throws DbError.
MenuVisibility ApplyMenuPurviews(const QSqlDatabase &db, const QString &operatorId);

} // namespace hy
