/*
 * Exercises loading and saving a member record, and the member photo helpers, against the database
 * each TestEnv provides. The helpers in the anonymous namespace do the supporting work. count and
 * member read rows back. editOf builds the edit input the way opening the window would. writeJpeg,
 * readAll and le32 make picture files and inspect their bytes. Each slot seeds cards with
 * addMemberCard, then checks the returned Outcome, the texts and captions the ScriptedPrompter
 * recorded, and side effects such as OpLog rows.
 */
#include "fixtures/member_cards.h"
#include "fixtures/scripted_prompter.h"
#include "fixtures/test_env.h"

#include "core/database.h"
#include "members/member_photo.h"
#include "members/member_record.h"

#include <QFile>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTest>
#include <QtEndian>

#include <cstdio>

#include <jpeglib.h>

using namespace hy;
using namespace Qt::StringLiterals;

namespace {

// The table name is spliced into the SQL text, since a bound placeholder cannot stand for an
// identifier, so only literal table names from this file are passed.
int count(const QSqlDatabase &db, const QString &table)
{
    return scalar(db, u"SELECT count(*) FROM "_s + table).toInt();
}

// Yields an empty QSqlRecord when no row has that key, so value() on a missing member gives an
// invalid QVariant whose toString() is empty.
QSqlRecord member(const QSqlDatabase &db, const QString &id)
{
    QSqlQuery q = exec(db, u"SELECT * FROM CustomerInfo WHERE CustomerID=:id"_s, {{u":id"_s, id}});
    return q.next() ? q.record() : QSqlRecord();
}

// Mirrors the state after the edit window loads a member. loadedIdentityNo keeps the number as it
// was loaded, and identityRules depends on this: the case that keeps 111 must save even though
// card 3 also holds 111. For an unknown id the record stays default-constructed, but customerId is
// still set.
MemberEditInput editOf(const QSqlDatabase &db, const QString &id)
{
    MemberEditInput in;
    in.customerId = id;
    const auto m = members::loadMember(db, id);
    if (m) {
        in.record = *m;
        in.loadedIdentityNo = m->identityNo;
    }
    return in;
}

// A JPEG file of `w` x `h` pixels of one colour, written with libjpeg.
bool writeJpeg(const QString &file, int w, int h, unsigned char r, unsigned char g, unsigned char b)
{
    // encodeName turns the path into the local 8-bit form that fopen expects; a path that cannot
    // be opened is the only case that returns false.
    FILE *out = std::fopen(QFile::encodeName(file).constData(), "wb");
    if (!out)
        return false;
    jpeg_compress_struct info{};
    jpeg_error_mgr err{};
    // The error manager must be attached before jpeg_create_compress. With the standard manager, a
    // libjpeg error ends the process instead of reaching the return below.
    info.err = jpeg_std_error(&err);
    jpeg_create_compress(&info);
    jpeg_stdio_dest(&info, out);
    info.image_width = static_cast<JDIMENSION>(w);
    info.image_height = static_cast<JDIMENSION>(h);
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    // jpeg_set_defaults reads in_color_space, so the four fields above must be set before this
    // call.
    jpeg_set_defaults(&info);
    // Quality 95 keeps the colour error small enough for the tolerance of 8 that importsPictures
    // allows; TRUE keeps the quantisation tables within baseline limits.
    jpeg_set_quality(&info, 95, TRUE);
    jpeg_start_compress(&info, TRUE);
    // A single scanline of w RGB triples is reused for every row because the image has one colour;
    // for w = 16 that is 48 bytes.
    std::vector<unsigned char> row(static_cast<size_t>(w) * 3);
    for (int x = 0; x < w; ++x) {
        row[3 * x] = r;
        row[3 * x + 1] = g;
        row[3 * x + 2] = b;
    }
    // next_scanline rises by one per row written, so this loop writes h identical rows.
    while (info.next_scanline < info.image_height) {
        JSAMPROW p = row.data();
        jpeg_write_scanlines(&info, &p, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::fclose(out);
    return true;
}

// Returns an empty array when the file cannot be opened, so a comparison against a missing file
// fails instead of aborting.
QByteArray readAll(const QString &file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Reads four bytes in little-endian order at offset at; the caller must make sure at + 4 does not
// exceed the size. Here it is only used on bitmap header offsets 2, 10, 18 and 22.
qint32 le32(const QByteArray &b, int at)
{
    return qFromLittleEndian<qint32>(b.constData() + at);
}

} // namespace

// QTest runs the slots in declaration order. Each foo_data slot supplies the rows that its slot
// foo fetches with QFETCH.
class MemberRecordTest : public QObject {
    Q_OBJECT
private slots:
    void loadsTheMember();
    void savesTheRowOpened();
    void identityRules_data();
    void identityRules();
    void vanishedMemberIsAFailure();
    void birthdayLeftAloneKeepsItsText_data();
    void birthdayLeftAloneKeepsItsText();
    void photoPaths_data();
    void photoPaths();
    void importsPictures();
    void bitmapLayout();
};

// The card is seeded from a default MemberCard, so these values are the fixture defaults. A photo
// of "1" is the form that photoPaths treats as no photo.
void MemberRecordTest::loadsTheMember()
{
    test::TestEnv env;
    test::addMemberCard(env.db(), {});
    const auto m = members::loadMember(env.db(), u"80001"_s);
    QVERIFY(m);
    QCOMPARE(m->identityNo, u"330102199001011234"_s);
    QCOMPARE(m->name, u"张晓梅"_s);
    QCOMPARE(m->sex, u"女"_s);
    QCOMPARE(m->birthday, QDate(1990, 3, 8));
    QCOMPARE(m->mobile, u"13812345678"_s);
    QCOMPARE(m->photo, u"1"_s);
    // An absent key gives an empty result, not an empty record.
    QVERIFY(!members::loadMember(env.db(), u"80002"_s));
}

void MemberRecordTest::savesTheRowOpened()
{
    test::TestEnv env;
    const QSqlDatabase db = env.db();
    test::addMemberCard(db, {});
    // BZ and ZP are set outside the edit input so the test can show that saving keeps BZ but
    // leaves ZP null, even though ZP held two bytes beforehand.
    exec(db, u"UPDATE CustomerInfo SET BZ='老顾客', ZP=:zp WHERE CustomerID='80001'"_s,
         {{u":zp"_s, QByteArray("\x01\x02", 2)}});
    MemberEditInput in = editOf(db, u"80001"_s);
    in.record.identityNo = u"330102199001019999"_s;
    in.record.name = u"张晓"_s;
    in.record.sex = u"男"_s;
    // The photo name is given with a leading backslash, in the form newCameraName produces.
    in.record.photo = u"\\pic\\20261213100000.bmp"_s;
    in.record.company = u"公司"_s;
    in.record.job = u"职务"_s;
    in.record.address = u"地址"_s;
    in.record.postalCode = u"310000"_s;
    in.record.telephone = u"88886666"_s;
    in.record.email = u"a@b.c"_s;
    in.record.birthday = QDate(1991, 2, 3);
    in.record.qq = u"12345"_s;
    in.record.anniversary = u"05-20"_s;
    in.record.mobile = u"13900000000"_s;
    test::ScriptedPrompter p;
    // Outcome tests true on success; a successful save reports exactly one message.
    QVERIFY(saveMember(env.ctx, p, in));
    QCOMPARE(p.texts(), QStringList{u"修改用户成功."_s});
    QCOMPARE(p.entries.first().caption, u"提示"_s);

    const QSqlRecord r = member(db, u"80001"_s); // the key stays
    QCOMPARE(r.value(u"CPH"_s).toString(), u"330102199001019999"_s);
    QCOMPARE(r.value(u"CustomerName"_s).toString(), u"张晓"_s);
    QCOMPARE(r.value(u"Sex"_s).toString(), u"男"_s);
    QCOMPARE(r.value(u"sm2"_s).toString(), u"\\pic\\20261213100000.bmp"_s);
    QCOMPARE(r.value(u"Company"_s).toString(), u"公司"_s);
    QCOMPARE(r.value(u"Business"_s).toString(), u"职务"_s);
    QCOMPARE(r.value(u"Addr"_s).toString(), u"地址"_s);
    QCOMPARE(r.value(u"PostalCode"_s).toString(), u"310000"_s);
    QCOMPARE(r.value(u"Telephone"_s).toString(), u"88886666"_s);
    QCOMPARE(r.value(u"E_Mail"_s).toString(), u"a@b.c"_s);
    // The QDate is stored as yyyy-MM-dd text, so QDate(1991, 2, 3) becomes 1991-02-03.
    QCOMPARE(r.value(u"BirthDay"_s).toString(), u"1991-02-03"_s);
    QCOMPARE(r.value(u"qq"_s).toString(), u"12345"_s);
    QCOMPARE(r.value(u"cjh"_s).toString(), u"05-20"_s);
    QCOMPARE(r.value(u"Mobile"_s).toString(), u"13900000000"_s);
    QCOMPARE(r.value(u"BZ"_s).toString(), u"老顾客"_s); // the notes are not the window's
    QVERIFY(r.value(u"ZP"_s).isNull());

    // A successful save writes exactly one log row, and its description ends with the new identity
    // number in brackets.
    QCOMPARE(count(db, u"OpLog"_s), 1);
    QSqlQuery log = exec(db, u"SELECT PurviewID, Result, Description FROM OpLog"_s);
    QVERIFY(log.next());
    QCOMPARE(log.value(0).toInt(), 3075);
    QCOMPARE(log.value(1).toString(), u"成功"_s);
    QCOMPARE(log.value(2).toString(), u"修改会员成功.身份证号:[330102199001019999]"_s);
}

void MemberRecordTest::identityRules_data()
{
    QTest::addColumn<QString>("identityNo");
    // In these rows an empty message means the save must succeed and write the new number.
    QTest::addColumn<QString>("message"); // empty: saved
    QTest::newRow("empty") << QString() << u"身份证号不能为空."_s;
    QTest::newRow("another member's") << u"222"_s << u"身份证号码已经存在"_s;
    // 111 is the number card 1 was loaded with, so it counts as unchanged and no duplicate check
    // blocks it, even though card 3 shares it.
    QTest::newRow("unchanged, though another member shares it") << u"111"_s << QString();
    QTest::newRow("new") << u"333"_s << QString();
}

void MemberRecordTest::identityRules()
{
    QFETCH(QString, identityNo);
    QFETCH(QString, message);
    test::TestEnv env;
    const QSqlDatabase db = env.db();
    // Card 1 is the one being edited, card 2 holds 222, and card 3 duplicates card 1's 111.
    test::addMemberCard(db, [&] {
        test::MemberCard c;
        c.cardId = u"1"_s;
        c.identityNo = u"111"_s;
        return c;
    }());
    test::addMemberCard(db, [&] {
        test::MemberCard c;
        c.cardId = u"2"_s;
        c.identityNo = u"222"_s;
        return c;
    }());
    test::addMemberCard(db, [&] {
        test::MemberCard c;
        c.cardId = u"3"_s;
        c.identityNo = u"111"_s;
        return c;
    }()); // older data holds duplicates
    MemberEditInput in = editOf(db, u"1"_s);
    in.record.identityNo = identityNo;
    test::ScriptedPrompter p;
    const Outcome out = saveMember(env.ctx, p, in);
    if (message.isEmpty()) {
        QVERIFY(out);
        QCOMPARE(member(db, u"1"_s).value(u"CPH"_s).toString(), identityNo);
        return;
    }
    // A refusal points the focus at the identity field, leaves CPH at 111 and writes no log row.
    QVERIFY(!out);
    QCOMPARE(out.focus, u"identityNo"_s);
    QCOMPARE(p.texts(), QStringList{message});
    QCOMPARE(p.entries.first().caption, u"系统提示"_s);
    QCOMPARE(member(db, u"1"_s).value(u"CPH"_s).toString(), u"111"_s);
    QCOMPARE(count(db, u"OpLog"_s), 0);
}

// The input is built while the row exists, and the row is deleted before saving. The save must
// fail without creating a row again and without writing a log entry, so the summed count is 0.
void MemberRecordTest::vanishedMemberIsAFailure()
{
    test::TestEnv env;
    test::addMemberCard(env.db(), {});
    MemberEditInput in = editOf(env.db(), u"80001"_s);
    exec(env.db(), u"DELETE FROM CustomerInfo"_s);
    test::ScriptedPrompter p;
    QVERIFY(!saveMember(env.ctx, p, in));
    QCOMPARE(p.texts(), QStringList{u"会员资料不存在,修改失败。"_s});
    QCOMPARE(count(env.db(), u"CustomerInfo"_s) + count(env.db(), u"OpLog"_s), 0);
}

void MemberRecordTest::birthdayLeftAloneKeepsItsText_data()
{
    QTest::addColumn<QString>("stored");
    // Rows that are left alone keep the stored text as it was, even "1985/3/7" or an empty value.
    // A typed date is written as ISO, so QDate(1985, 3, 7) becomes 1985-03-07.
    QTest::addColumn<QDate>("typed"); // invalid: the operator left the date alone
    QTest::addColumn<QString>("saved");
    QTest::newRow("no date, left alone") << u"1985/3/7"_s << QDate() << u"1985/3/7"_s;
    QTest::newRow("empty, left alone") << QString() << QDate() << QString();
    QTest::newRow("date, left alone") << u"1990-03-08"_s << QDate() << u"1990-03-08"_s;
    QTest::newRow("no date, changed") << u"1985/3/7"_s << QDate(1985, 3, 7) << u"1985-03-07"_s;
}

void MemberRecordTest::birthdayLeftAloneKeepsItsText()
{
    QFETCH(QString, stored);
    QFETCH(QDate, typed);
    QFETCH(QString, saved);
    test::TestEnv env;
    test::addMemberCard(env.db(), {});
    // The update has no WHERE clause, which is enough because the environment holds only the one
    // card.
    exec(env.db(), u"UPDATE CustomerInfo SET BirthDay=:b"_s, {{u":b"_s, stored}});
    MemberEditInput in = editOf(env.db(), u"80001"_s);
    in.record.birthday = typed;
    // The name is changed as well, to show that the rest of the record is still saved while the
    // birthday is kept.
    in.record.name = u"张晓"_s;
    test::ScriptedPrompter p;
    QVERIFY(saveMember(env.ctx, p, in));
    QCOMPARE(member(env.db(), u"80001"_s).value(u"BirthDay"_s).toString(), saved);
    QCOMPARE(member(env.db(), u"80001"_s).value(u"CustomerName"_s).toString(), u"张晓"_s);
}

void MemberRecordTest::photoPaths_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("relative"); // empty: no photo
    QTest::newRow("chosen picture") << u"pic\\20261213100000.bmp"_s << u"pic/20261213100000.bmp"_s;
    QTest::newRow("camera frame, leading separator") << u"\\pic\\20261213100000.bmp"_s << u"pic/20261213100000.bmp"_s;
    QTest::newRow("no photo") << u"1"_s << QString();
    QTest::newRow("empty") << QString() << QString();
}

void MemberRecordTest::photoPaths()
{
    QFETCH(QString, stored);
    QFETCH(QString, relative);
    test::TestEnv env;
    // From the fixed time 2026-12-13 10:00:00, both names carry the stamp 20261213100000; the
    // camera form adds a leading backslash.
    const QDateTime now(QDate(2026, 12, 13), QTime(10, 0, 0));
    QCOMPARE(memberphoto::newName(now), u"pic\\20261213100000.bmp"_s);
    QCOMPARE(memberphoto::newCameraName(now), u"\\pic\\20261213100000.bmp"_s);
    QCOMPARE(memberphoto::path(env.ctx, stored), relative.isEmpty() ? QString() : env.ctx.path(relative));
    // Even a well-formed name yields an empty result until a file exists on disk.
    QVERIFY(memberphoto::existingFile(env.ctx, stored).isEmpty()); // a missing file is no photo
    if (relative.isEmpty())
        return;
    // A 1 x 1 bitmap needs exactly 3 RGB bytes.
    QVERIFY(memberphoto::writeBitmap(env.ctx.path(relative), 1, 1, QByteArray(3, '\x10')));
    QCOMPARE(memberphoto::existingFile(env.ctx, stored), env.ctx.path(relative));
}

// A JPEG import becomes a bitmap: "BM" at offset 0, width at offset 18 and height at offset 22 (16
// and 8 here), and pixels from offset 54. A row of 16 x 3 = 48 bytes needs no padding.
void MemberRecordTest::importsPictures()
{
    test::TestEnv env;
    const QString jpeg = env.dir.path() + u"/photo.JPG"_s;
    QVERIFY(writeJpeg(jpeg, 16, 8, 200, 40, 10));
    test::ScriptedPrompter p;
    // The target name is given with backslashes, but the file lands at pic/a.bmp under ctx.path.
    QVERIFY(memberphoto::importPicture(env.ctx, p, jpeg, u"pic\\a.bmp"_s));
    const QByteArray bmp = readAll(env.ctx.path(u"pic/a.bmp"_s));
    QVERIFY(p.entries.isEmpty());
    QCOMPARE(bmp.left(2), QByteArray("BM"));
    QCOMPARE(le32(bmp, 18), 16);
    QCOMPARE(le32(bmp, 22), 8);
    // First pixel, stored blue-green-red, close to the colour encoded.
    QVERIFY(qAbs(int(uchar(bmp[54])) - 10) < 8);
    QVERIFY(qAbs(int(uchar(bmp[55])) - 40) < 8);
    QVERIFY(qAbs(int(uchar(bmp[56])) - 200) < 8);

    // A bitmap is copied as it is, never over an existing photo.
    const QString source = env.dir.path() + u"/photo.bmp"_s;
    QVERIFY(memberphoto::writeBitmap(source, 2, 2, QByteArray(12, '\x7f')));
    QVERIFY(memberphoto::importPicture(env.ctx, p, source, u"pic\\b.bmp"_s));
    QCOMPARE(readAll(env.ctx.path(u"pic/b.bmp"_s)), readAll(source));
    // a.bmp already exists, so the import is refused without a message, and the earlier file keeps
    // its bytes.
    QVERIFY(!memberphoto::importPicture(env.ctx, p, source, u"pic\\a.bmp"_s));
    QCOMPARE(readAll(env.ctx.path(u"pic/a.bmp"_s)), bmp);
    QVERIFY(p.entries.isEmpty());

    // A ".jpg" that is no JPEG.
    const QString broken = env.dir.path() + u"/broken.jpg"_s;
    QFile f(broken);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("not a picture");
    f.close();
    // The failure is reported once, with the system caption, and no target file is left behind.
    QVERIFY(!memberphoto::importPicture(env.ctx, p, broken, u"pic\\c.bmp"_s));
    QCOMPARE(p.texts(), QStringList{u"打开文件错误。"_s});
    QCOMPARE(p.entries.first().caption, u"系统提示"_s);
    QVERIFY(!QFile::exists(env.ctx.path(u"pic/c.bmp"_s)));
}

void MemberRecordTest::bitmapLayout()
{
    // The directory and the file in it are removed when dir goes out of scope.
    QTemporaryDir dir;
    const QString file = dir.path() + u"/x.bmp"_s;
    // 2 x 2: top row red, blue; bottom row green, white. Rows padded to 8 bytes, bottom row first.
    const QByteArray rgb = QByteArray::fromHex("ff0000"
                                               "0000ff"
                                               "00ff00"
                                               "ffffff");
    QVERIFY(memberphoto::writeBitmap(file, 2, 2, rgb));
    QFile f(file);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray b = f.readAll();
    // Each row is 2 x 3 = 6 bytes, padded to 8 (a multiple of 4), so two rows make 16 bytes after
    // the 54-byte header. That gives a size of 70 at offset 2 and a pixel offset of 54 at offset
    // 10.
    QCOMPARE(b.size(), 54 + 16);
    QCOMPARE(le32(b, 2), 70);
    QCOMPARE(le32(b, 10), 54);
    // Pixels are stored blue-green-red, so red ff0000 is written as 0000ff and blue as ff0000;
    // green and white read the same either way.
    QCOMPARE(b.mid(54), QByteArray::fromHex("00ff00"
                                            "ffffff"
                                            "0000"
                                            "0000ff"
                                            "ff0000"
                                            "0000"));
}

// Runs without a GUI application, since nothing in these slots creates widgets.
QTEST_GUILESS_MAIN(MemberRecordTest)
#include "test_member_record.moc"
