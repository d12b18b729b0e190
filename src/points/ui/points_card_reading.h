#pragma once

#include "cards/card_read_messages.h"
#include "cards/card_read_result.h"
#include "core/app_context.h"

namespace hy {

class CardReader;
class Prompter;

// How the points windows read the card on the reader with their "读卡".
enum class PointsCardRead {
    Plain,        // contact card, plain form (exchange, carry-over)
    KeyVerifying, // contact card with the card key (adjustment)
};

// The reader the points windows use.
CardReader &pointsCardReader(const AppContext &ctx);

// One read by the card kind: "IC4442" by `form`, "M1卡" one contactless
// attempt with `contactless`; other kinds read nothing.
CardReadResult readPointsCard(const AppContext &ctx, CardReader &reader, Prompter &prompter, PointsCardRead form,
                              const ContactlessReadOptions &contactless);

} // namespace hy
