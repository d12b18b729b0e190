#pragma once

#include <QString>

namespace hy {

// What the "升级规则" tab holds while a rule is being entered. The tick
// boxes are coupled: choosing one way of upgrading clears the other way's
// bounds and switches the automatic upgrade on.
struct UpgradeRuleForm {
    QString typeName;        // 类型
    bool bySpending = false; // 按消费总额升级
    bool byPoints = false;   // 按累计积分升级
    bool automatic = false;  // 卡是否自动升级
    double je1 = 0;          // 开始金额
    double je2 = 0;          // 结束金额
    double jf1 = 0;          // 开始积分
    double jf2 = 0;          // 结束积分

    void setBySpending(bool on)
    {
        bySpending = on;
        if (on) {
            byPoints = false;
            jf1 = 0;
            jf2 = 0;
            automatic = true;
        }
    }

    void setByPoints(bool on)
    {
        byPoints = on;
        if (on) {
            bySpending = false;
            je1 = 0;
            je2 = 0;
            automatic = true;
        }
    }

    // Field names an operation may ask the window to focus.
    static QString fieldType() { return QStringLiteral("type"); }
    static QString fieldJe2() { return QStringLiteral("je2"); }
    static QString fieldJf2() { return QStringLiteral("jf2"); }
};

} // namespace hy
