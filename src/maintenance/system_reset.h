#pragma once

#include "core/app_context.h"
#include "core/prompter.h"

#include <QString>
#include <QStringList>

#include <functional>

namespace hy::maintenance {

inline constexpr int kResetPurview = 4080;

struct ResetInput {
    QString password; // the superuser's password
    // Called with the progress bar's new value (0, then 10 .. 150).
    std::function<void(int)> progress;
};

// The tables emptied, in their order; the superuser's Users row stays.
// The branch table BM is kept with the other settings.
const QStringList &resetTables();
// The progress bar's last value.
inline constexpr int kResetProgressMax = 150;

// "确定(&O)" of the system reset: only the superuser, with its password,
// after two questions; then every business table emptied in one
// transaction. The settings, templates, pick lists, the branch and the
// superuser stay. A refusal of the password names the password field.
Outcome resetSystem(const AppContext &ctx, Prompter &prompter, const ResetInput &input);

inline QString resetPasswordField()
{
    return QStringLiteral("password");
}

} // namespace hy::maintenance
