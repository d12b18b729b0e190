#pragma once

#include <QString>

namespace hy {

// One toolbar button of a list window.
struct ListButton {
    QString caption;
    bool visible = true;
    bool enabled = true;
};

// What a list window hands to the list base: the printed title and its
// toolbar buttons. The defaults are the base's own layout.
struct ListWindowConfig {
    // Centre line of the printed page header; empty: no title line.
    QString printTitle;
    ListButton add{QStringLiteral("新增")};
    ListButton modify{QStringLiteral("修改")};
    ListButton remove{QStringLiteral("删除")};
    ListButton exportList{QStringLiteral("导出"), false};
    ListButton print{QStringLiteral("打印")};
    ListButton back{QStringLiteral("返回")};

    // The layout of the lists that add, change, delete and export their rows
    // from the toolbar: captions with their keys, the export shown.
    static ListWindowConfig editable(const QString &printTitle)
    {
        ListWindowConfig c;
        c.printTitle = printTitle;
        c.add.caption = QStringLiteral("新增(&A)");
        c.modify.caption = QStringLiteral("修改(&M)");
        c.remove.caption = QStringLiteral("删除(&D)");
        c.exportList = {QStringLiteral("导出(&O)"), true};
        c.back.caption = QStringLiteral("返回(&R)");
        return c;
    }
};

} // namespace hy
