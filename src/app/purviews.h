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
// none), and the menu items / tool buttons it makes visible.
struct Purview {
    int number;
    QString listName;
    QString logName;
    QStringList menuItems;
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

// What the main window shows for an operator. Items are named by caption;
// the second "公司信息" (Ctrl+Alt+K) is named "公司信息#2".
struct MenuVisibility {
    QSet<QString> menus;   // top-level menus shown
    QSet<QString> items;   // menu items shown
    QSet<QString> buttons; // tool buttons shown
    bool helpManualEnabled = false;

    bool menuVisible(const QString &m) const { return menus.contains(m); }
    bool itemVisible(const QString &i) const { return items.contains(i); }
    bool buttonVisible(const QString &b) const { return buttons.contains(b); }
};

// The menu layout, in order: each top-level menu with its item captions.
struct MenuLayout {
    QString menu;
    QStringList items;
};
const std::vector<MenuLayout> &mainMenuLayout();
const QStringList &mainToolButtons();

// Computes visibility for `operatorId` holding `held` purview numbers (as
// read from UserPurviews; only the first 60 in ascending order count).
MenuVisibility ApplyMenuPurviews(const QString &operatorId, QList<int> held);
// Reads the operator's purviews from the database, then computes. Throws DbError.
MenuVisibility ApplyMenuPurviews(const QSqlDatabase &db, const QString &operatorId);

} // namespace hy
