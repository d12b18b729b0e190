#pragma once

#include "caller_id_device.h"

#include "core/config.h"

#include <QString>

#include <memory>
#include <optional>

namespace hy {

// The caller-ID box of the till and the two things the main window does with
// it: open it when first shown, and ask every line once per 100 ms tick.
//
// The box is chosen in config.ini of the program folder:
//
//     [来电显示]
//     类型=none          ; none (default): no box, init() gives 0
//                        ; simulated: calls come from a file (simulated_caller_id.h)
//     目录=sim           ; folder of the simulated box, relative to the program folder
//     线路数=4           ; telephone lines the simulated box offers (1 to 16)
//                        ; modem: one voice modem per line (modem_caller_id.h)
//     串口1=/dev/ttyACM0 ; serial port of the modem of line 0
//     串口2=/dev/ttyACM1 ; ... and so on, up to the first missing number
class CallerId {
public:
    static constexpr int maxNumberLength = 17;
    static constexpr int pollInterval = 100; // ms

    CallerId();
    explicit CallerId(std::unique_ptr<CallerIdDevice> device);
    CallerId(const CallerId &) = delete;
    CallerId &operator=(const CallerId &) = delete;

    void setDevice(std::unique_ptr<CallerIdDevice> device);
    void useConfiguredDevice(const Config &config, const QString &programDir);
    CallerIdDevice &device() { return *m_device; }

    // init(); when it gives 0 nothing more is done and false is returned;
    // otherwise setType(1) and the line count is remembered.
    bool open();
    bool ready() const { return m_ready; }
    int lineCount() const { return m_lineCount; }
    // "来电显示: " and the box in use, for the main window's status line.
    QString statusText() const;

    // One tick: asks each line from 0 to getCount()-1 in order; a device error
    // ends the pass. Gives the number of the last line that reported a call
    // in this pass (at most 17 characters, up to the first zero byte), or
    // nothing when no line did.
    std::optional<QString> poll();

private:
    std::unique_ptr<CallerIdDevice> m_device;
    bool m_ready = false;
    int m_lineCount = 0;
};

} // namespace hy
