#pragma once

#include "core/prompter.h"

#include <QSqlDatabase>
#include <QString>

#include <optional>

namespace hy {
class AppContext;
}

// Points adjustment ("卡操作"): points added to or taken off a card in use.
namespace hy::points {

struct AdjustmentCard {
    QString cardNo;
    QString name;
    int cardType = 0;
    double points = 0; // CurrentScore / 100
};

// A card in use with number `cardNo`; nothing for any other card. Throws DbError.
std::optional<AdjustmentCard> loadAdjustmentCard(const QSqlDatabase &db, const QString &cardNo);

// Loading from the window: "卡号不正确." when there is no such card in use.
std::optional<AdjustmentCard> loadAdjustmentCard(const AppContext &ctx, Prompter &prompter, const QString &cardNo);

struct AdjustmentInput {
    std::optional<AdjustmentCard> card; // the card loaded in the window
    QString typedCardNo;                // "会员卡号:"
    double points = 0;                  // "增减积分:", two decimals, negative takes off
    QString pointsText;                 // as shown in the field
    QString remark;                     // "操作备注:"
};

// "确定(&O)". On success the message names the card's points now.
Outcome adjustPoints(const AppContext &ctx, Prompter &prompter, const AdjustmentInput &input);

} // namespace hy::points
