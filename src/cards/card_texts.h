/*
 * Holds the card-kind names compared against the configured kind, and the captions and message
 * texts of the card windows. Each is an inline function that returns a new QString.
 */
#pragma once

#include <QString>

// Card kinds and the messages of reading and writing card numbers.
namespace hy::cardtext {

inline QString kindMagneticStripe()
{
    return QStringLiteral("磁条卡");
}
inline QString kindBarcode()
{
    return QStringLiteral("条码卡");
}
inline QString kindIc4442()
{
    // openCardReader, closeCardReader and the poller compare the configured kind with this exact
    // text, so changing it changes which reader is opened.
    return QStringLiteral("IC4442");
}
inline QString kindMifare()
{
    // This is the only kind for which ContactlessCardPoller starts or ticks.
    return QStringLiteral("M1卡");
}
inline QString kindId()
{
    return QStringLiteral("ID卡");
}

inline QString captionPrompt()
{
    return QStringLiteral("提示");
}
inline QString captionSystem()
{
    return QStringLiteral("系统提示");
}

// Contact reader.
inline QString readerMissing()
{
    return QStringLiteral("读卡设备不存在,或设备连接的端口不正确。");
}
inline QString mainWindowReaderMissing()
{
    return QStringLiteral("请确认是否为IC卡或设备连接不正确");
}
inline QString wrongCardType()
{
    return QStringLiteral("卡类型设置不正确。");
}
inline QString notIc4442()
{
    return QStringLiteral("不是IC4442。");
}
inline QString cardError()
{
    return QStringLiteral("卡错误。");
}
inline QString insertCardProperly()
{
    return QStringLiteral("请正确插卡。");
}
inline QString wrongCardPassword()
{
    return QStringLiteral("卡密码不正确。");
}
// Wrong card type when writing: at card issue and at card change.
inline QString issueNotIc4442()
{
    // The windows pass this or changeNot4442 to writeCardNumber as its wrongTypeMessage.
    return QStringLiteral("不是IC4442卡。");
}
inline QString changeNot4442()
{
    return QStringLiteral("不是4442卡。");
}

// Contactless reader.
inline QString contactlessNotReady()
{
    return QStringLiteral("设备初始化错误,确认设备连接是否正常。");
}
inline QString noCardFound()
{
    return QStringLiteral("寻卡操作失败。");
}
inline QString cardOperationError()
{
    return QStringLiteral("卡操作错误。");
}
inline QString swipeCardProperly()
{
    return QStringLiteral("请正确刷卡....。");
}

} // namespace hy::cardtext
