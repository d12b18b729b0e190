#pragma once

#include "core/app_context.h"
#include "core/prompter.h"
#include "sales/upgrade_rule_form.h"

#include <QList>
#include <QSqlDatabase>
#include <QStringList>

namespace hy {

// One line of the upgrade rule list, as shown.
struct UpgradeRuleRow {
    int id = 0;
    QString automatic;          // 自动升级: "是" / "否"
    QString bySpending;         // 按金额
    QString byPoints;           // 按积分
    QString je1, je2, jf1, jf2; // "0.00"
    QString typeName;           // 卡类型
};

// Automatic card upgrade rules (table zdsj), read by checkout and reversal.
// Edited in "其它设置"; the changes have never been logged.
namespace upgraderules {

// Every card type name, in the order of the card type table. Throws DbError.
QStringList cardTypeNames(const QSqlDatabase &db);
// The rules joined to their card types. Throws DbError.
QList<UpgradeRuleRow> rules(const QSqlDatabase &db);
QStringList headers();

// "增加(&A)": checks the form in this order, adjusting it as the window
// shows it after a refusal: a way of upgrading, only one way, the bounds,
// then the card type (refused with "请先添加卡类型." when none is chosen, or
// "卡类型不存在,请重新选择." when it has gone meanwhile); then stores the rule.
Outcome add(const AppContext &ctx, Prompter &prompter, UpgradeRuleForm &form);
// "删除(&D)": removes the rule without a question.
Outcome remove(const AppContext &ctx, Prompter &prompter, int id);

QString yesNo(const QVariant &flag);

} // namespace upgraderules

} // namespace hy
