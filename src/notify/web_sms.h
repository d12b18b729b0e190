#pragma once

#include "core/app_context.h"

#include <QByteArray>
#include <QString>

namespace hy {

// The SMS account of the web gateway (smsuser.smsid / smsuser.smsname).
struct SmsAccount {
    QString account;
    QString password;
};

// What came back from the gateway. Nothing in it repeats the request's
// address, which carries the account password.
struct WebSmsReply {
    enum class Status {
        Answered,      // the gateway sent a page (any HTTP status)
        NotConfigured, // no gateway address in config.ini: nothing was sent
        Failed,        // no connection, or the connection broke
        TimedOut,      // no answer within the time limit; the request was dropped
    };
    Status status = Status::NotConfigured;
    int httpStatus = 0;
    QString page; // the reply page (HTML or text), or a short notice of what went wrong

    bool answered() const { return status == Status::Answered; }
};

namespace websms {

// config.ini, section "配置": the gateway's base address ("http://host:port"
// or with a path prefix) and the time limit in seconds.

// A query value as the gateway reads it: the GBK bytes, percent-encoded
// except for letters, digits, "-", ".", "_", "~" and ",", so "&", "=", "#",
// "+" or "%" in a message stay part of that value.
QByteArray encodeValue(const QString &value);

// "/smsComputer/smsComputersend.asp?zh=…&mm=…&hm=…&nr=…&dxlbid=39"
QByteArray sendPath(const SmsAccount &account, const QString &mobiles, const QString &text);
// "/smsComputer/pwd.asp?zh=…&mm=…&dxlbid=39"
QByteArray balancePath(const SmsAccount &account);
// The form every request posts (the gateway's login form, as sent by the
// shop's tills): "Login.Token1=61729&Login.Token2=*******&Submit=%B5%C7+%C2%BC".
QByteArray loginBody();

// The base address from config.ini without trailing slashes; "http://" is
// put in front of an address without a scheme. Empty when not set.
QString baseAddress(const AppContext &ctx);
int timeLimitMs(const AppContext &ctx);

// POSTs the login form to `url` and waits for the reply page, keeping the
// event loop running (the window stays responsive) for at most
// `timeLimitMs`; after that the request is dropped and the till goes on.
WebSmsReply post(const QByteArray &url, int timeLimitMs);

} // namespace websms

// One gateway request for `mobiles` (one number, or several joined by ",")
// with `text`, from the account of the context (set at start-up and by the
// SMS settings).
WebSmsReply sendWebSms(const AppContext &ctx, const QString &mobiles, const QString &text);
// The same with an account read by the caller (the bulk SMS window reads it
// fresh from smsuser).
WebSmsReply sendWebSms(const AppContext &ctx, const SmsAccount &account, const QString &mobiles, const QString &text);
// The balance query of the SMS settings: the reply page states the balance.
WebSmsReply queryWebSmsBalance(const AppContext &ctx, const SmsAccount &account);

// The operation windows (card issue, recharge, checkout) text the member
// only when their "send SMS" box is ticked and the mobile number is exactly
// 11 characters long; otherwise nothing is sent and nothing is reported.
bool smsMobileAccepted(const QString &mobile);
// That rule and the request in one call; returns whether a request was made.
bool sendOperationSms(const AppContext &ctx, bool ticked, const QString &mobile, const QString &text);

} // namespace hy
