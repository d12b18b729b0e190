#pragma once

#include "core/app_context.h"
#include "core/prompter.h"

#include <QString>

// Money paid out of the till ("支出费用"), one zcqd row per payment.
namespace hy::expenses {

inline constexpr int kPurview = 2040;

struct ExpenseInput {
    double amount = 0;
    QString remark;
    QString payee;   // 领款人
    QString handler; // 经办人
};

inline QString fieldPayee()
{
    return QStringLiteral("payee");
}
inline QString fieldHandler()
{
    return QStringLiteral("handler");
}
inline QString fieldAmount()
{
    return QStringLiteral("amount");
}

// "确定(&O)": both names are required; the row and its log row are written
// in one transaction and "操作成功。" is shown. A database error is shown.
Outcome recordExpense(const AppContext &ctx, Prompter &prompter, const ExpenseInput &in);

} // namespace hy::expenses
