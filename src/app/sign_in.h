#pragma once

#include "app_context.h"
#include "prompter.h"

#include <QString>
#include <QStringList>

namespace hy {

// The operator list of the login dialog: UserName of every Users row in
// the table's order. Throws DbError.
QStringList operatorNames(const QSqlDatabase &db);

// Signs in the operator called `name` whose password is `password`: the
// first such row (in table order) wins, as when two operators share a name.
// On success sets ctx.operatorId and writes the sign-in log row; otherwise
// tells the operator "帐号或密码错误,请重输入." and returns false.
bool signIn(AppContext &ctx, Prompter &prompter, const QString &name, const QString &password);

// True when `password` is the password of operator `userId`. A stored value
// that is not yet a hash is replaced by its hash when it matches.
bool checkOperatorPassword(const QSqlDatabase &db, const QString &userId, const QString &password);

// The access-code prompt: true when `account` is the configured code;
// otherwise tells "帐号或密码错误." (caption "提示").
bool checkAccessCode(const AppContext &ctx, Prompter &prompter, const QString &account);

} // namespace hy
