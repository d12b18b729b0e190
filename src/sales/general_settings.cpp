/*
 * Reads and writes the SysParameters rows behind the general settings tab. load turns each row
 * into a typed value, falling back to a default when a row is missing or unreadable, and creates
 * the nzkl row if it is absent. save refuses the two rounding options together and otherwise
 * writes all eleven rows inside one runLogged call, with logging and the error message switched
 * off. Boolean options are stored as "2" for on and "1" for off.
 */
#include "general_settings.h"

#include "core/database.h"
#include "core/logged_operation.h"
#include "core/settings.h"
#include "core/text_format.h"

namespace hy {

namespace {

const QString kOn = QStringLiteral("2");
const QString kOff = QStringLiteral("1");

QString flag(bool on)
{
    return on ? kOn : kOff;
}

// A number row; `fallback` when the row is missing or holds no number.
double numberParam(const QSqlDatabase &db, const QString &name, double fallback)
{
    // The row must exist and its text must parse; a stored "abc" gives `fallback`, just as a
    // missing row does.
    bool found = false;
    const QString v = settings::sysParam(db, name, &found).trimmed();
    bool ok = false;
    const double d = v.toDouble(&ok);
    return found && ok ? d : fallback;
}

// Boxes shown ticked unless the stored value is "1". A missing row shows
// what the readers of the setting assume for it.
bool tickedUnlessOff(const QSqlDatabase &db, const QString &name, bool whenMissing)
{
    bool found = false;
    const QString v = settings::sysParam(db, name, &found).trimmed();
    // Any stored value other than "1" counts as ticked, so "2" and "0" both tick the box; only a
    // missing row uses `whenMissing`.
    return found ? v != kOff : whenMissing;
}

} // namespace

QStringList GeneralSettings::cardKinds()
{
    return {QStringLiteral("磁条卡"), QStringLiteral("条码卡"), QStringLiteral("IC4442"), QStringLiteral("M1卡"),
            QStringLiteral("ID卡")};
}

QString GeneralSettings::cardKind(const QSqlDatabase &db)
{
    return settings::sysParam(db, QStringLiteral("setklx")).trimmed();
}

GeneralSettingsValues GeneralSettings::load(const QSqlDatabase &db)
{
    GeneralSettingsValues v;
    bool found = false;
    const QString nzkl = settings::sysParam(db, QStringLiteral("nzkl"), &found);
    // A missing nzkl row is created as off here, so reading the tab can write to the database.
    if (!found) {
        exec(db, QStringLiteral("INSERT INTO SysParameters(PName,PValue) VALUES(:n,:v)"),
             {{QStringLiteral(":n"), QStringLiteral("nzkl")}, {QStringLiteral(":v"), kOff}});
        v.noCardDiscount = false;
    } else {
        v.noCardDiscount = nzkl.trimmed() == kOn;
    }
    // The cast truncates toward zero, so a stored "7.9" becomes 7 days.
    v.birthdayDays = static_cast<int>(numberParam(db, QStringLiteral("fedtsrtx"), 7));
    v.expiryDays = static_cast<int>(numberParam(db, QStringLiteral("fedtkdq"), 10));
    v.balanceBelow = numberParam(db, QStringLiteral("fedtkye"), 10);
    v.stockBelow = numberParam(db, QStringLiteral("fedtkctx"), 10);
    v.separateGift = tickedUnlessOff(db, QStringLiteral("hbje"), true);
    v.openReminders = tickedUnlessOff(db, QStringLiteral("fedttcck"), false);
    v.autoCarryOver = tickedUnlessOff(db, QStringLiteral("fedtzdjz"), false);
    v.roundDown = settings::flagOn(db, QStringLiteral("fedttwqz"));
    v.roundUp = settings::flagOn(db, QStringLiteral("fedtjwqz"));
    v.cardKind = cardKind(db);
    return v;
}

Outcome GeneralSettings::save(const AppContext &ctx, Prompter &prompter, const GeneralSettingsValues &v)
{
    // This check runs before anything is written, so a refusal leaves every setting as it was.
    if (v.roundDown && v.roundUp) {
        prompter.info(QStringLiteral("只能选择一种取整方式"));
        return Outcome::refused(fieldRoundDown());
    }
    const std::pair<QString, QString> rows[] = {
        {QStringLiteral("fedtsrtx"), QString::number(v.birthdayDays)},
        {QStringLiteral("fedtkdq"), QString::number(v.expiryDays)},
        {QStringLiteral("fedtkye"), fmt::general(v.balanceBelow)},
        {QStringLiteral("fedtkctx"), fmt::general(v.stockBelow)},
        {QStringLiteral("fedttcck"), flag(v.openReminders)},
        {QStringLiteral("hbje"), flag(v.separateGift)},
        {QStringLiteral("fedtzdjz"), flag(v.autoCarryOver)},
        {QStringLiteral("fedttwqz"), flag(v.roundDown)},
        {QStringLiteral("fedtjwqz"), flag(v.roundUp)},
        {QStringLiteral("setklx"), v.cardKind},
        {QStringLiteral("nzkl"), flag(v.noCardDiscount)},
    };
    LoggedOp op;
    // Neither success nor failure is logged, and showError is off; the only text set here is
    // doneText.
    op.logSuccess = false;
    op.logFailure = false;
    op.showError = false;
    op.doneText = QStringLiteral("修改信息成功.");
    return runLogged(ctx, prompter, op, [&](const QSqlDatabase &db, LoggedOp &) {
        for (const auto &[name, value] : rows)
            settings::setSysParam(db, name, value);
    });
}

} // namespace hy
