// Money rounding, the number and date forms on screen, GBK lengths.
#include "core/text_format.h"

#include <QTest>

using namespace hy;
using namespace Qt::StringLiterals;

class TextFormatTest : public QObject {
    Q_OBJECT
private slots:
    void roundToCent_data();
    void roundToCent();
    void general_data();
    void general();
    void dates();
    void parseDbDateTime_data();
    void parseDbDateTime();
    void gbkBytes_data();
    void gbkBytes();
    void leftBytes_data();
    void leftBytes();
    void gbkRoundTrip();
};

void TextFormatTest::roundToCent_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<qint64>("cents");
    QTest::addColumn<QString>("fixed");

    // Each expected value rounds the written decimal half away from zero, even where the double
    // lies just under the half: 2.675 gives 268 cents, not 267.
    QTest::newRow("2.675 (binary 2.67499..)") << 2.675 << qint64(268) << u"2.68"_s;
    // Negatives mirror positives: -2.675 gives -268.
    QTest::newRow("-2.675") << -2.675 << qint64(-268) << u"-2.68"_s;
    QTest::newRow("1.005 (binary 1.00499..)") << 1.005 << qint64(101) << u"1.01"_s;
    QTest::newRow("1.015") << 1.015 << qint64(102) << u"1.02"_s;
    QTest::newRow("8.345") << 8.345 << qint64(835) << u"8.35"_s;
    QTest::newRow("10.075") << 10.075 << qint64(1008) << u"10.08"_s;
    QTest::newRow("0.125 exact half") << 0.125 << qint64(13) << u"0.13"_s;
    QTest::newRow("-0.125 exact half") << -0.125 << qint64(-13) << u"-0.13"_s;
    QTest::newRow("0.005") << 0.005 << qint64(1) << u"0.01"_s;
    QTest::newRow("-0.005") << -0.005 << qint64(-1) << u"-0.01"_s;
    QTest::newRow("0.0049 rounds down") << 0.0049 << qint64(0) << u"0.00"_s;
    // -0.001 rounds to 0 cents, and the text must not keep the minus sign.
    QTest::newRow("-0.001 shows no minus") << -0.001 << qint64(0) << u"0.00"_s;
    QTest::newRow("1.2349 rounds down") << 1.2349 << qint64(123) << u"1.23"_s;
    // 0.1 + 0.2 is slightly above 0.3 as a double, yet it still gives 30 cents.
    QTest::newRow("0.1 + 0.2") << 0.1 + 0.2 << qint64(30) << u"0.30"_s;
    QTest::newRow("19.99 x 3") << 19.99 * 3 << qint64(5997) << u"59.97"_s;
    QTest::newRow("0.29") << 0.29 << qint64(29) << u"0.29"_s;
    // 39.9 * 95 / 100 is 37.905 in decimal, a half that rounds up to 3791 cents.
    QTest::newRow("95 percent of 39.9") << 39.9 * 95 / 100 << qint64(3791) << u"37.91"_s;
    QTest::newRow("whole yuan") << 100.0 << qint64(10000) << u"100.00"_s;
    QTest::newRow("1234567.675") << 1234567.675 << qint64(123456768) << u"1234567.68"_s;
    QTest::newRow("-98765.435") << -98765.435 << qint64(-9876544) << u"-98765.44"_s;
    // Values in the tens of millions must still keep exact cents.
    QTest::newRow("12345678.905") << 12345678.905 << qint64(1234567891) << u"12345678.91"_s;
    QTest::newRow("zero") << 0.0 << qint64(0) << u"0.00"_s;
}

void TextFormatTest::roundToCent()
{
    QFETCH(double, value);
    QFETCH(qint64, cents);
    QFETCH(QString, fixed);
    // Rounding twice must give the same cents as rounding once, and fromCents must give back
    // exactly the double round2 gives.
    QCOMPARE(money::toCents(value), cents);
    QCOMPARE(money::toCents(money::round2(value)), cents);
    QCOMPARE(fmt::fixed2(value), fixed);
    // yuan is fixed2 behind the full-width yuan sign.
    QCOMPARE(fmt::yuan(value), u"￥"_s + fixed);
    QCOMPARE(money::fromCents(cents), money::round2(value));
}

void TextFormatTest::general_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("text");
    // general gives the shortest decimal form, with no trailing zeros and no exponent, as the
    // million row shows.
    QTest::newRow("9.5") << 9.5 << u"9.5"_s;
    QTest::newRow("12.34") << 12.34 << u"12.34"_s;
    QTest::newRow("100") << 100.0 << u"100"_s;
    QTest::newRow("95") << 95.0 << u"95"_s;
    QTest::newRow("zero") << 0.0 << u"0"_s;
    // Negative zero must print as 0, not -0.
    QTest::newRow("negative zero") << -0.0 << u"0"_s;
    QTest::newRow("-3.10") << -3.10 << u"-3.1"_s;
    QTest::newRow("0.1 + 0.2") << 0.1 + 0.2 << u"0.3"_s;
    QTest::newRow("million") << 1e6 << u"1000000"_s;
    QTest::newRow("small") << 0.05 << u"0.05"_s;
}

void TextFormatTest::general()
{
    QFETCH(double, value);
    QFETCH(QString, text);
    QCOMPARE(fmt::general(value), text);
}

