/*
 * Stores a typed card key and applies a key to the context and its reader; saving does not apply
 * the key, and applying does not save it.
 */
#include "card_key.h"

#include "card_texts.h"

#include "core/db_error.h"
#include "core/settings.h"
#include "devices/card_reader.h"

namespace hy {

Outcome saveCardKey(const AppContext &ctx, Prompter &prompter, const CardKeyInput &input)
{
    const QString key = input.key.trimmed();
    // Lengths are checked on the trimmed text and only for the two listed kinds; any other card
    // kind stores the key whatever its length.
    if (input.cardKind == cardtext::kindIc4442() && key.size() != 6) {
        prompter.info(QStringLiteral("卡密码长度只能是6位，"));
        return Outcome::refused(QStringLiteral("key"));
    }
    if (input.cardKind == cardtext::kindMifare() && key.size() != 12) {
        prompter.info(QStringLiteral("卡密码长度不对,只能是12位，"), cardtext::captionPrompt());
        return Outcome::refused(QStringLiteral("key"));
    }
    try {
        settings::setSysParam(ctx.db(), QStringLiteral("KOPTYPE"), settings::scrambleKey(key));
    } catch (const DbError &e) {
        prompter.error(e.text());
        return Outcome::refused(QStringLiteral("key"));
    }
    return Outcome::success();
}

void useCardKey(AppContext &ctx, const QString &key)
{
    CardReader &reader = ctx.reader();
    const QString trimmed = key.trimmed();
    ctx.cardKey = trimmed;
    reader.cardKey = trimmed;
    // The key is loaded into the reader only for Mifare with a ready contactless device and a
    // positive handle; otherwise only the two stored texts change.
    if (ctx.cardKind == cardtext::kindMifare() && reader.contactlessReady && reader.deviceHandle > 0)
        reader.dcLoadKeyHex(CardReader::keyModeA, CardReader::numberSector, trimmed);
}

} // namespace hy
