#pragma once

#include "core/app_context.h"
#include "core/prompter.h"

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

namespace hy {

// What the receipt tab of the other settings window shows and saves: one
// group per template row and the printer and feed lines shared by all three.
struct ReceiptSettings {
    struct Group {
        bool autoPrint = false;               // IsPrint "2"
        QString copies = QStringLiteral("1"); // NumPrint, stored as typed
        QString title1;
        QString title2;
        QString foot1;
        QString foot2;
        bool option1 = true; // by1: ticked unless stored as exactly "1"
        bool option2 = true; // by2: the sale group has none
    };

    QString printer;   // con of the "Fcard" row
    int feedLines = 0; // xyhs of the "Fcard" row
    Group issue;       // "Fcard": 发卡小票 (显示赠送金额, 显示赠送积分)
    Group recharge;    // "Addmoney": 充值小票 (显示赠送金额, 显示有效期)
    Group sale;        // "Consume": 消费小票

    // Reads the three rows; a missing row leaves its group as above.
    // Throws DbError.
    static ReceiptSettings load(const QSqlDatabase &db);

    // Writes the three rows in one transaction (the sale row without
    // by1/by2; printer and feed lines into every row), then tells the
    // operator "小票打印信息设置成功.". On a database error nothing is
    // written and the error is shown.
    static Outcome save(const AppContext &ctx, Prompter &prompter, const ReceiptSettings &values);
};

} // namespace hy
