#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>

namespace hy {

// One reader and the card in it, reached through the PC/SC middleware
// (pcscd). The readers the card libraries use are picked from the middleware's
// list by a name: the exact name of a reader, or a pattern with * and ? that
// the first fitting reader matches (case is ignored).
//
// Every call is short: presence is asked without waiting and a command goes
// to the card and back. A reader, card or middleware that went away shows up
// as the result of the next call; nothing is retried behind the caller's back,
// so a card taken out and put back (or exchanged) between two calls is never
// taken for the card that was there before.
class PcscCard {
public:
    enum class Presence { NoReader, NoCard, Card };
    enum class Failure { None, NoReader, NoCard, Transport };

    struct Answer {
        Failure failure = Failure::None;
        QByteArray data; // without the status word
        quint16 sw = 0;  // status word, e.g. 0x9000
        bool ok() const { return failure == Failure::None && sw == 0x9000; }
    };

    explicit PcscCard(QString namePattern);
    ~PcscCard();
    PcscCard(const PcscCard &) = delete;
    PcscCard &operator=(const PcscCard &) = delete;

    // Picks the reader: `index` counts among the readers whose name fits the
    // pattern, from 0. False when the middleware does not answer or there is
    // no such reader.
    bool open(int index);
    void close();
    bool isOpen() const { return !m_reader.isEmpty(); }
    QString readerName() const { return m_reader; }

    // Whether the reader is there and holds a card; asks without waiting.
    Presence presence();

    // Connects to the card in the reader, first ending a connection left from
    // before (the card is reset, so nothing verified on it carries over).
    Failure connect();
    // Ends the connection; `unpower` switches the card off.
    void disconnect(bool unpower = false);
    bool connected() const { return m_card != 0; }
    QByteArray atr() const { return m_atr; }

    // Sends one command to the connected card.
    Answer transmit(const QByteArray &apdu);

    // The names of the readers the middleware offers now (empty when it does not answer).
    static QStringList readers();
    // Whether `name` fits `pattern` as described above.
    static bool nameMatches(const QString &pattern, const QString &name);

private:
    bool ensureContext();
    void dropContext();
    Failure failureOf(long rv);

    QString m_pattern;
    QString m_reader;
    QByteArray m_atr;
    std::intptr_t m_context = 0;
    bool m_hasContext = false;
    std::intptr_t m_card = 0;
    unsigned long m_protocol = 0;
};

} // namespace hy
