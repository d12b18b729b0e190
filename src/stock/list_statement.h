#pragma once

#include <QString>
#include <QVariantMap>

namespace hy {

// A list window's SELECT with its bound values.
struct ListStatement {
    QString sql;
    QVariantMap binds;
};

} // namespace hy
