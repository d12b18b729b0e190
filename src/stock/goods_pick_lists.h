#pragma once

#include <QStringList>

namespace hy {

// Entries of the goods dialog's drop-down lists, each read newest first.
// Colours and sizes start with "不关心颜色" / "不关心尺码".
struct GoodsPickLists {
    QStringList units;
    QStringList categories;
    QStringList colours;
    QStringList sizes;
    QStringList brands;
};

} // namespace hy
