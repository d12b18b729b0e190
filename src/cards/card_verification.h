#pragma once

#include "core/app_context.h"
#include "core/prompter.h"

#include <QString>

namespace hy {

// The fields of the card-verification dialog, as named in an Outcome.
namespace cardverify {
inline QString fieldCardNumber()
{
    return QStringLiteral("fedtCardNo");
}
inline QString fieldPassword()
{
    return QStringLiteral("fedtPassword");
}
inline QString fieldOk()
{
    return QStringLiteral("fbtnOk");
}
} // namespace cardverify

struct CardCheckInput {
    QString cardNumber; // as typed or read; surrounding blanks are ignored
    QString password;
};

// "确定(&O)" of the card-verification dialog: the card must exist and its
// password match ("请先刷卡。", "卡号不正确", "密码不正确", caption
// "系统提示"). The card's state is not tested here. Passwords are checked
// with the hash verify call; an empty password matches a card issued
// without one; a stored password that is not yet a hash is compared once
// and then stored hashed. On a refusal the window clears the field named by
// the outcome and puts the focus there.
Outcome checkCardPassword(const AppContext &ctx, Prompter &prompter, const CardCheckInput &input);

// "读卡" of the card-verification dialog: the plain contact read with the
// context's reader, then the
// card in the field (the number read, else `cardNumber` as it stands) must
// be in use ("此卡不可用，请验证其它卡"). `cardNumber` receives the number
// read. Succeeds with the focus on the password when a number was read and
// the card may be used.
Outcome readCardForVerification(const AppContext &ctx, Prompter &prompter, QString &cardNumber);

} // namespace hy
