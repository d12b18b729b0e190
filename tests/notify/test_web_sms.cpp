/*
 * Tests the web SMS gateway client against a loopback HTTP server. It checks how sends and balance
 * queries look on the wire and how reply pages are decoded. It also covers the time limit on a
 * silent gateway, reports for an unset or unreachable gateway, and the number check for operation
 * messages. The gateway address and timeout come from a config parsed from text, so each test
 * points the context at the server before calling the client. Each reply carries a status, and the
 * tests check that its page never contains the password or port.
 */
#include "core/config.h"
#include "fixtures/loopback_http_server.h"
#include "fixtures/test_env.h"

#include "core/text_format.h"
#include "notify/web_sms.h"

#include <QElapsedTimer>
#include <QFile>

using namespace hy;
using namespace Qt::StringLiterals;

namespace {

void writeConfig(AppContext &ctx, const QString &body)
{
    // Parses the text directly into the context's config, so no file is written.
    ctx.setConfig(Config::parse(body.toUtf8()));
}

// The timeout key is in seconds and defaults to 5. The silent-gateway test lowers it to 1 so it
// finishes quickly.
void pointAt(AppContext &ctx, const QString &base, int seconds = 5)
{
    writeConfig(ctx, QStringLiteral("[配置]\n短信网关=%1\n短信网关超时=%2\n").arg(base).arg(seconds));
}

} // namespace

class WebSmsTest : public QObject {
    Q_OBJECT
private slots:
    void sendRequestOnTheWire_data();
    void sendRequestOnTheWire();
    void balanceQueryPath();
    void replyPageIsDecoded();
    void silentGatewayDoesNotHoldTheTill();
    void unreachableOrUnsetGatewayReportsWithoutTheAddress();
    void operationWindowsSendOnlyToElevenCharacters();
};

void WebSmsTest::sendRequestOnTheWire_data()
{
    QTest::addColumn<QString>("account");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("mobiles");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("target");

    // The row names describe the expected encodings. Chinese text travels GBK-encoded and
    // percent-escaped. '&', '=', '#', '%' and '+' in any value are escaped so they stay inside
    // that value. The comma between numbers is kept as it is. An empty recipient list still sends
    // an empty hm.
    QTest::newRow("chinese text as GBK") << u"shop01"_s << u"pw"_s << u"13812345678"_s << u"尊敬的张三"_s
                                         << QByteArray("/smsComputer/smsComputersend.asp?zh=shop01&mm=pw"
                                                       "&hm=13812345678&nr=%D7%F0%BE%B4%B5%C4%D5%C5%C8%FD&dxlbid=39");
    // Characters that would end or split a query value stay inside it.
    QTest::newRow("separators in values") << u"a&b"_s << u"p=w#1%"_s << u"13812345678"_s << u"100元 & 积分=5+1#"_s
                                          << QByteArray("/smsComputer/smsComputersend.asp?zh=a%26b&mm=p%3Dw%231%25"
                                                        "&hm=13812345678&nr=100%D4%AA%20%26%20%BB%FD%B7%D6%3D5%2B1%23"
                                                        "&dxlbid=39");
    QTest::newRow("two numbers")
        << u"shop01"_s << u"pw"_s << u"13900000002,13800000001"_s << u"hi"_s
        << QByteArray("/smsComputer/smsComputersend.asp?zh=shop01&mm=pw&hm=13900000002,13800000001&nr=hi&dxlbid=39");
    QTest::newRow("empty recipient list") << u"shop01"_s << u"pw"_s << QString() << u"hi"_s
                                          << QByteArray("/smsComputer/smsComputersend.asp?zh=shop01&mm=pw&hm=&nr=hi"
                                                        "&dxlbid=39");
}

void WebSmsTest::sendRequestOnTheWire()
{
    QFETCH(QString, account);
    QFETCH(QString, password);
    QFETCH(QString, mobiles);
    QFETCH(QString, text);
    QFETCH(QByteArray, target);

    test::TestEnv env;
    test::LoopbackHttpServer server;
    // The base address is given with a trailing slash. The expected target still starts with a
    // single slash, so the client must not double it.
    pointAt(env.ctx, server.baseAddress() + QLatin1Char('/'));
    const WebSmsReply reply = sendWebSms(env.ctx, SmsAccount{account, password}, mobiles, text);
    QVERIFY(reply.answered());
    QCOMPARE(server.requests.size(), 1);
    const auto &r = server.requests.first();
    // Sends are POSTs whose form body is the same fixed login text whatever the account. The
    // account, numbers and message travel in the query string.
    QCOMPARE(r.method, QByteArray("POST"));
    QCOMPARE(r.target, target);
    QCOMPARE(r.header("Content-Type"), QByteArray("application/x-www-form-urlencoded"));
    QCOMPARE(r.body, QByteArray("Login.Token1=61729&Login.Token2=*******&Submit=%B5%C7+%C2%BC"));
}

