#pragma once

#include "core/app_context.h"
#include "core/prompter.h"

#include <QSqlDatabase>
#include <QStringList>

namespace hy {

// The reminder thresholds and checkout options of the "其它设置" tab.
struct GeneralSettingsValues {
    bool noCardDiscount = false; // nzkl: 结账时不按会员卡折扣计算
    int birthdayDays = 7;        // fedtsrtx: 会员生日提前 … 天提醒
    int expiryDays = 10;         // fedtkdq: 会员到期提前 … 天提醒
    double balanceBelow = 10;    // fedtkye: 会员余额不足 … 元提醒
    double stockBelow = 10;      // fedtkctx: 库存数量不足 … 个提醒
    bool openReminders = false;  // fedttcck
    bool separateGift = true;    // hbje
    bool autoCarryOver = false;  // fedtzdjz
    bool roundDown = false;      // fedttwqz
    bool roundUp = false;        // fedtjwqz
    QString cardKind;            // setklx
};

class GeneralSettings {
public:
    // The card kinds offered in "卡类型设置".
    static QStringList cardKinds();
    // The stored card kind (setklx), empty when there is none. Throws DbError.
    static QString cardKind(const QSqlDatabase &db);

    // Reads the tab. Creates the nzkl row with "1" when it is missing.
    // `cardKind` is filled from setklx. Throws DbError.
    static GeneralSettingsValues load(const QSqlDatabase &db);

    // "保存(&A)": refuses both rounding options together; otherwise writes
    // every value in one transaction, creating rows that are missing. A
    // database error rolls back without a message. Not logged.
    static Outcome save(const AppContext &ctx, Prompter &prompter, const GeneralSettingsValues &values);

    static QString fieldRoundDown() { return QStringLiteral("fedttwqz"); }
};

} // namespace hy
