/*
 * Talks to the SMS web gateway. It builds GBK, percent-encoded request paths for sending and for
 * the balance query, joins them to the configured base address, and POSTs the fixed login form. It
 * waits in a local event loop for at most the configured time. The WebSmsReply status tells an
 * HTTP answer apart from a missing address, a failed connection or a timeout, and only fixed
 * notices are given in the non-answer cases. sendOperationSms adds the tick-box and
 * eleven-character check used by the operation windows.
 */
#include "web_sms.h"

#include "core/settings.h"
#include "core/text_format.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QStringDecoder>
#include <QTimer>
#include <QUrl>

namespace hy {

namespace websms {

namespace {

QByteArray pathStart()
{
    return QByteArrayLiteral("/smsComputer/");
}

// The reply page as text: the charset the gateway names, else GBK.
QString decodePage(const QByteArray &body, const QString &contentType)
{
    // For "text/html; Charset=\"utf-8\"; x=1" this gives utf-8: 8 skips "charset=", the section
    // stops at ';' and the quotes are removed. An unknown name or a decode error falls through to
    // GBK.
    const qsizetype at = contentType.indexOf(QLatin1String("charset="), 0, Qt::CaseInsensitive);
    if (at >= 0) {
        QString name = contentType.mid(at + 8).section(QLatin1Char(';'), 0, 0).trimmed();
        name.remove(QLatin1Char('"'));
        QStringDecoder decoder(name.toLatin1().constData());
        if (decoder.isValid()) {
            const QString text = decoder.decode(body);
            if (!decoder.hasError())
                return text;
        }
    }
    return gbk::decode(body);
}

} // namespace

QByteArray encodeValue(const QString &value)
{
    // For example, "a&b,c" becomes "a%26b,c".
    return gbk::encode(value).toPercentEncoding(QByteArrayLiteral(","));
}

QByteArray sendPath(const SmsAccount &account, const QString &mobiles, const QString &text)
{
    // Each value is encoded on its own, so only the literal "&" and "=" here separate the fields.
    return pathStart() + "smsComputersend.asp?zh=" + encodeValue(account.account) +
           "&mm=" + encodeValue(account.password) + "&hm=" + encodeValue(mobiles) + "&nr=" + encodeValue(text) +
           "&dxlbid=39";
}

QByteArray balancePath(const SmsAccount &account)
{
    return pathStart() + "pwd.asp?zh=" + encodeValue(account.account) + "&mm=" + encodeValue(account.password) +
           "&dxlbid=39";
}

QByteArray loginBody()
{
    return QByteArrayLiteral("Login.Token1=61729&Login.Token2=*******&Submit=%B5%C7+%C2%BC");
}

QString baseAddress(const AppContext &ctx)
{
    QString base = ctx.config().sms.gateway;
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    if (!base.isEmpty() && !base.contains(QLatin1String("://")))
        base.prepend(QLatin1String("http://"));
    return base;
}

int timeLimitMs(const AppContext &ctx)
{
    // 15 seconds in the config gives 15000.
    return ctx.config().sms.gatewaySeconds * 1000;
}

WebSmsReply post(const QByteArray &url, int limitMs)
{
    WebSmsReply out;
    // An address that fails strict parsing or has no host gives Failed before any network work.
    const QUrl target = QUrl::fromEncoded(url, QUrl::StrictMode);
    if (!target.isValid() || target.host().isEmpty()) {
        out.status = WebSmsReply::Status::Failed;
        out.page = QStringLiteral("短信网关地址不正确。");
        return out;
    }
    QNetworkAccessManager manager;
    QNetworkRequest request(target);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/x-www-form-urlencoded"));
    // Qt's transfer timeout and the timer below use the same limit. Whichever ends the reply
    // first, the result is TimedOut when no HTTP status arrived.
    request.setTransferTimeout(limitMs);
    QNetworkReply *reply = manager.post(request, loginBody());

    QEventLoop loop;
    QTimer limit;
    limit.setSingleShot(true);
    bool timedOut = false;
    QObject::connect(&limit, &QTimer::timeout, &loop, [&] {
        timedOut = true;
        reply->abort();
    });
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    limit.start(limitMs);
    // The loop runs only while the reply is still pending; otherwise nothing would call quit.
    if (!reply->isFinished())
        loop.exec();
    limit.stop();

    const QVariant code = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // Any HTTP status, error codes included, counts as Answered, and the body is decoded for
    // display.
    if (code.isValid()) {
        out.status = WebSmsReply::Status::Answered;
        out.httpStatus = code.toInt();
        out.page = decodePage(reply->readAll(), reply->header(QNetworkRequest::ContentTypeHeader).toString());
    } else if (timedOut || reply->error() == QNetworkReply::OperationCanceledError ||
               reply->error() == QNetworkReply::TimeoutError) {
        out.status = WebSmsReply::Status::TimedOut;
        out.page = QStringLiteral("短信网关没有应答。");
    } else {
        // errorString() repeats the address, and with it the password.
        out.status = WebSmsReply::Status::Failed;
        out.page = QStringLiteral("无法连接短信网关。");
    }
    reply->deleteLater();
    return out;
}

} // namespace websms

namespace {

WebSmsReply request(const AppContext &ctx, const QByteArray &path)
{
    // An empty base sends nothing and reports NotConfigured. Otherwise the encoded base and the
    // already encoded path are joined as bytes.
    const QString base = websms::baseAddress(ctx);
    if (base.isEmpty()) {
        WebSmsReply out;
        out.status = WebSmsReply::Status::NotConfigured;
        out.page = QStringLiteral("没有设置短信网关。");
        return out;
    }
    return websms::post(QUrl(base).toEncoded() + path, websms::timeLimitMs(ctx));
}

} // namespace

WebSmsReply sendWebSms(const AppContext &ctx, const QString &mobiles, const QString &text)
{
    return sendWebSms(ctx, SmsAccount{ctx.smsAccount, ctx.smsPassword}, mobiles, text);
}

WebSmsReply sendWebSms(const AppContext &ctx, const SmsAccount &account, const QString &mobiles, const QString &text)
{
    return request(ctx, websms::sendPath(account, mobiles, text));
}

WebSmsReply queryWebSmsBalance(const AppContext &ctx, const SmsAccount &account)
{
    return request(ctx, websms::balancePath(account));
}

bool smsMobileAccepted(const QString &mobile)
{
    // Counts UTF-16 units only: an 11-digit number passes, the same number with "+86" in front
    // (14) does not, and no digit check is made.
    return mobile.size() == 11;
}

bool sendOperationSms(const AppContext &ctx, bool ticked, const QString &mobile, const QString &text)
{
    if (!ticked || !smsMobileAccepted(mobile))
        return false;
    // The gateway's reply is discarded.
    sendWebSms(ctx, mobile, text);
    return true;
}

} // namespace hy
