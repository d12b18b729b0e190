#pragma once

#include <QString>

namespace hy {

// One goods category (cplb) as its dialog shows it.
struct CategoryRecord {
    int id = -1;
    QString name;   // cpname
    QString remark; // lbbz
};

} // namespace hy
