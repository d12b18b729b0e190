/*
 * Holds the configured caller-ID device together with whether it opened and how many lines it
 * reported. setDevice resets both, so open() must run again after any change of device. poll() is
 * the per-tick read that turns the raw number buffers into text.
 */
#include "caller_id.h"

#include "modem_caller_id.h"
#include "no_caller_id.h"
#include "simulated_caller_id.h"

#include "core/text_format.h"

#include <QDir>

namespace hy {

CallerId::CallerId() : CallerId(std::make_unique<NoCallerId>()) {}

CallerId::CallerId(std::unique_ptr<CallerIdDevice> device)
{
    setDevice(std::move(device));
}

void CallerId::setDevice(std::unique_ptr<CallerIdDevice> device)
{
    // A null device becomes NoCallerId, so the other methods call through m_device without
    // checking it. The flag and count are cleared because the new device has not been opened yet.
    m_device = device ? std::move(device) : std::make_unique<NoCallerId>();
    m_ready = false;
    m_lineCount = 0;
}

void CallerId::useConfiguredDevice(const Config &config, const QString &programDir)
{
    if (config.callerId.type == Config::DeviceType::Simulated) {
        const QString folder = QDir(programDir).absoluteFilePath(config.callerId.folder);
        setDevice(std::make_unique<SimulatedCallerId>(folder, config.callerId.lines));
    } else if (config.callerId.type == Config::DeviceType::Modem) {
        setDevice(std::make_unique<ModemCallerId>(config.callerId.ports));
    } else {
        setDevice(nullptr);
    }
}

bool CallerId::open()
{
    m_ready = m_device->init() != 0;
    if (!m_ready)
        return false;
    m_device->setType(1);
    m_lineCount = m_device->getCount();
    return true;
}

QString CallerId::statusText() const
{
    QString what = m_device->description();
    if (what.isEmpty())
        what = QStringLiteral("无");
    else if (!m_ready)
        what += QStringLiteral(" (未就绪)");
    return QStringLiteral("来电显示: ") + what;
}

std::optional<QString> CallerId::poll()
{
    std::optional<QString> received;
    // Asks the device for its line count on every tick instead of using the count remembered by
    // open().
    const int lines = m_device->getCount();
    for (int line = 0; line < lines; ++line) {
        QByteArray buffer;
        const int r = m_device->receiveCid(line, &buffer);
        if (r == -1)
            break;
        if (r == 0)
            continue;
        // Cuts at the first zero byte, then keeps at most 17 bytes before GBK decoding. For
        // example, 11 digits followed by zeros give an 11-character number.
        const qsizetype end = buffer.indexOf('\0');
        if (end >= 0)
            buffer.truncate(end);
        received = gbk::decode(buffer.left(maxNumberLength));
    }
    return received;
}

} // namespace hy
