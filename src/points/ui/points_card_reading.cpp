/*
 * Chooses how the points dialogs read a card by the configured card kind: contact cards of kind
 * IC4442 with or without the adjustment key messages, M1 cards by one contactless attempt, and any
 * other kind with no read.
 */
#include "points_card_reading.h"

#include "cards/card_number.h"
#include "cards/card_texts.h"
#include "devices/card_reader.h"

namespace hy {

CardReader &pointsCardReader(const AppContext &ctx)
{
    return ctx.reader();
}

CardReadResult readPointsCard(const AppContext &ctx, CardReader &reader, Prompter &prompter, PointsCardRead form,
                              const ContactlessReadOptions &contactless)
{
    if (ctx.cardKind == cardtext::kindIc4442())
        return form == PointsCardRead::Plain ? readCardNumber(reader, prompter)
                                             : readCardNumber(reader, prompter, CardKeyMessages::pointsAdjustment());
    if (ctx.cardKind == cardtext::kindMifare())
        return readCardNumberContactless(reader, contactless, &prompter);
    // For any other kind the result is unread, so the callers use the typed number.
    return CardReadResult::unread();
}

} // namespace hy
