/*
 * Wraps one PC/SC reader chosen by a name pattern. open picks the index-th matching reader;
 * connect attaches to the card in it and records the protocol and ATR; transmit sends an APDU and
 * splits off the status word. State builds in layers: context, then reader name, then card handle.
 * dropContext clears the card and ATR along with the context, and close undoes all three layers.
 * failureOf sorts PC/SC errors into NoCard, NoReader or Transport, and a NoReader result drops the
 * context so ensureContext makes a fresh one next time.
 */
#include "pcsc_card.h"

#include <QRegularExpression>

#include <winscard.h>

namespace hy {

namespace {

QStringList readerList(SCARDCONTEXT context, LONG *result)
{
    // The first call only asks for the buffer size; with no readers it returns an error code and
    // the list stays empty.
    DWORD size = 0;
    *result = SCardListReaders(context, nullptr, nullptr, &size);
    if (*result != SCARD_S_SUCCESS || size == 0)
        return {};
    QByteArray buffer(static_cast<qsizetype>(size), '\0');
    *result = SCardListReaders(context, nullptr, buffer.data(), &size);
    if (*result != SCARD_S_SUCCESS)
        return {};
    QStringList names;
    // The buffer holds the names separated by NUL bytes, with an extra NUL at the end; the empty
    // pieces are skipped.
    for (const QByteArray &name : buffer.left(static_cast<qsizetype>(size)).split('\0')) {
        if (!name.isEmpty())
            names << QString::fromUtf8(name);
    }
    return names;
}

} // namespace

PcscCard::PcscCard(QString namePattern) : m_pattern(std::move(namePattern)) {}

PcscCard::~PcscCard()
{
    close();
}

bool PcscCard::nameMatches(const QString &pattern, const QString &name)
{
    const QString p = pattern.trimmed();
    // An empty pattern matches any reader. The exact, case-insensitive comparison comes first, so
    // a name containing wildcard characters still matches itself.
    if (p.isEmpty() || name.compare(p, Qt::CaseInsensitive) == 0)
        return true;
    // The wildcard expression must match the whole name: "Reader*" fits "Reader 00 00", but
    // "Reader" alone fits only that exact name.
    const QRegularExpression re(QRegularExpression::wildcardToRegularExpression(p),
                                QRegularExpression::CaseInsensitiveOption);
    return re.match(name).hasMatch();
}

QStringList PcscCard::readers()
{
    SCARDCONTEXT context = 0;
    if (SCardEstablishContext(SCARD_SCOPE_SYSTEM, nullptr, nullptr, &context) != SCARD_S_SUCCESS)
        return {};
    LONG rv = 0;
    const QStringList names = readerList(context, &rv);
    SCardReleaseContext(context);
    return names;
}

bool PcscCard::ensureContext()
{
    // A context the service no longer knows, for example after the service restarts, is released
    // and established again.
    if (m_hasContext && SCardIsValidContext(static_cast<SCARDCONTEXT>(m_context)) == SCARD_S_SUCCESS)
        return true;
    dropContext();
    SCARDCONTEXT context = 0;
    if (SCardEstablishContext(SCARD_SCOPE_SYSTEM, nullptr, nullptr, &context) != SCARD_S_SUCCESS)
        return false;
    m_context = static_cast<std::intptr_t>(context);
    m_hasContext = true;
    return true;
}

void PcscCard::dropContext()
{
    m_card = 0;
    m_atr.clear();
    if (m_hasContext)
        SCardReleaseContext(static_cast<SCARDCONTEXT>(m_context));
    m_hasContext = false;
    m_context = 0;
}

bool PcscCard::open(int index)
{
    close();
    if (index < 0 || !ensureContext())
        return false;
    LONG rv = 0;
    int seen = 0;
    for (const QString &name : readerList(static_cast<SCARDCONTEXT>(m_context), &rv)) {
        if (!nameMatches(m_pattern, name))
            continue;
        // The index counts matching readers only, so index 1 is the second match, not the second
        // reader in the list.
        if (seen++ == index) {
            m_reader = name;
            return true;
        }
    }
    // With no matching reader at that index, the context is released too and m_reader stays empty.
    dropContext();
    return false;
}

void PcscCard::close()
{
    disconnect();
    dropContext();
    m_reader.clear();
}

PcscCard::Presence PcscCard::presence()
{
    if (!isOpen() || !ensureContext())
        return Presence::NoReader;
    const QByteArray name = m_reader.toUtf8();
    SCARD_READERSTATE state{};
    state.szReader = name.constData();
    // An unaware current state with a zero timeout returns the reader's present state at once,
    // which is why a timeout result is accepted too.
    state.dwCurrentState = SCARD_STATE_UNAWARE;
    const LONG rv = SCardGetStatusChange(static_cast<SCARDCONTEXT>(m_context), 0, &state, 1);
    if (rv != SCARD_S_SUCCESS && rv != SCARD_E_TIMEOUT) {
        if (failureOf(rv) == Failure::NoReader)
            dropContext();
        return Presence::NoReader;
    }
    // Unknown, unavailable or ignored readers report NoReader even though the call succeeded.
    if (state.dwEventState & (SCARD_STATE_UNKNOWN | SCARD_STATE_UNAVAILABLE | SCARD_STATE_IGNORE))
        return Presence::NoReader;
    return (state.dwEventState & SCARD_STATE_PRESENT) ? Presence::Card : Presence::NoCard;
}

PcscCard::Failure PcscCard::failureOf(long rv)
{
    switch (rv) {
    case SCARD_S_SUCCESS:
        return Failure::None;
    case SCARD_E_NO_SMARTCARD:
    case SCARD_W_REMOVED_CARD:
    case SCARD_W_RESET_CARD:
    case SCARD_W_UNPOWERED_CARD:
    case SCARD_W_UNRESPONSIVE_CARD:
    case SCARD_W_UNSUPPORTED_CARD:
    case SCARD_E_PROTO_MISMATCH:
        return Failure::NoCard;
    case SCARD_E_NO_SERVICE:
    case SCARD_E_SERVICE_STOPPED:
    case SCARD_E_INVALID_HANDLE:
    case SCARD_E_UNKNOWN_READER:
    case SCARD_E_READER_UNAVAILABLE:
    case SCARD_E_NO_READERS_AVAILABLE:
        return Failure::NoReader;
    default:
        return Failure::Transport;
    }
}

PcscCard::Failure PcscCard::connect()
{
    disconnect();
    if (!isOpen() || !ensureContext())
        return Failure::NoReader;
    SCARDHANDLE card = 0;
    DWORD protocol = 0;
    const QByteArray name = m_reader.toUtf8();
    // Shared mode lets other programs use the reader too; the card may pick T0 or T1, and the
    // chosen protocol comes back in protocol.
    LONG rv = SCardConnect(static_cast<SCARDCONTEXT>(m_context), name.constData(), SCARD_SHARE_SHARED,
                           SCARD_PROTOCOL_T0 | SCARD_PROTOCOL_T1, &card, &protocol);
    if (rv != SCARD_S_SUCCESS) {
        const Failure f = failureOf(rv);
        if (f == Failure::NoReader)
            dropContext();
        // A transport-level connect failure is reported as NoCard, because no connection exists to
        // retry on.
        return f == Failure::Transport ? Failure::NoCard : f;
    }
    m_card = static_cast<std::intptr_t>(card);
    m_protocol = protocol;

    BYTE atr[MAX_ATR_SIZE];
    DWORD atrLength = sizeof atr;
    DWORD state = 0;
    DWORD readerLength = 0;
    // No reader-name buffer is passed, since the call is used only for the ATR; atrLength goes in
    // as the buffer size and comes back as the ATR length.
    rv = SCardStatus(card, nullptr, &readerLength, &state, &protocol, atr, &atrLength);
    if (rv != SCARD_S_SUCCESS) {
        disconnect();
        return failureOf(rv) == Failure::NoReader ? Failure::NoReader : Failure::NoCard;
    }
    m_atr = QByteArray(reinterpret_cast<const char *>(atr), static_cast<qsizetype>(atrLength));
    return Failure::None;
}

void PcscCard::disconnect(bool unpower)
{
    if (m_card != 0)
        SCardDisconnect(static_cast<SCARDHANDLE>(m_card), unpower ? SCARD_UNPOWER_CARD : SCARD_RESET_CARD);
    m_card = 0;
    m_atr.clear();
}

PcscCard::Answer PcscCard::transmit(const QByteArray &apdu)
{
    Answer a;
    if (m_card == 0) {
        a.failure = isOpen() ? Failure::NoCard : Failure::NoReader;
        return a;
    }
    // Any protocol other than T1 is sent with the T0 header.
    const SCARD_IO_REQUEST *pci = m_protocol == SCARD_PROTOCOL_T1 ? SCARD_PCI_T1 : SCARD_PCI_T0;
    // Room for 256 data bytes plus the two status bytes.
    BYTE answer[258];
    DWORD length = sizeof answer;
    const LONG rv =
        SCardTransmit(static_cast<SCARDHANDLE>(m_card), pci, reinterpret_cast<const BYTE *>(apdu.constData()),
                      static_cast<DWORD>(apdu.size()), nullptr, answer, &length);
    if (rv != SCARD_S_SUCCESS) {
        a.failure = failureOf(rv);
        // The card (or the reader with it) is gone: this connection is over.
        if (a.failure != Failure::Transport)
            disconnect();
        if (a.failure == Failure::NoReader)
            dropContext();
        return a;
    }
    // An answer shorter than two bytes has no status word.
    if (length < 2) {
        a.failure = Failure::Transport;
        return a;
    }
    a.data = QByteArray(reinterpret_cast<const char *>(answer), static_cast<qsizetype>(length - 2));
    // Example: an answer ending 0x90 0x00 gives sw 0x9000, and data holds every byte before those
    // two.
    a.sw = static_cast<quint16>((answer[length - 2] << 8) | answer[length - 1]);
    return a;
}

} // namespace hy
