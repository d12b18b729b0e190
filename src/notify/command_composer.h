#pragma once

#include "core/app_context.h"
#include "core/prompter.h"
#include "pos_settings.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace hy {

// The command-string receipt: printer commands written as comma-separated
// decimal bytes, and text switched in and out of the printer's double-byte
// mode. Everything sent is collected and goes to the receipt printer as one
// raw job; the spooler feeds the printer at its own pace, so the YS pauses
// have nothing left to pace and are not slept.
class CommandComposer {
public:
    CommandComposer(const AppContext &ctx, PosSettings settings, Prompter &prompter);

    const PosSettings &settings() const { return m_settings; }

    // The text an item "TEXT" of a command string stands for.
    void setText(const QString &text) { m_text = text; }
    const QString &text() const { return m_text; }

    // Splits at commas: "TEXT" appends encodeText(text()), an empty item
    // nothing, any other item a decimal integer as one byte (low 8 bits).
    // A malformed item is shown as "输入命令格式错误：" + item, the receipt
    // is abandoned and nothing comes back.
    std::optional<QByteArray> encodeCommandString(const QString &commands);

    // GBK text in the printer's double-byte mode: starts with FS & and
    // switches to FS . before each run of bytes 32..127 and back to FS &
    // before other bytes. A double-byte character is never split.
    static QByteArray encodeText(const QString &text);

    // The pieces of a receipt; all do nothing once the receipt is abandoned.
    bool sendCommand(const QString &commands);
    void sendTextLine(const QString &text);
    void sendRule();
    void sendFeed();
    // Initialise (27,64) and line spacing (27,50,25), as every receipt starts.
    void begin();
    // sendFeed repeated xyhs times, as every receipt ends.
    void end();

    bool abandoned() const { return m_abandoned; }
    const QByteArray &bytes() const { return m_bytes; }

    // Sends everything collected as one raw job to `printerName`, reporting
    // "打印机连接不正常" when it cannot be opened. Nothing goes out for an
    // abandoned receipt. True when the job went out.
    bool print(const QString &printerName);

private:
    void send(const QByteArray &bytes);

    const AppContext &m_ctx;
    PosSettings m_settings;
    Prompter &m_prompter;
    QString m_text;
    QByteArray m_bytes;
    bool m_abandoned = false;
};

} // namespace hy
