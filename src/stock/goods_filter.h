#pragma once

#include <QString>
#include <QStringList>

namespace hy {

// Conditions of the goods list. An empty text sets no condition; every
// other text must match exactly ("不关心尺码" finds only goods stored so).
struct GoodsFilter {
    QString code;
    QString name;
    QString category;
    QString status;
    QString colour;
    QString brand;
    QString size;
};

// Entries of the goods list's filter boxes. Each starts with its "all"
// entry ("所有分类", "全部", "所有颜色", "所有品牌", "所有尺码"); colours and
// sizes then offer "不关心颜色" / "不关心尺码".
struct GoodsFilterLists {
    QStringList categories;
    QStringList statuses;
    QStringList colours;
    QStringList brands;
    QStringList sizes;
};

// Box positions chosen in the filter boxes; 0 is the "all" entry.
struct GoodsFilterChoice {
    QString code;
    QString name;
    int category = 0;
    int status = 0;
    int colour = 0;
    int brand = 0;
    int size = 0;
};

} // namespace hy
