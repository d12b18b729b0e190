/*
 * Reads and writes the member number on two card kinds: contact SLE4442 cards through the ic*
 * calls and contactless Mifare cards through the dc* calls, with the byte layouts taken from
 * cardlayout. Each read returns a CardReadResult. "read" carries the number, "unread" lets the
 * caller carry on silently, and "stop" means a message has already been shown. The contact reads
 * check the reader, the card type and optionally the key before the shared length-then-number
 * read. The contactless read requests a card, authenticates the number sector and decodes one
 * block. writeCardNumber runs the same checks for each kind before writing.
 */
#include "card_number.h"

#include "card_layout.h"
#include "card_texts.h"

namespace hy {

namespace {

void show(Prompter &prompter, const CardMessage &message)
{
    prompter.message(message.text, message.caption, Icon::Information);
}

// Steps 4 and 5 of every contact read: the length byte, then the number.
CardReadResult readContactNumber(CardReader &reader)
{
    // Either read failing gives unread rather than stop, so no message is shown here even in the
    // forms that prompt.
    QByteArray lengthHex;
    if (reader.icReadHex(cardlayout::sle4442LengthAddress, 1, &lengthHex) != 0)
        return CardReadResult::unread();
    QByteArray field;
    if (reader.icRead(cardlayout::sle4442NumberAddress, cardlayout::sle4442ReadLength, &field) != 0)
        return CardReadResult::unread();
    return CardReadResult::read(cardlayout::sle4442Number(field));
}

// The plain form; without a prompter the failures are skipped silently.
CardReadResult readContactPlain(CardReader &reader, Prompter *prompter)
{
    // Without a prompter a failure is unread so silent callers go on. With one, the message is
    // shown and the result is stop.
    const auto fail = [prompter](const QString &text) {
        if (!prompter)
            return CardReadResult::unread();
        prompter->message(text, cardtext::captionPrompt(), Icon::Information);
        return CardReadResult::stop();
    };
    if (!reader.contactReady)
        return fail(cardtext::readerMissing());
    if (reader.icInitType(CardReader::sle4442Type) != 0)
        return fail(cardtext::wrongCardType());
    // Only a negative count is taken as a card error; any other count lets the read go on.
    if (reader.icReadCount4442() < 0)
        return fail(cardtext::cardError());
    return readContactNumber(reader);
}

} // namespace

CardReadResult readCardNumber(CardReader &reader, Prompter &prompter)
{
    return readContactPlain(reader, &prompter);
}

CardReadResult readCardNumberSilently(CardReader &reader)
{
    return readContactPlain(reader, nullptr);
}

CardReadResult readCardNumber(CardReader &reader, Prompter &prompter, const CardKeyMessages &messages)
{
    if (!reader.contactReady) {
        show(prompter, messages.readerMissing);
        return CardReadResult::stop();
    }
    if (reader.icInitType(CardReader::sle4442Type) != 0) {
        show(prompter, messages.wrongType);
        return CardReadResult::stop();
    }
    // The count is read after the key check whatever its result, and only keyCheck decides whether
    // to stop.
    const qint16 keyCheck = reader.icCheckPass4442Hex(reader.cardKey);
    reader.icReadCount4442();
    if (keyCheck != 0) {
        show(prompter, messages.keyFailure);
        return CardReadResult::stop();
    }
    return readContactNumber(reader);
}

CardReadResult readCardNumberContactless(CardReader &reader, const ContactlessReadOptions &options, Prompter *prompter)
{
    // Each failure is reported only when both its option flag and a prompter are present;
    // otherwise the result is unread.
    if (reader.dcCard(CardReader::requestAll) != 0) {
        if (options.reportNoCard && prompter) {
            prompter->message(cardtext::noCardFound(), cardtext::captionPrompt(), Icon::Information);
            return CardReadResult::stop();
        }
        return CardReadResult::unread();
    }
    if (reader.dcAuthentication(CardReader::keyModeA, CardReader::numberSector) != 0) {
        if (options.reportAuthFailure && prompter) {
            prompter->message(cardtext::cardOperationError(), cardtext::captionPrompt(), Icon::Information);
            return CardReadResult::stop();
        }
        return CardReadResult::unread();
    }
    QByteArray block;
    // The block is decoded whatever dcRead returns. A block that mifareNumber cannot decode gives
    // unread and never a message.
    reader.dcRead(CardReader::numberBlock, &block);
    const std::optional<QString> number = cardlayout::mifareNumber(block);
    if (!number)
        return CardReadResult::unread();
    // The beep sounds only after a number has been decoded.
    if (options.beepOnRead)
        reader.dcBeep(CardReader::beepTime);
    return CardReadResult::read(*number);
}

CardReadResult readMainWindowContactlessCard(CardReader &reader)
{
    // Silent options and no prompter, so every failure comes back as unread.
    return readCardNumberContactless(reader, ContactlessReadOptions::silent());
}

bool writeCardNumber(const QString &cardKind, const QString &number, CardReader &reader, Prompter &prompter,
                     const QString &wrongTypeMessage)
{
    if (cardKind == cardtext::kindIc4442()) {
        if (!reader.contactReady) {
            prompter.message(cardtext::readerMissing(), cardtext::captionPrompt(), Icon::Information);
            return false;
        }
        if (reader.icInitType(CardReader::sle4442Type) != 0) {
            prompter.message(wrongTypeMessage, cardtext::captionSystem(), Icon::Information);
            return false;
        }
        if (reader.icCheckPass4442Hex(reader.cardKey) != 0) {
            prompter.message(cardtext::insertCardProperly(), cardtext::captionSystem(), Icon::Information);
            return false;
        }
        // The field is built from the trimmed number. Its size is written as the length byte
        // first, and then that many bytes are written at the number address.
        const QByteArray field = cardlayout::sle4442Field(number.trimmed());
        const auto length = static_cast<qint16>(field.size());
        // A card taken out after the key check must not pass for written: the
        // caller would record a card that carries no number.
        if (reader.icWriteHex(cardlayout::sle4442LengthAddress, 1, cardlayout::sle4442LengthHex(length)) != 0 ||
            reader.icWrite(cardlayout::sle4442NumberAddress, length, field) != 0) {
            prompter.message(cardtext::insertCardProperly(), cardtext::captionSystem(), Icon::Information);
            return false;
        }
        return true;
    }
    if (cardKind == cardtext::kindMifare()) {
        if (!reader.contactlessReady) {
            prompter.message(cardtext::contactlessNotReady(), cardtext::captionPrompt(), Icon::Information);
            return false;
        }
        // The stored card key is loaded for the number sector before the card is requested and
        // authenticated.
        reader.dcLoadKeyHex(CardReader::keyModeA, CardReader::numberSector, reader.cardKey);
        if (reader.dcCard(CardReader::requestAll) != 0) {
            prompter.message(cardtext::noCardFound(), cardtext::captionPrompt(), Icon::Information);
            return false;
        }
        if (reader.dcAuthentication(CardReader::keyModeA, CardReader::numberSector) != 0) {
            prompter.message(cardtext::swipeCardProperly(), cardtext::captionPrompt(), Icon::Information);
            return false;
        }
        if (reader.dcWrite(CardReader::numberBlock, cardlayout::mifareBlock(number)) != 0) {
            prompter.message(cardtext::swipeCardProperly(), cardtext::captionPrompt(), Icon::Information);
            return false;
        }
        // The card is halted and the reader beeps only after a successful write.
        reader.dcHalt();
        reader.dcBeep(CardReader::beepTime);
        return true;
    }
    // Any other card kind needs no writing and counts as written, matching usesCardReader
    // returning false for it.
    return true;
}

int maxCardNumberLength(const QString &cardKind)
{
    if (cardKind == cardtext::kindIc4442())
        return cardlayout::sle4442MaxNumber;
    if (cardKind == cardtext::kindMifare())
        return cardlayout::mifareMaxNumber;
    // Card kinds without a reader allow numbers of up to 30 characters.
    return 30;
}

bool usesCardReader(const QString &cardKind)
{
    return cardKind == cardtext::kindIc4442() || cardKind == cardtext::kindMifare();
}

} // namespace hy
