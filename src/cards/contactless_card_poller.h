#pragma once

#include "card_read_messages.h"

#include "core/prompter.h"
#include "devices/card_reader.h"

#include <QObject>
#include <QTimer>

namespace hy {

// The once-a-second contactless read of the card windows. Each tick makes one
// attempt; a missing card and a refused authentication are ignored unless the
// options say otherwise; a number read is emitted, and the window runs its
// look-up as if Enter had been pressed in its card-number field. The timer
// keeps running (a card left on the reader is read again every second)
// unless stopAfterFirstRead is set.
//
// Runs only for the card kind "M1卡": start() does nothing for other kinds.
// A tick that comes while the previous one is still busy (a message box or the
// window's look-up opened a modal loop) is skipped, so messages never pile up.
class ContactlessCardPoller : public QObject {
    Q_OBJECT
public:
    static constexpr int interval = 1000; // ms

    ContactlessCardPoller(CardReader &reader, QString cardKind, QObject *parent = nullptr);

    // What each attempt reports, through `prompter` (may be null when nothing is reported).
    void setOptions(const ContactlessReadOptions &options, Prompter *prompter = nullptr);
    void setStopAfterFirstRead(bool stop) { m_stopAfterFirstRead = stop; }

    // Starts the timer when the card kind is "M1卡"; returns whether it runs.
    bool start();
    void stop() { m_timer.stop(); }
    bool isActive() const { return m_timer.isActive(); }

public slots:
    // One attempt; used by the timer.
    void tick();

signals:
    void cardNumberRead(const QString &number);

private:
    CardReader &m_reader;
    QString m_cardKind;
    ContactlessReadOptions m_options;
    Prompter *m_prompter = nullptr;
    bool m_stopAfterFirstRead = false;
    bool m_busy = false;
    QTimer m_timer;
};

} // namespace hy
