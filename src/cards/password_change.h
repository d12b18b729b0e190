#pragma once

#include "core/app_context.h"
#include "core/prompter.h"

#include <QString>

namespace hy {

// The two uses of the password window.
enum class PasswordMode {
    CardPassword,     // a member's card password, by the old password or the identity-card number
    OperatorPassword, // the signed-in operator's own password
};

// The fields of the password window, as named in an Outcome.
namespace passwordfield {
inline QString number()
{
    return QStringLiteral("fedtNumber");
}
inline QString oldPassword()
{
    return QStringLiteral("fedtOldPassword");
}
inline QString newPassword()
{
    return QStringLiteral("fedtNewPassword");
}
inline QString confirmation()
{
    return QStringLiteral("fedtConfirm");
}
} // namespace passwordfield

struct PasswordChangeInput {
    PasswordMode mode = PasswordMode::CardPassword;
    QString number; // card number; ignored for the operator, who is ctx.operatorId
    QString oldPassword;
    QString newPassword;
    QString confirmation;
};

// "确定(&O)" of the password window. Card mode: the card must exist, the old
// password be its password or its member's identity-card number (an empty
// identity-card number matches nothing), and the two new entries agree;
// then the new password is stored as a hash with the log row (purview 1030)
// and "会员卡密码修改成功." is shown. Operator mode: the old password must be
// the operator's (not asked of the superuser "9999"), the two new entries
// agree; then the hash is stored with the log row (purview 4060) and
// "用户密码修改成功." is shown. A change the database refuses, or one that
// changes no row, is a failure, rolled back and logged as such.
Outcome changePassword(const AppContext &ctx, Prompter &prompter, const PasswordChangeInput &input);

} // namespace hy
