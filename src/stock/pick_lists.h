#pragma once

#include "core/app_context.h"
#include "core/prompter.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>

#include <optional>

namespace hy {

// The four look-up lists the goods windows offer (edited in "其它设置"; the
// changes have never been logged): units, brands, colours
// and sizes. They behave alike; what differs is in their PickListKind.
enum class PickList { Units, Brands, Colours, Sizes };

struct PickListKind {
    QString tabCaption;      // "计量单位" ...
    QString label;           // label of the name box
    QString table;           // one of our own table names, never outside input
    QString column;          // its name column
    QString header;          // list column caption
    QString emptyMessage;    // shown when adding an empty name
    bool enterAddsWhenEmpty; // Enter on an empty box behaves as "新增(&A)"
};

struct PickItem {
    int id = 0;
    QString name;
};

class PickLists {
public:
    static const PickListKind &kind(PickList list);
    static QList<PickList> all() { return {PickList::Units, PickList::Brands, PickList::Colours, PickList::Sizes}; }

    // Names in descending id order (newest first). Throws DbError.
    static QList<PickItem> items(const QSqlDatabase &db, PickList list);
    // "新增(&A)": an empty name is refused with the list's message; duplicates are accepted.
    static Outcome add(const AppContext &ctx, Prompter &prompter, PickList list, const QString &name);
    // Enter in the name box: like "新增(&A)", except that some lists ignore an empty box.
    static Outcome enter(const AppContext &ctx, Prompter &prompter, PickList list, const QString &name);
    // "删除(&D)": removes the current row without a question; nothing when there is none.
    static Outcome remove(const AppContext &ctx, Prompter &prompter, PickList list, std::optional<int> id);

    static QString fieldName() { return QStringLiteral("name"); }
};

} // namespace hy
