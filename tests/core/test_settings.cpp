// Settings loaded at start, the stored card key, and config.ini.
#include "fixtures/test_env.h"

#include "core/ini_file.h"
#include "core/settings.h"
#include "core/text_format.h"

#include <QFile>

using namespace hy;
using namespace Qt::StringLiterals;

namespace {

// Resets one SysParameters row: any existing row for the name is deleted first, so at most one row
// per name remains whatever the seed data held. A null value then leaves the parameter absent,
// which is how the data rows express "no row".
void setParam(const QSqlDatabase &db, const QString &name, const QVariant &value)
{
    exec(db, u"DELETE FROM SysParameters WHERE PName=:n"_s, {{u":n"_s, name}});
    // Only a non-null value is written back. A null value stops after the delete.
    if (!value.isNull())
        exec(db, u"INSERT INTO SysParameters(PName, PValue) VALUES(:n, :v)"_s, {{u":n"_s, name}, {u":v"_s, value}});
}

} // namespace

class SettingsTest : public QObject {
    Q_OBJECT
private slots:
    void loadSettings_data();
    void loadSettings();
    void smsAccount();
    void scrambleKnownValues_data();
    void scrambleKnownValues();
    void scrambleRoundTrip_data();
    void scrambleRoundTrip();
    void iniFile_data();
    void iniFile();
    void iniMissingFile();
    void flags_data();
    void flags();
    void setSysParamInsertsThenUpdates();
    void builtInSecretsAreSettings();
    void typedConfig_data();
    void typedConfig();
};

void SettingsTest::loadSettings_data()
{
    // A null QVariant means the row is absent. `key` is the plain card key;
    // the test stores it scrambled, as the card-key windows do.
    QTest::addColumn<QVariant>("setklx");
    QTest::addColumn<QVariant>("key");
    QTest::addColumn<QStringList>("branches"); // BM rows: "code|name"
    QTest::addColumn<QString>("cardKind");
    QTest::addColumn<QString>("cardKey");
    QTest::addColumn<QString>("branchCode");
    QTest::addColumn<QString>("branchName");

    const QStringList shop{u"0001|总店"_s};
    const QVariant none;
    QTest::newRow("no card kind row") << none << none << shop << QString() << QString() << u"0001"_s << u"总店"_s;
    // Only the IC4442 and M1卡 rows expect a card key. Other card kinds get an empty cardKey even
    // when KOPTYPE holds one.
    QTest::newRow("typed cards ignore a stored key")
        << QVariant(u"磁条卡"_s) << QVariant(u"A1B2C3"_s) << shop << u"磁条卡"_s << QString() << u"0001"_s << u"总店"_s;
    // With no KOPTYPE row, IC4442 expects a six-character run of F and M1卡 a twelve-character run.
    QTest::newRow("IC4442 without key row")
        << QVariant(u"IC4442"_s) << none << shop << u"IC4442"_s << u"FFFFFF"_s << u"0001"_s << u"总店"_s;
    QTest::newRow("M1 without key row") << QVariant(u"M1卡"_s) << none << shop << u"M1卡"_s << u"FFFFFFFFFFFF"_s
                                        << u"0001"_s << u"总店"_s;
    QTest::newRow("IC4442 with stored key") << QVariant(u"IC4442"_s) << QVariant(u"A1B2C3"_s) << shop << u"IC4442"_s
                                            << u"A1B2C3"_s << u"0001"_s << u"总店"_s;
    QTest::newRow("M1 with stored key") << QVariant(u"M1卡"_s) << QVariant(u"0123456789AB"_s) << shop << u"M1卡"_s
                                        << u"0123456789AB"_s << u"0001"_s << u"总店"_s;
    // An empty BM table gives empty branch fields, yet LoadSettings still returns an empty string,
    // meaning no error.
    QTest::newRow("no branch row") << QVariant(u"ID卡"_s) << none << QStringList() << u"ID卡"_s << QString()
                                   << QString() << QString();
    // The expected branch is the first row inserted, although its code "0007" sorts after "0001".
    QTest::newRow("first branch row wins")
        << QVariant(u"条码卡"_s) << none << QStringList{u"0007|东门店"_s, u"0001|总店"_s} << u"条码卡"_s << QString()
        << u"0007"_s << u"东门店"_s;
}