void WebSmsTest::balanceQueryPath()
{
    test::TestEnv env;
    test::LoopbackHttpServer server;
    pointAt(env.ctx, server.baseAddress());
    env.ctx.smsAccount = u"unused"_s;
    // The balance query uses the account passed in, not ctx.smsAccount. A space in the password is
    // escaped as %20, not '+'.
    const WebSmsReply reply = queryWebSmsBalance(env.ctx, SmsAccount{u"店01"_s, u"p w"_s});
    QVERIFY(reply.answered());
    QCOMPARE(server.requests.size(), 1);
    QCOMPARE(server.requests.first().target, QByteArray("/smsComputer/pwd.asp?zh=%B5%EA01&mm=p%20w&dxlbid=39"));
    QCOMPARE(server.requests.first().body, websms::loginBody());

    // The single-number form takes the account of the context.
    env.ctx.smsAccount = u"acc"_s;
    env.ctx.smsPassword = u"sec"_s;
    sendWebSms(env.ctx, u"13812345678"_s, u"x"_s);
    QCOMPARE(server.requests.last().target,
             QByteArray("/smsComputer/smsComputersend.asp?zh=acc&mm=sec&hm=13812345678&nr=x&dxlbid=39"));
}

void WebSmsTest::replyPageIsDecoded()
{
    test::TestEnv env;
    test::LoopbackHttpServer server;
    pointAt(env.ctx, server.baseAddress());
    // The first page has no charset and is built with gbk::encode, so it must be decoded as GBK.
    // The second page declares utf-8 and must be decoded as UTF-8.
    server.contentType = "text/html";
    server.page = gbk::encode(u"<p>余额:120条</p>"_s);
    WebSmsReply reply = queryWebSmsBalance(env.ctx, SmsAccount{u"a"_s, u"b"_s});
    QCOMPARE(reply.status, WebSmsReply::Status::Answered);
    QCOMPARE(reply.httpStatus, 200);
    QCOMPARE(reply.page, u"<p>余额:120条</p>"_s);

    server.contentType = "text/plain; charset=utf-8";
    server.page = u"发送成功"_s.toUtf8();
    reply = queryWebSmsBalance(env.ctx, SmsAccount{u"a"_s, u"b"_s});
    QCOMPARE(reply.page, u"发送成功"_s);
}

void WebSmsTest::silentGatewayDoesNotHoldTheTill()
{
    test::TestEnv env;
    test::LoopbackHttpServer server;
    server.answer = false;
    // The server takes the request but never answers. With a limit of one second, the call must
    // return TimedOut after exactly one request.
    pointAt(env.ctx, server.baseAddress(), 1);
    QElapsedTimer clock;
    clock.start();
    const WebSmsReply reply = sendWebSms(env.ctx, SmsAccount{u"a"_s, u"secret"_s}, u"13812345678"_s, u"x"_s);
    QCOMPARE(reply.status, WebSmsReply::Status::TimedOut);
    QCOMPARE(server.requests.size(), 1);
    // Well under the ten seconds a hung request would take; the limit is one.
    QVERIFY2(clock.elapsed() < 10000, qPrintable(QString::number(clock.elapsed())));
    QVERIFY(!reply.page.contains(u"secret"_s));
}

void WebSmsTest::unreachableOrUnsetGatewayReportsWithoutTheAddress()
{
    test::TestEnv env;
    // With no gateway in the config, the status is NotConfigured.
    WebSmsReply reply = sendWebSms(env.ctx, SmsAccount{u"a"_s, u"secret"_s}, u"13812345678"_s, u"x"_s);
    QCOMPARE(reply.status, WebSmsReply::Status::NotConfigured);

    quint16 port = 0;
    {
        // The probe takes a free local port and closes it when the scope ends. Nothing listens
        // there afterwards, so the connection is refused.
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost));
        port = probe.serverPort();
    }
    pointAt(env.ctx, QStringLiteral("127.0.0.1:%1").arg(port));
    QCOMPARE(websms::baseAddress(env.ctx), QStringLiteral("http://127.0.0.1:%1").arg(port));
    reply = sendWebSms(env.ctx, SmsAccount{u"a"_s, u"secret"_s}, u"13812345678"_s, u"x"_s);
    QCOMPARE(reply.status, WebSmsReply::Status::Failed);
    QVERIFY(!reply.page.contains(u"secret"_s));
    QVERIFY(!reply.page.contains(QString::number(port)));
}

void WebSmsTest::operationWindowsSendOnlyToElevenCharacters()
{
    test::TestEnv env;
    test::LoopbackHttpServer server;
    pointAt(env.ctx, server.baseAddress());
    // A message goes out only when the flag is true and the number has exactly eleven characters.
    // The ten- and twelve-character numbers are refused without any request reaching the server.
    QVERIFY(!sendOperationSms(env.ctx, false, u"13812345678"_s, u"x"_s));
    QVERIFY(!sendOperationSms(env.ctx, true, u"1381234567"_s, u"x"_s));
    QVERIFY(!sendOperationSms(env.ctx, true, u"138123456789"_s, u"x"_s));
    QCOMPARE(server.requests.size(), 0);
    QVERIFY(sendOperationSms(env.ctx, true, u"13812345678"_s, u"x"_s));
    QCOMPARE(server.requests.size(), 1);
}

QTEST_MAIN(WebSmsTest)
#include "test_web_sms.moc"
