#pragma once

#include <QString>

// Stored texts of a goods row that every window reading goods relies on.
namespace hy::goods {

inline QString stockCounted()
{
    return QStringLiteral("库存商品");
} // jrkc: stock is counted
inline QString stockNotCounted()
{
    return QStringLiteral("不计库存");
} // jrkc: stock is not counted
inline QString onSale()
{
    return QStringLiteral("上架");
} // jy
inline QString offSale()
{
    return QStringLiteral("下架");
} // jy
inline QString exchangeAllowed()
{
    return QStringLiteral("允许");
} // dhsp
inline QString exchangeRefused()
{
    return QStringLiteral("不允许");
} // dhsp
inline QString anyColour()
{
    return QStringLiteral("不关心颜色");
} // spys
inline QString anySize()
{
    return QStringLiteral("不关心尺码");
} // spcc

// The purview goods changes are logged under, and the one of categories.
constexpr int goodsPurview = 4001;
constexpr int categoryPurview = 4000;

// Stock flag the goods dialog proposes for a typed quantity: above 0 the
// stock is counted, otherwise not.
inline QString stockFlagForQuantity(double quantity)
{
    return quantity > 0 ? stockCounted() : stockNotCounted();
}

} // namespace hy::goods
