#pragma once

#include "core/app_context.h"
#include "core/prompter.h"

#include <QByteArray>
#include <QDateTime>
#include <QSqlDatabase>
#include <QString>

namespace hy::reports {

// Whose takings over which period: one operator ("" for all of them), both
// ends of the period included.
struct ShiftPeriod {
    QString operatorId;
    QDateTime from;
    QDateTime to;
};

// The figures of a shift, in yuan (counts as plain numbers), with the
// period they were summed over.
struct ShiftFigures {
    ShiftPeriod period;
    // "发卡统计"
    double issueAmount = 0, issueGift = 0, issueDeposit = 0, issueCount = 0;
    // "充值统计"
    double rechargeAmount = 0, rechargeGift = 0, rechargeCount = 0;
    // "购次项目"
    double itemAmount = 0, itemCount = 0;
    // "退卡统计"
    double returnBalance = 0, returnDeposit = 0, returnCount = 0;
    // "结转积分"
    double carryPoints = 0, carryAmount = 0, carryCount = 0;
    // "消费统计"
    double cardSales = 0, cashSales = 0, salesCount = 0;

    // "消费总额": card plus cash sales.
    double salesTotal() const;
    // "现金总和": issue amount and deposit, recharges and cash sales, less the
    // balances and deposits handed back.
    double cashTotal() const;
};

// The six sums of the shift, in order. Throws DbError.
ShiftFigures shiftFigures(const QSqlDatabase &db, const ShiftPeriod &period);

// The handover receipt of `figures` as the receipt printer receives it
// (command strings and text in its double-byte mode). Empty when a command
// string was refused.
QByteArray shiftHandoverReceipt(const AppContext &ctx, Prompter &prompter, const ShiftFigures &figures);

// Prints the handover receipt on the receipt printer when the card-issue
// receipt row allows printing ("2"); otherwise nothing happens. The
// printer is the one the receipt settings chose. Failures are shown; true
// when a job went out. Never throws.
bool printShiftHandover(const AppContext &ctx, Prompter &prompter, const ShiftFigures &figures);

} // namespace hy::reports
