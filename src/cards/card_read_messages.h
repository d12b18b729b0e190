#pragma once

#include "card_texts.h"

#include <QString>

namespace hy {

// A message with its caption (information icon).
struct CardMessage {
    QString text;
    QString caption;
};

// The messages of the key-verifying contact read, which differ per window.
struct CardKeyMessages {
    CardMessage readerMissing;
    CardMessage wrongType;
    CardMessage keyFailure;

    // Main window card panel ("读卡").
    static CardKeyMessages mainWindow()
    {
        return {{cardtext::mainWindowReaderMissing(), cardtext::captionPrompt()},
                {cardtext::notIc4442(), cardtext::captionSystem()},
                {cardtext::insertCardProperly(), cardtext::captionSystem()}};
    }
    static CardKeyMessages recharge()
    {
        return {{cardtext::readerMissing(), cardtext::captionPrompt()},
                {cardtext::wrongCardType(), cardtext::captionSystem()},
                {cardtext::insertCardProperly(), cardtext::captionSystem()}};
    }
    static CardKeyMessages passwordChange()
    {
        return {{cardtext::readerMissing(), cardtext::captionPrompt()},
                {cardtext::wrongCardType(), cardtext::captionSystem()},
                {cardtext::wrongCardPassword(), cardtext::captionSystem()}};
    }
    static CardKeyMessages pointsAdjustment() { return passwordChange(); }
};

// Which failures one contactless attempt reports, and whether a read beeps.
struct ContactlessReadOptions {
    bool reportNoCard = false;      // "寻卡操作失败。"
    bool reportAuthFailure = false; // "卡操作错误。"
    bool beepOnRead = false;        // beep once a number was read

    // Polling windows, the points exchange and points adjustment buttons.
    static ContactlessReadOptions silent() { return {}; }
    // The card-verification dialog's poll: only a refused authentication is reported.
    static ContactlessReadOptions verificationPoll() { return {false, true, false}; }
    // The read buttons of recharge and points carry-over.
    static ContactlessReadOptions onButton() { return {true, true, true}; }
};

} // namespace hy
