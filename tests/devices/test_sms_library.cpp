/*
 * Checks the SMS backends. SpoolSmsLibrary writes each message as its own file in a folder, and
 * NoSmsLibrary sends nothing. makeConfiguredSmsLibrary picks one of them from the configuration,
 * and AppContext holds whichever library is set. The spool tests read the files back byte for byte
 * and count them, so any change to the file layout, the number handling or the naming shows up
 * here.
 */
#include "fixtures/test_env.h"

#include "devices/no_sms_library.h"
#include "devices/spool_sms_library.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace hy;
using namespace Qt::StringLiterals;

class SmsLibraryTest : public QObject {
    Q_OBJECT
private slots:
    void spoolFileBytes_data();
    void spoolFileBytes();
    void numberThatIsNotANumberWritesNothing_data();
    void numberThatIsNotANumberWritesNothing();
    void missingFolderWritesNothing();
    void backendChosenInConfig();
    void contextHoldsTheLibrary();
};

void SmsLibraryTest::spoolFileBytes_data()
{
    QTest::addColumn<QString>("mobile");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("bytes");
    // An 11-digit national number gains the 86 prefix in the To header; the body is the UTF-8 text
    // after a blank line.
    QTest::newRow("chinese") << u"13812345678"_s << u"生日快乐!"_s
                             << QByteArray("To: 8613812345678\nAlphabet: UTF\n\n") + u"生日快乐!"_s.toUtf8();
    // A leading + is dropped, and newlines in the text stay in the body.
    QTest::newRow("international form") << u"+8613812345678"_s << u"a\nb"_s
                                        << QByteArray("To: 8613812345678\nAlphabet: UTF\n\na\nb");
    // Surrounding spaces are trimmed, and an empty text leaves just the header and the blank line.
    QTest::newRow("with country code") << u" 8613812345678 "_s << QString()
                                       << QByteArray("To: 8613812345678\nAlphabet: UTF\n\n");
}

void SmsLibraryTest::spoolFileBytes()
{
    QFETCH(QString, mobile);
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);
    QTemporaryDir dir;
    SpoolSmsLibrary lib(dir.path());
    QVERIFY(lib.Sendsms(QString(), QString(), mobile, text, QString(), QString()));
    // Hidden files are listed too, so a leftover dot-file would make the count 2 and fail the
    // test.
    const QStringList files = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden);
    QCOMPARE(files.size(), 1);
    QVERIFY(!files.first().startsWith(QLatin1Char('.')));
    QFile f(QDir(dir.path()).filePath(files.first()));
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), bytes);
    // Other users must be able to read the file.
    QVERIFY(f.permissions() & QFileDevice::ReadOther);

    // A second message is a second file.
    QVERIFY(lib.Sendsms(QString(), QString(), mobile, text, QString(), QString()));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 2);
}

void SmsLibraryTest::numberThatIsNotANumberWritesNothing_data()
{
    QTest::addColumn<QString>("mobile");
    QTest::newRow("empty") << QString();
    // A newline would start another header line in the file, so the number is refused.
    QTest::newRow("header injected") << u"138\nFlash: yes"_s;
    QTest::newRow("letters") << u"1381234567x"_s;
    // A path separator could place the file outside the folder, so this is refused as well.
    QTest::newRow("path") << u"../13812345678"_s;
}

void SmsLibraryTest::numberThatIsNotANumberWritesNothing()
{
    QFETCH(QString, mobile);
    QTemporaryDir dir;
    SpoolSmsLibrary lib(dir.path());
    QVERIFY(!lib.Sendsms(QString(), QString(), mobile, u"x"_s, QString(), QString()));
    QVERIFY(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

void SmsLibraryTest::missingFolderWritesNothing()
{
    QTemporaryDir dir;
    // The spool folder is never created on demand.
    SpoolSmsLibrary lib(dir.filePath(u"outgoing"_s));
    QVERIFY(!lib.Sendsms(QString(), QString(), u"13812345678"_s, u"x"_s, QString(), QString()));
    QVERIFY(!QDir(dir.filePath(u"outgoing"_s)).exists());
    // Editpwd fails for this library as well.
    QVERIFY(!lib.Editpwd(u"a"_s, u"b"_s, u"c"_s));
}

void SmsLibraryTest::backendChosenInConfig()
{
    QTemporaryDir dir;
    const QString home = dir.path() + QLatin1Char('/');
    QVERIFY(dynamic_cast<NoSmsLibrary *>(makeConfiguredSmsLibrary(Config{}, home).get()));

    const auto lib = makeConfiguredSmsLibrary(Config::parse(u"[短信]\n类型=spool\n目录=sms/out\n"_s.toUtf8()), home);
    auto *spool = dynamic_cast<SpoolSmsLibrary *>(lib.get());
    QVERIFY(spool);
    // The configured folder is taken relative to home and cleaned.
    QCOMPARE(spool->folder(), QDir::cleanPath(home + u"sms/out"_s));
}

void SmsLibraryTest::contextHoldsTheLibrary()
{
    AppContext ctx;
    useNoDevices(ctx);
    QVERIFY(!ctx.smsLibrary().Sendsms(QString(), QString(), u"13812345678"_s, u"x"_s, QString(), QString()));
    QTemporaryDir dir;
    ctx.setSmsLibrary(std::make_shared<SpoolSmsLibrary>(dir.path()));
    QVERIFY(ctx.smsLibrary().Sendsms(QString(), QString(), u"13812345678"_s, u"x"_s, QString(), QString()));
    // Clearing the library and calling useNoDevices again yields a NoSmsLibrary, so smsLibrary()
    // still has an object behind it.
    ctx.setSmsLibrary(nullptr);
    useNoDevices(ctx);
    QVERIFY(dynamic_cast<NoSmsLibrary *>(&ctx.smsLibrary()));
}

QTEST_MAIN(SmsLibraryTest)
#include "test_sms_library.moc"
