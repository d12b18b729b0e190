#pragma once

#include <QString>

// Stored texts and purviews of the points operations.
namespace hy::points {

inline QString cardInUse()
{
    return QStringLiteral("正使用");
}
inline QString opAdjustment()
{
    return QStringLiteral("积分增减");
}
inline QString opCarryOver()
{
    return QStringLiteral("积分结转");
}
inline QString opExchange()
{
    return QStringLiteral("兑换礼品");
}
inline QString opExchangeUndo()
{
    return QStringLiteral("取消兑换");
}

constexpr int adjustmentPurview = 1080;
constexpr int exchangePurview = 2030;
constexpr int carryOverPurview = 2060;
constexpr int giftPurview = 4030;

// Fields a refusal puts the focus on (Outcome::focus).
inline QString fieldCardNo()
{
    return QStringLiteral("cardNo");
}
inline QString fieldPoints()
{
    return QStringLiteral("points");
}
inline QString fieldQuantity()
{
    return QStringLiteral("quantity");
}
inline QString fieldName()
{
    return QStringLiteral("name");
}
inline QString fieldEndDate()
{
    return QStringLiteral("endDate");
}
// The exchange has no card: the window lets the member present one.
inline QString fieldVerifyCard()
{
    return QStringLiteral("verifyCard");
}

} // namespace hy::points
