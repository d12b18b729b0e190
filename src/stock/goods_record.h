#pragma once

#include <QString>

namespace hy {

// One goods row (spinfo) as the goods dialog shows and saves it. Texts are
// stored as shown: the category by name, colour, size, brand and unit as
// the chosen list entries.
struct GoodsRecord {
    int id = -1;
    QString name;          // spmc
    QString code;          // jm
    QString category;      // cplb.cpname of lbid; empty when the category is gone
    QString unit;          // dw
    QString colour;        // spys
    QString size;          // spcc
    QString brand;         // sppp
    double buyPrice = 0;   // jj
    double sellPrice = 0;  // sj
    double quantity = 0;   // kc
    QString stockFlag;     // jrkc: "库存商品" or "不计库存"
    QString status;        // jy: "上架" or "下架"
    bool exchange = false; // dhsp "允许" / "不允许"
    double points = 0;     // dhjf
    QString remark;        // bz
};

} // namespace hy