void SettingsTest::loadSettings()
{
    QFETCH(QVariant, setklx);
    QFETCH(QVariant, key);
    QFETCH(QStringList, branches);
    QFETCH(QString, cardKind);
    QFETCH(QString, cardKey);
    QFETCH(QString, branchCode);
    QFETCH(QString, branchName);

    test::TestEnv env;
    const QSqlDatabase db = env.db();
    setParam(db, u"setklx"_s, setklx);
    // A null key passes through unchanged so setParam drops the row. Otherwise the scrambled form
    // is stored, so LoadSettings must unscramble it to give back the plain key.
    setParam(db, u"KOPTYPE"_s, key.isNull() ? key : QVariant(settings::scrambleKey(key.toString())));
    // Clears the seeded branch rows so only this case's rows are seen.
    exec(db, u"DELETE FROM BM"_s);
    // Each entry is split at '|' into bmbh (before) and bmmc (after).
    for (const QString &b : branches)
        exec(db, u"INSERT INTO BM(bmbh, bmmc) VALUES(:c, :n)"_s,
             {{u":c"_s, b.section(u'|', 0, 0)}, {u":n"_s, b.section(u'|', 1, 1)}});

    // An empty returned string means LoadSettings reported no error. Its results arrive in the
    // env.ctx fields checked below.
    QCOMPARE(LoadSettings(env.ctx), QString());
    QCOMPARE(env.ctx.cardKind, cardKind);
    QCOMPARE(env.ctx.cardKey, cardKey);
    QCOMPARE(env.ctx.branchCode, branchCode);
    QCOMPARE(env.ctx.branchName, branchName);
}

void SettingsTest::smsAccount()
{
    test::TestEnv env;
    // The password holds both quote kinds to check they survive the round trip unchanged. The
    // UPDATE has no WHERE and inserts nothing, so it relies on TestEnv's database already holding
    // a smsuser row. smsid feeds smsAccount and smsname feeds smsPassword.
    exec(env.db(), u"UPDATE smsuser SET smsid=:a, smsname=:p"_s, {{u":a"_s, u"shop01"_s}, {u":p"_s, u"p'w\"d"_s}});
    QCOMPARE(LoadSettings(env.ctx), QString());
    QCOMPARE(env.ctx.smsAccount, u"shop01"_s);
    QCOMPARE(env.ctx.smsPassword, u"p'w\"d"_s);
}

void SettingsTest::scrambleKnownValues_data()
{
    QTest::addColumn<QString>("plain");
    QTest::addColumn<QString>("stored");
    // In these rows each character moves up by its one-based position. 'F' at positions 1 to 6
    // becomes 'G' through 'L'.
    QTest::newRow("factory key") << u"FFFFFF"_s << u"GHIJKL"_s;
    QTest::newRow("digits") << u"000000"_s << u"123456"_s;
    // 0xFE at position 1 becomes 0xFF. 0xFF at position 2 becomes 0x101, kept as 0x01, so the
    // result stays below 256.
    QTest::newRow("wraps past 255") << QString(QChar(0xFE)) + QChar(0xFF) << QString(QChar(0xFF)) + QChar(0x01);
    QTest::newRow("empty") << QString() << QString();
}

void SettingsTest::scrambleKnownValues()
{
    QFETCH(QString, plain);
    QFETCH(QString, stored);
    // Both directions are checked, so unscrambleKey must be the exact inverse of scrambleKey on
    // these values.
    QCOMPARE(settings::scrambleKey(plain), stored);
    QCOMPARE(settings::unscrambleKey(stored), plain);
}

