#pragma once

#include <QString>
#include <QVariant>

#include <functional>

namespace hy {

// The usual editing of a list window, by the key of the current row: the
// toolbar's add, modify and delete and a double click on a row. Each step
// returns whether the list changed (it is then read again); a step left
// empty does nothing. Modify and delete do nothing without a current row.
struct ListEditing {
    QString keyField = QStringLiteral("id");
    std::function<bool()> add;
    std::function<bool(const QVariant &key)> modify;
    std::function<bool(const QVariant &key)> remove;
};

} // namespace hy
