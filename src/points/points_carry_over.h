#pragma once

#include "core/prompter.h"

#include <QSqlDatabase>
#include <QString>

#include <optional>

namespace hy {
class AppContext;
}

// Points carry-over ("积分结转"): points of a card turned into card money
// under its card type's conversion rule.
namespace hy::points {

struct CarryOverCard {
    QString cardNo;
    QString name;
    int cardType = 0;
    QString typeName;
    QString state; // any state loads; the window shows it red unless in use
    double balance = 0;
    double points = 0;  // CurrentScore / 100
    double jzgz = 0;    // points per yuan; 0: the type has no rule
    QString expiry;     // Kyxq as stored
    QString remark;     // CardInfo.BZ
    QString identityNo; // CustomerInfo.CPH
};

// The card with number `cardNo`, in any state. Throws DbError.
std::optional<CarryOverCard> loadCarryOverCard(const QSqlDatabase &db, const QString &cardNo);
// Loading from the window: "卡号不正确." when there is no such card.
std::optional<CarryOverCard> loadCarryOverCard(const AppContext &ctx, Prompter &prompter, const QString &cardNo);

// A card read on the reader must be in use: "此卡不可用，请验证其它卡".
bool readCardUsable(const AppContext &ctx, Prompter &prompter, const QString &cardNo);

struct CarryOverInput {
    std::optional<CarryOverCard> card; // the card loaded in the window
    QString typedCardNo;
    double points = 0;  // "结转积分:" (P), two decimals
    QString pointsText; // as shown
    QString remark;     // "结转备注:"
};

// "确定(&O)". Refused with focus on the points when P is more than the
// card holds (the window then shows all the card's points again), is 0 or
// less, or when the card type has no conversion rule.
Outcome carryOver(const AppContext &ctx, Prompter &prompter, const CarryOverInput &input);

} // namespace hy::points