void SettingsTest::scrambleRoundTrip_data()
{
    QTest::addColumn<QString>("plain");
    QTest::newRow("IC4442 key") << u"A1B2C3"_s;
    QTest::newRow("M1 key") << u"FFFFFFFFFFFF"_s;
    QTest::newRow("lower case") << u"a0b1c2d3e4f5"_s;
    // Codes 0xF0 to 0xFF push every character past 255 once shifted.
    QString high;
    for (int c = 0xF0; c <= 0xFF; ++c)
        high += QChar(c);
    QTest::newRow("codes near 255") << high;
    // Codes 0 to 19 test the low end, including NUL and control characters.
    QString low;
    for (int c = 0; c < 20; ++c)
        low += QChar(c);
    QTest::newRow("codes near 0") << low;
}

void SettingsTest::scrambleRoundTrip()
{
    QFETCH(QString, plain);
    const QString stored = settings::scrambleKey(plain);
    // Scrambling keeps the length and keeps every character in the 8-bit range, so the stored text
    // maps one character per byte.
    QCOMPARE(stored.size(), plain.size());
    for (QChar c : stored)
        QVERIFY(c.unicode() < 256);
    QCOMPARE(settings::unscrambleKey(stored), plain);
}

void SettingsTest::iniFile_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("expected");

    // The same section and keys are reused by the encoding rows and the missing-key rows below.
    const QString text = u"[配置]\n标题=会员积分管理系统\n单位信息=东门服装店 电话:123\n"_s;
    QTest::newRow("UTF-8") << text.toUtf8() << u"配置"_s << u"标题"_s << u"会员积分管理系统"_s;
    // The same text as GBK bytes must read the same as UTF-8, without the reader being told which
    // encoding the file uses.
    QTest::newRow("GBK") << gbk::encode(text) << u"配置"_s << u"单位信息"_s << u"东门服装店 电话:123"_s;
    // The byte-order mark must be dropped, or the first section header would not match.
    QTest::newRow("UTF-8 with BOM") << QByteArray("\xEF\xBB\xBF") + text.toUtf8() << u"配置"_s << u"标题"_s
                                    << u"会员积分管理系统"_s;
    // Windows line ends must not leave a trailing CR in the value.
    QTest::newRow("CRLF lines") << gbk::encode(u"[Pos]\r\nPrinter=POS58\r\n"_s) << u"Pos"_s << u"Printer"_s
                                << u"POS58"_s;
    // Section and key names match regardless of case: "[POS]" and "printer" are found as "Pos" and
    // "Printer".
    QTest::newRow("names ignore case") << QByteArray("[POS]\nprinter=POS58\n") << u"Pos"_s << u"Printer"_s
                                       << u"POS58"_s;
    // Whitespace around brackets, key and value is trimmed, but the space inside "POS 58" is kept.
    QTest::newRow("spaces around") << QByteArray("  [ Pos ]  \n  Printer  =  POS 58  \n") << u"Pos"_s << u"Printer"_s
                                   << u"POS 58"_s;
    // Only the first '=' splits the key from the value.
    QTest::newRow("equals sign in value") << QByteArray("[Pos]\nCmd=a=b\n") << u"Pos"_s << u"Cmd"_s << u"a=b"_s;
    // A line without '=', an empty key, a lone '[' and lines starting with ';' or '#' are each
    // skipped. Parsing goes on, so the later 标题 line is still found.
    QTest::newRow("broken lines are skipped")
        << u"[配置]\n这一行没有等号\n=无名值\n[\n;标题=注释\n# 标题=注释\n标题=好\n"_s.toUtf8() << u"配置"_s
        << u"标题"_s << u"好"_s;
    // Keys are scoped to their section: asking Pos for a key of 配置 gives nothing.
    QTest::newRow("key of another section") << text.toUtf8() << u"Pos"_s << u"标题"_s << QString();
    QTest::newRow("missing key") << text.toUtf8() << u"配置"_s << u"系统图标"_s << QString();
    // An empty value reads the same as a missing key, since QCOMPARE on QString treats null and
    // empty alike.
    QTest::newRow("empty value") << QByteArray("[Pos]\nPrinter=\n") << u"Pos"_s << u"Printer"_s << QString();
    QTest::newRow("no trailing newline") << QByteArray("[Pos]\nPrinter=X") << u"Pos"_s << u"Printer"_s << u"X"_s;
}

