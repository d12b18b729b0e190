#pragma once

#include <QString>
#include <QTime>

#include <array>

namespace hy {

// The values of the card-type dialog: what it loads from a RebateInfo row
// and what it writes back. Money amounts are plain yuan values.
struct CardTypeForm {
    QString name;                   // TypeName as typed; stored trimmed
    QString description;            // Description
    double rebate = 100;            // Rebate, percent of the price paid
    QString rebateText;             // the discount field's text, as the log shows it
    int validDays = 0;              // FeeTotal; 0 means fifty years
    double pointsRule = 0;          // jfgz: money per point
    double carryOverRule = 0;       // jzgz: points per yuan of card money
    double presetAmount = 0;        // ysj
    double giftAmount = 0;          // clxzsje
    double giftPoints = 0;          // clxzsjf
    double deposit = 0;             // clxkyj
    bool timeLimited = false;       // sd: 2 on, 1 off
    bool daily = false;             // sdlx 2
    bool weekly = false;            // sdlx 3
    QTime from;                     // time1
    QTime to;                       // time2
    std::array<bool, 7> weekdays{}; // sdnr1 (Monday) .. sdnr7 (Sunday)

    // Field names an engine refusal asks the dialog to focus.
    static QString nameField() { return QStringLiteral("TypeName"); }
    static QString validDaysField() { return QStringLiteral("FeeTotal"); }
    static QString pointsRuleField() { return QStringLiteral("jfgz"); }
    static QString carryOverRuleField() { return QStringLiteral("jzgz"); }

    // The times the pickers of a new card type show.
    static QTime newFrom() { return QTime(8, 21, 37); }
    static QTime newTo() { return QTime(8, 22, 29); }
};

} // namespace hy
