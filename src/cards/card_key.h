#pragma once

#include "core/app_context.h"
#include "core/prompter.h"

#include <QString>

namespace hy {

struct CardKeyInput {
    QString cardKind; // "IC4442" or "M1卡"
    QString key;      // as typed; surrounding blanks are ignored
};

// "确定(&O)" of the card-key windows: the trimmed key must have 6 characters
// for SLE4442 ("卡密码长度只能是6位，", caption "系统提示") or 12 for Mifare
// ("卡密码长度不对,只能是12位，", caption "提示"); its characters are not
// tested. The key is stored scrambled as SysParameters KOPTYPE (read again
// at the next start). Nothing is written onto any card and no log row is
// written.
Outcome saveCardKey(const AppContext &ctx, Prompter &prompter, const CardKeyInput &input);

// Puts a saved key in use at once: the context's key, and its reader's, which
// a Mifare reader holds loaded for the number sector.
void useCardKey(AppContext &ctx, const QString &key);

// The key in use, shown (masked) when a key window opens.
inline QString cardKeyInUse(const AppContext &ctx)
{
    return ctx.cardKey;
}

} // namespace hy
