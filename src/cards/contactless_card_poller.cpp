/*
 * Makes repeated contactless read attempts from a QTimer and emits each non-empty number read. The
 * options and prompter given to setOptions apply to every later tick.
 */
#include "contactless_card_poller.h"

#include "card_number.h"
#include "card_texts.h"

#include <QScopedValueRollback>

namespace hy {

ContactlessCardPoller::ContactlessCardPoller(CardReader &reader, QString cardKind, QObject *parent)
    : QObject(parent), m_reader(reader), m_cardKind(std::move(cardKind))
{
    m_timer.setInterval(interval);
    connect(&m_timer, &QTimer::timeout, this, &ContactlessCardPoller::tick);
}

void ContactlessCardPoller::setOptions(const ContactlessReadOptions &options, Prompter *prompter)
{
    m_options = options;
    m_prompter = prompter;
}

bool ContactlessCardPoller::start()
{
    if (m_cardKind != cardtext::kindMifare())
        return false;
    m_timer.start();
    return true;
}

void ContactlessCardPoller::tick()
{
    // A message box, or a slot of cardNumberRead running a modal loop, lets the timer fire again
    // inside this call; m_busy skips that nested tick.
    if (m_busy || m_cardKind != cardtext::kindMifare())
        return;
    // The flag is reset only when tick returns, after the emit below, so the connected slots also
    // run under it.
    const QScopedValueRollback busy(m_busy, true);
    const CardReadResult result = readCardNumberContactless(m_reader, m_options, m_prompter);
    // An empty number counts as nothing read.
    if (!result.isRead() || result.number.isEmpty())
        return;
    if (m_stopAfterFirstRead)
        m_timer.stop();
    emit cardNumberRead(result.number);
}

} // namespace hy