void TextFormatTest::dates()
{
    const QDateTime t(QDate(2026, 1, 5), QTime(8, 3, 9));
    // The screen form uses slashes and the stored form uses hyphens; both pad every field to two
    // digits and use a 24-hour clock.
    QCOMPARE(fmt::dateTime(t), u"2026/01/05 08:03:09"_s);
    QCOMPARE(fmt::dbDateTime(t), u"2026-01-05 08:03:09"_s);
    QCOMPARE(fmt::date(t.date()), u"2026-01-05"_s);
    QCOMPARE(fmt::dateTime(QDateTime(QDate(2026, 12, 31), QTime(23, 59, 59))), u"2026/12/31 23:59:59"_s);
}

void TextFormatTest::parseDbDateTime_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QDateTime>("expected");
    const QDateTime t(QDate(2026, 3, 4), QTime(5, 6, 7));
    // Both the space and the T separator are accepted, and surrounding spaces are trimmed.
    QTest::newRow("stored form") << u"2026-03-04 05:06:07"_s << t;
    QTest::newRow("ISO with T") << u"2026-03-04T05:06:07"_s << t;
    QTest::newRow("surrounding spaces") << u" 2026-03-04 05:06:07 "_s << t;
    QTest::newRow("bare date is midnight") << u"2026-03-04"_s << QDateTime(QDate(2026, 3, 4), QTime(0, 0));
    // Empty or unparsable text gives an invalid QDateTime rather than an error.
    QTest::newRow("empty") << QString() << QDateTime();
    QTest::newRow("nonsense") << u"明天"_s << QDateTime();
}

void TextFormatTest::parseDbDateTime()
{
    QFETCH(QString, text);
    QFETCH(QDateTime, expected);
    QCOMPARE(fmt::parseDbDateTime(text), expected);
}

void TextFormatTest::gbkBytes_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("bytes");
    QTest::newRow("empty") << QString() << 0;
    QTest::newRow("ASCII") << u"abc 123"_s << 7;
    QTest::newRow("Chinese") << u"会员卡"_s << 6;
    // Two Chinese characters count 2 bytes each and the four ASCII characters 1 each: 2 + 2 + 4 =
    // 8.
    QTest::newRow("mixed") << u"卡号:A01"_s << 8;
    // The full-width yuan sign takes 2 bytes and 12.50 takes 5, making 7.
    QTest::newRow("full-width yuan sign") << u"￥12.50"_s << 7;
    QTest::newRow("euro is one byte in CP936") << u"€"_s << 1;
    QTest::newRow("outside GBK becomes one '?'") << u"a😀b"_s << 3;
}

void TextFormatTest::gbkBytes()
{
    QFETCH(QString, text);
    QFETCH(int, bytes);
    QCOMPARE(gbk::byteLength(text), bytes);
    // byteLength has to match the size encode actually produces, so a length checked before
    // writing agrees with the bytes written.
    QCOMPARE(int(gbk::encode(text).size()), bytes);
}

void TextFormatTest::leftBytes_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("bytes");
    QTest::addColumn<QString>("expected");
    QTest::newRow("fits") << u"abc"_s << 10 << u"abc"_s;
    QTest::newRow("zero") << u"会员"_s << 0 << QString();
    // 4 bytes hold exactly two Chinese characters.
    QTest::newRow("whole characters") << u"会员卡abc"_s << 4 << u"会员"_s;
    // A fifth byte would be only half of the third character, so the cut stays after two.
    QTest::newRow("never half a character") << u"会员卡abc"_s << 5 << u"会员"_s;
    QTest::newRow("after ASCII") << u"a会员"_s << 2 << u"a"_s;
    QTest::newRow("exactly") << u"a会员"_s << 5 << u"a会员"_s;
    // Three one-byte signs fill the limit of 3; the Chinese character would make 5.
    QTest::newRow("euro counts one") << u"€€€会"_s << 3 << u"€€€"_s;
    // Within 2 bytes, a plus the emoji (encoded as one '?') fits, so the pair is kept whole and
    // never cut to a lone surrogate.
    QTest::newRow("never half a surrogate pair") << u"a😀b"_s << 2 << u"a😀"_s;
    QTest::newRow("pair then more") << u"a😀b"_s << 3 << u"a😀b"_s;
}

void TextFormatTest::leftBytes()
{
    QFETCH(QString, text);
    QFETCH(int, bytes);
    QFETCH(QString, expected);
    const QString got = gbk::leftBytes(text, bytes);
    QCOMPARE(got, expected);
    // Whatever the cut, the result never exceeds the byte limit.
    QVERIFY(gbk::byteLength(got) <= bytes);
}

void TextFormatTest::gbkRoundTrip()
{
    const QString text = u"会员积分管理系统 ￥12.50 正使用"_s;
    // Pins the exact GBK bytes for one known pair of characters.
    QCOMPARE(gbk::encode(u"会员"_s), QByteArray("\xBB\xE1\xD4\xB1"));
    QCOMPARE(gbk::decode(gbk::encode(text)), text);
    QVERIFY(gbk::isValid(gbk::encode(text)));
    // A lead byte with no trail byte after it is rejected.
    QVERIFY(!gbk::isValid(QByteArray("\xBB")));
    // ASCII followed by the first two bytes of the encoding above decodes to ab and the first of
    // those characters.
    QCOMPARE(gbk::decode(QByteArray("ab\xBB\xE1")), u"ab会"_s);
}

QTEST_GUILESS_MAIN(TextFormatTest)
#include "test_text_format.moc"