void SettingsTest::iniFile()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, expected);

    // Through the file beside the program, as the till reads it.
    test::TestEnv env;
    QFile f(env.ctx.configPath());
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    f.close();
    // Constructing IniFile with a path loads the file at once. value() gives an empty string when
    // the section or key is absent.
    QCOMPARE(IniFile(env.ctx.configPath()).value(section, key), expected);
}

void SettingsTest::iniMissingFile()
{
    test::TestEnv env;
    IniFile ini;
    // A fresh TestEnv has no config file, so load() reports failure.
    QVERIFY(!ini.load(env.ctx.configPath()));
    QCOMPARE(ini.value(u"配置"_s, u"标题"_s), QString());
    // The third argument is returned only when the key is missing.
    QCOMPARE(ini.value(u"配置"_s, u"标题"_s, u"默认"_s), u"默认"_s);
}

void SettingsTest::flags_data()
{
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<bool>("whenMissing");
    QTest::addColumn<bool>("expected");
    // Only "2" counts as on. "1" and "0" are off even when whenMissing is true, and whenMissing is
    // used only when the row is absent.
    QTest::newRow("2 is on") << QVariant(u"2"_s) << false << true;
    QTest::newRow("1 is off") << QVariant(u"1"_s) << true << false;
    QTest::newRow("0 is not on") << QVariant(u"0"_s) << true << false;
    QTest::newRow("missing, default off") << QVariant() << false << false;
    QTest::newRow("missing, default on") << QVariant() << true << true;
    // The stored value is trimmed before comparison.
    QTest::newRow("2 with spaces") << QVariant(u" 2 "_s) << false << true;
}

void SettingsTest::flags()
{
    QFETCH(QVariant, stored);
    QFETCH(bool, whenMissing);
    QFETCH(bool, expected);
    test::TestEnv env;
    setParam(env.db(), u"fedtzdjz"_s, stored);
    QCOMPARE(settings::flagOn(env.db(), u"fedtzdjz"_s, whenMissing), expected);
}

void SettingsTest::setSysParamInsertsThenUpdates()
{
    test::TestEnv env;
    const QSqlDatabase db = env.db();
    settings::setSysParam(db, u"KOPTYPE"_s, u"abc'"_s);
    // The second call must replace the value, not add a row. The count check below proves a single
    // row remains.
    settings::setSysParam(db, u"KOPTYPE"_s, u"def"_s);
    bool found = false;
    QCOMPARE(settings::sysParam(db, u"KOPTYPE"_s, &found), u"def"_s);
    QVERIFY(found);
    QCOMPARE(scalar(db, u"SELECT count(*) FROM SysParameters WHERE PName='KOPTYPE'"_s).toInt(), 1);
    // The return value is ignored here. Only the found flag is checked, and it must turn false for
    // an absent name.
    settings::sysParam(db, u"nosuch"_s, &found);
    QVERIFY(!found);
}

void SettingsTest::builtInSecretsAreSettings()
{
    test::TestEnv env;
    // With no config file, both values come from built-in defaults.
    QCOMPARE(env.ctx.config().databasePassword, QStringLiteral("Kebrowuplaxy"));
    QCOMPARE(env.ctx.config().accessCode, QStringLiteral("qvt583"));
    QFile f(env.ctx.configPath());
    QVERIFY(f.open(QIODevice::WriteOnly));
    // The file overrides only 数据库密码. The access code keeps its default, so each key falls back on
    // its own.
    f.write(QStringLiteral("[配置]\n数据库密码=other\n").toUtf8());
    f.close();
    const Config c = Config::load(env.ctx.configPath());
    QCOMPARE(c.databasePassword, QStringLiteral("other"));
    QCOMPARE(c.accessCode, QStringLiteral("qvt583"));
}

