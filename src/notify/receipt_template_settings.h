#pragma once

#include "app/prompter.h"

#include <QSqlDatabase>
#include <QStringList>

namespace hy {

// One receipt group of the "小票设置" tab (a PrintSetPos row).
struct ReceiptGroupSettings {
    QString pid;
    bool autoPrint = false;        // IsPrint: 发卡/充值/消费时直接打印小票
    QString copies = QStringLiteral("1"); // NumPrint, kept as typed
    QString title1, title2;        // 打印标题1：/2：
    QString foot1, foot2;          // 角注信息1：/2：
    bool option1 = false;          // by1 (card issue and recharge only)
    bool option2 = false;          // by2 (card issue and recharge only)
};

struct ReceiptTabValues {
    QString printer;   // con, written into every row
    int feedLines = 0; // xyhs, written into every row
    ReceiptGroupSettings issue = group(QStringLiteral("Fcard"));
    ReceiptGroupSettings recharge = group(QStringLiteral("Addmoney"));
    ReceiptGroupSettings sale = group(QStringLiteral("Consume"));

    static ReceiptGroupSettings group(const QString &pid)
    {
        ReceiptGroupSettings g;
        g.pid = pid;
        return g;
    }
};

// Reading and writing the receipt templates as the settings tab shows them.
class ReceiptTemplateSettings {
public:
    // The three rows; a missing row shows the tab's defaults. Throws DbError.
    static ReceiptTabValues load(const QSqlDatabase &db);
    // "保存": writes the three rows in one transaction (a missing row is
    // created) and reports "小票打印信息设置成功.".
    static Outcome save(const QSqlDatabase &db, const ReceiptTabValues &values, Prompter &prompter);

    // The printer the list starts on: the stored one when it is installed
    // (compared without surrounding blanks), else the system default.
    static QString startingPrinter(const QStringList &installed, const QString &systemDefault, const QString &stored);
};

} // namespace hy
