#pragma once

#include "app/prompter.h"
#include "notify/upgrade_rule_form.h"

#include <QList>
#include <QSqlDatabase>
#include <QStringList>

namespace hy {

// One line of the upgrade rule list, as shown.
struct UpgradeRuleRow {
    int id = 0;
    QString automatic;  // 自动升级: "是" / "否"
    QString bySpending; // 按金额
    QString byPoints;   // 按积分
    QString je1, je2, jf1, jf2; // "0.00"
    QString typeName;   // 卡类型
};

// Automatic card upgrade rules (table zdsj), read by checkout and reversal.
class UpgradeRules {
public:
    explicit UpgradeRules(QSqlDatabase db) : m_db(std::move(db)) {}

    // Every card type name, in the order of the card type table. Throws DbError.
    QStringList cardTypeNames() const;
    // The rules joined to their card types. Throws DbError.
    QList<UpgradeRuleRow> rules() const;
    static QStringList headers();

    // "增加(&A)": checks the form in the documented order (adjusting it as the
    // window should show it after a refusal), then stores the rule.
    Outcome add(UpgradeRuleForm &form, Prompter &prompter) const;
    // "删除(&D)": removes the rule without a question.
    Outcome remove(int id, Prompter &prompter) const;

    static QString yesNo(const QVariant &flag);

private:
    QSqlDatabase m_db;
};

} // namespace hy