void SettingsTest::typedConfig_data()
{
    // Each row: config.ini text, then the typed settings it gives, written
    // as "name=value" pairs joined by ';'.
    QTest::addColumn<QString>("ini");
    QTest::addColumn<QString>("expected");

    // Fields in the order the format in typedConfig builds them: reader type and folder; caller-id
    // type, folder and line count; sms gateway, backend and spool folder; pos port, pause in ms
    // and row length.
    const QString defaults = u"reader=none:sim;callerId=none:sim:4;sms=:none:sms;pos=4:200:32"_s;
    QTest::newRow("no file") << QString() << defaults;
    // Device types match regardless of case, and the folder " cards " is trimmed.
    QTest::newRow("devices") << u"[读卡器]\n类型=Simulated\n目录= cards \n[来电显示]\n类型=simulated\n线路数=2\n"_s
                             << u"reader=simulated:cards;callerId=simulated:sim:2;sms=:none:sms;pos=4:200:32"_s;
    // Unknown types fall back to none, and a line count of 99 is expected to come out as 16.
    QTest::newRow("unknown device type is none")
        << u"[读卡器]\n类型=pcsc\n[来电显示]\n类型=modem\n线路数=99\n"_s
        << u"reader=none:sim;callerId=none:sim:16;sms=:none:sms;pos=4:200:32"_s;
    // A non-numeric line count keeps the default of 4.
    QTest::newRow("lines not a number") << u"[来电显示]\n线路数=x\n"_s << defaults;
    // The gateway comes from [配置], while the backend and spool folder come from [短信].
    QTest::newRow("sms")
        << u"[配置]\n短信网关=http://gw.example/send\n[短信]\n类型=spool\n目录=/var/spool/sms/outgoing\n"_s
        << u"reader=none:sim;callerId=none:sim:4;sms=http://gw.example/send:spool:/var/spool/sms/outgoing;"
           "pos=4:200:32"_s;
    // In [Pos], Port maps to port, YS to pauseMs and RowLength to rowLength.
    QTest::newRow("pos") << u"[Pos]\nPort=2\nYS=50\nRowLength=40\n"_s
                         << u"reader=none:sim;callerId=none:sim:4;sms=:none:sms;pos=2:50:40"_s;
    // A non-numeric Port keeps 4, but a non-numeric YS gives 100 rather than the default 200.
    QTest::newRow("pos, YS not a number")
        << u"[Pos]\nPort=x\nYS=slow\n"_s << u"reader=none:sim;callerId=none:sim:4;sms=:none:sms;pos=4:100:32"_s;
}

void SettingsTest::typedConfig()
{
    QFETCH(QString, ini);
    QFETCH(QString, expected);
    test::TestEnv env;
    // A null ini writes no file at all. An empty but non-null string would write an empty one.
    if (!ini.isNull()) {
        QFile f(env.ctx.configPath());
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(ini.toUtf8());
    }
    const Config c = Config::load(env.ctx.configPath());
    // Any type other than Simulated prints as "none".
    auto type = [](Config::DeviceType t) { return t == Config::DeviceType::Simulated ? u"simulated"_s : u"none"_s; };
    // The multi-argument arg() takes strings only, so the integers go through single-argument
    // calls. Each call fills the lowest markers still left, through %10 and %11.
    const QString got =
        u"reader=%1:%2;callerId=%3:%4:%5;sms=%6:%7:%8;pos=%9:%10:%11"_s
            .arg(type(c.reader.type), c.reader.folder, type(c.callerId.type), c.callerId.folder)
            .arg(c.callerId.lines)
            .arg(c.sms.gateway, c.sms.backend == Config::SmsBackend::Spool ? u"spool"_s : u"none"_s, c.sms.spoolFolder)
            .arg(c.pos.port)
            .arg(c.pos.pauseMs)
            .arg(c.pos.rowLength);
    QCOMPARE(got, expected);
}

QTEST_GUILESS_MAIN(SettingsTest)
#include "test_settings.moc"
