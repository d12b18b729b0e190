#pragma once

#include "card_read_messages.h"
#include "card_read_result.h"

#include "core/prompter.h"
#include "devices/card_reader.h"

#include <QString>

namespace hy {

// Reading and writing the card number (layout in card_layout.h). None of
// these touch the database; every message has the information icon.

// Contact card, plain form (card verification, card change, card return,
// points exchange, points carry-over): "读卡设备不存在,…", "卡类型设置不正确。"
// and "卡错误。" stop the read; a failed read of the length byte or of the
// number leaves the field as it is.
CardReadResult readCardNumber(CardReader &reader, Prompter &prompter);

// Contact card, plain form without messages (card change, card return): a
// reader that is not ready, a wrong card type or a faulty card skip the read.
CardReadResult readCardNumberSilently(CardReader &reader);

// Contact card, key-verifying form (main window "读卡", recharge, points
// adjustment, password change): the card key is presented before the read;
// the messages are the window's own.
CardReadResult readCardNumber(CardReader &reader, Prompter &prompter, const CardKeyMessages &messages);

// Contactless card, one attempt: find the card, open sector 9, read block 36.
// `prompter` may be null when `options` report nothing.
CardReadResult readCardNumberContactless(CardReader &reader, const ContactlessReadOptions &options,
                                         Prompter *prompter = nullptr);

// The main window's contactless tick: a card is looked for first and read
// only when one answers; nothing is reported. The window beeps
// (reader.dcBeep(CardReader::beepTime)) after its look-up.
CardReadResult readMainWindowContactlessCard(CardReader &reader);

// Writes `number` onto the card in the reader for `cardKind`. Card kinds
// without a reader: nothing is done and the write succeeds. `wrongTypeMessage`
// is the window's message for a card that is not an SLE4442 (caption
// "系统提示"): cardtext::issueNotIc4442() or cardtext::changeNot4442().
// A write the card refuses after the key check (the card was taken out) fails
// with the key-check message of the kind, so nothing is recorded for a card
// that does not carry the number.
bool writeCardNumber(const QString &cardKind, const QString &number, CardReader &reader, Prompter &prompter,
                     const QString &wrongTypeMessage);

// The longest number the card of `cardKind` gives back when read (in GBK
// bytes): 11 on an SLE4442, 14 on a Mifare card, else the 30 characters of a
// card number. A longer number is written as the layout says, but cannot be
// read back from the card.
int maxCardNumberLength(const QString &cardKind);

// True for the card kinds that are read through a reader ("IC4442", "M1卡").
bool usesCardReader(const QString &cardKind);

} // namespace hy
