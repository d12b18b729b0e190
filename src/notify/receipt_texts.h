#pragma once

#include <QString>

// Texts of the receipts and of the receipt printer's messages.
namespace hy::receipt {

// Template rows of PrintSetPos.
inline QString issuePid()
{
    return QStringLiteral("Fcard");
}
inline QString rechargePid()
{
    return QStringLiteral("Addmoney");
}
inline QString salePid()
{
    return QStringLiteral("Consume");
}

inline QString spaceLine()
{
    return QStringLiteral(" ");
}
inline QString ruleLine()
{
    return QStringLiteral("-----------------------------");
} // 29 hyphens
inline QString feedLine()
{
    return QStringLiteral("        ");
} // eight blanks
inline QString saleHeading()
{
    return QStringLiteral("名称          数量/单价  金额");
}

inline QString documentName()
{
    return QStringLiteral("正在处理打印...");
}
inline QString printerNotConnected()
{
    return QStringLiteral("打印机连接不正常");
}
inline QString cardNumberEmpty()
{
    return QStringLiteral("卡号为空不能打印卡信息.");
}
inline QString noReceiptPrinter()
{
    return QStringLiteral("请先小票打印机");
}
inline QString settingsSaved()
{
    return QStringLiteral("小票打印信息设置成功.");
}
inline QString commandFormatError()
{
    return QStringLiteral("输入命令格式错误：");
}
inline QString errorCaption()
{
    return QStringLiteral("错误");
}

// Stored flag values of IsPrint, by1 and by2.
inline QString flagOn()
{
    return QStringLiteral("2");
}
inline QString flagOff()
{
    return QStringLiteral("1");
}

} // namespace hy::receipt
