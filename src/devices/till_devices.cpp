/*
 * Installs device backends into an AppContext and describes the configured ones. useNoDevices
 * fills only the slots that are empty. useConfiguredDevices builds on it, then reconfigures the
 * reader and the caller-ID box in place and replaces the SMS library. configuredDevicesText turns
 * the reader and caller-ID choices into text for the settings window.
 */
#include "till_devices.h"

#include "caller_id.h"
#include "card_reader.h"
#include "no_sms_library.h"
#include "print_spooler.h"
#include "spool_sms_library.h"

#include "core/app_context.h"
#include "core/config.h"

#include <memory>

namespace hy {

void useNoDevices(AppContext &ctx)
{
    if (!ctx.hasReader())
        ctx.setReader(std::make_shared<CardReader>());
    if (!ctx.hasCallerId())
        ctx.setCallerId(std::make_shared<CallerId>());
    if (!ctx.hasSpooler())
        ctx.setSpooler(std::make_shared<NoPrintSpooler>());
    if (!ctx.hasSmsLibrary())
        ctx.setSmsLibrary(std::make_shared<NoSmsLibrary>());
}

void useConfiguredDevices(AppContext &ctx)
{
    // Runs first so that reader() and callerId() have objects to reconfigure, even in a fresh
    // context.
    useNoDevices(ctx);
    ctx.reader().useConfiguredLibraries(ctx.config(), ctx.programDir);
    ctx.callerId().useConfiguredDevice(ctx.config(), ctx.programDir);
    // Replaced outright, unlike the reader and the caller ID, so any SMS library set before this
    // call is discarded.
    ctx.setSmsLibrary(makeConfiguredSmsLibrary(ctx.config(), ctx.programDir));
}

QString configuredDevicesText(const Config &config)
{
    QString reader;
    switch (config.reader.type) {
    case Config::DeviceType::Simulated:
        reader = QStringLiteral("模拟读卡器，卡片文件在 %1 目录").arg(config.reader.folder);
        break;
    case Config::DeviceType::Pcsc:
        reader = QStringLiteral("PC/SC 读卡器 (pcscd)，使用名称符合“%1”的第一台").arg(config.reader.name);
        break;
    // Any other type, including none, is shown as no reader, with card numbers typed by hand.
    default:
        reader = QStringLiteral("无，卡号手工输入");
    }
    QString callerId;
    switch (config.callerId.type) {
    case Config::DeviceType::Simulated:
        callerId = QStringLiteral("模拟来电盒，来电文件在 %1 目录").arg(config.callerId.folder);
        break;
    case Config::DeviceType::Modem:
        // With no ports the text says no serial port is set; otherwise it lists the ports, one
        // modem per phone line, joined with the Chinese enumeration comma.
        callerId =
            config.callerId.ports.isEmpty()
                ? QStringLiteral("调制解调器，未设串口")
                : QStringLiteral("调制解调器，每条线路一台：%1").arg(config.callerId.ports.join(QStringLiteral("、")));
        break;
    default:
        callerId = QStringLiteral("无");
    }
    return QStringLiteral("读卡器：%1\n来电显示：%2\n"
                          "在程序目录的 config.ini 中设置：[读卡器] 类型=none、simulated 或 pcsc，名称=读卡器名称"
                          "（可用 * 和 ?）；[来电显示] 类型=none、simulated 或 modem，串口1=/dev/ttyACM0、串口2=…。"
                          "重新启动后生效。")
        .arg(reader, callerId);
}

} // namespace hy
