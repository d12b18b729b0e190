/*
 * Opens and closes the one reader that the configured card kind uses, leaving its state in the
 * reader's contactReady or contactlessReady flag. startCardReader copies the context's card key in
 * first, because opening a Mifare reader loads that key.
 */
#include "card_reader_session.h"

#include "card_texts.h"

namespace hy {

void openCardReader(const QString &cardKind, CardReader &reader)
{
    if (cardKind == cardtext::kindIc4442()) {
        // The status is asked only after a positive init; a status below zero also leaves
        // contactReady false.
        if (reader.icInitComm() > 0)
            reader.contactReady = reader.icStatus() >= 0;
        else
            reader.contactReady = false;
    } else if (cardKind == cardtext::kindMifare()) {
        if (reader.dcInit() < 1) {
            reader.contactlessReady = false;
        } else {
            reader.contactlessReady = true;
            // The key is loaded only after a successful init, and its result is not looked at, so
            // contactlessReady is already true here.
            reader.dcLoadKeyHex(CardReader::keyModeA, CardReader::numberSector, reader.cardKey);
        }
    }
}

void closeCardReader(const QString &cardKind, CardReader &reader)
{
    if (cardKind == cardtext::kindIc4442()) {
        // A handle of 0 or less means nothing is open, so a second close skips the device calls;
        // the ready flag is cleared either way.
        if (reader.deviceHandle > 0) {
            reader.icExitComm();
            reader.deviceHandle = 0;
        }
        reader.contactReady = false;
    } else if (cardKind == cardtext::kindMifare()) {
        if (reader.deviceHandle > 0) {
            reader.dcReset(CardReader::resetTime);
            reader.dcExit();
            // Set to -1, not 0 as for IC4442; both values fail the `> 0` test above.
            reader.deviceHandle = -1;
        }
        reader.contactlessReady = false;
    }
}

void startCardReader(const AppContext &ctx)
{
    CardReader &reader = ctx.reader();
    // This must come before opening, because the Mifare branch of openCardReader loads
    // reader.cardKey.
    reader.cardKey = ctx.cardKey;
    openCardReader(ctx.cardKind, reader);
}

} // namespace hy
