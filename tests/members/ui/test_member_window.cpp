/*
 * Drives the member edit window Tfrmxt_AddCustomer with real widgets, over seeded cards and bitmap
 * files. Fields are reached by object name through child, or through the window's accessors, and
 * the file chooser of the photo panel is replaced so no dialog opens. Slots that check focus or
 * keys show the window and wait until it is active first. QTEST_MAIN provides the application
 * object the widgets need.
 */
#include "fixtures/member_cards.h"
#include "fixtures/scripted_prompter.h"
#include "fixtures/test_env.h"

#include "core/database.h"
#include "members/member_photo.h"
#include "members/ui/member_window.h"
#include "widgets/member_photo_panel.h"

#include <QApplication>
#include <QCameraDevice>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMediaDevices>
#include <QPushButton>
#include <QTest>

using namespace hy;
using namespace Qt::StringLiterals;

namespace {

// Returns nullptr when no child has that name and type, so a mistyped name makes the following
// ->text() or ->date() call crash the run instead of failing a comparison.
template <typename T>
T *child(QWidget &w, const char *name)
{
    return w.findChild<T *>(QString::fromLatin1(name));
}

// Writes a 20 x 10 red bitmap and returns its path, or an empty string if saving fails. The
// directory must already exist.
QString writePicture(const QString &file)
{
    QImage image(20, 10, QImage::Format_RGB888);
    image.fill(Qt::red);
    return image.save(file, "BMP") ? file : QString();
}

} // namespace

class MemberWindowTest : public QObject {
    Q_OBJECT
private slots:
    void loadsTheMember();
    void unknownMemberOpensEmpty();
    void pictureChosenOrCancelled();
    void noCameraIsReported();
    void saveRefusesAndSaves();
    void birthdayIsWrittenOnlyWhenChanged();
};

void MemberWindowTest::loadsTheMember()
{
    test::TestEnv env;
    test::addMemberCard(env.db(), [&] {
        test::MemberCard c;
        c.sm2 = u"\\pic\\p.bmp"_s;
        return c;
    }());
    // The picture is written under pic with a forward slash, while the stored name uses
    // backslashes and a leading separator.
    QVERIFY(QDir().mkpath(env.ctx.path(u"pic"_s)));
    QVERIFY(!writePicture(env.ctx.path(u"pic/p.bmp"_s)).isEmpty());
    test::ScriptedPrompter p;
    Tfrmxt_AddCustomer window(env.ctx, u"80001"_s, nullptr, &p);
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QCOMPARE(window.windowTitle(), u"修改会员信息"_s);
    QCOMPARE(window.identityField()->text(), u"330102199001011234"_s);
    QCOMPARE(child<QLineEdit>(window, "fedtName")->text(), u"张晓梅"_s);
    QCOMPARE(child<QComboBox>(window, "fcbxSex")->currentText(), u"女"_s);
    QCOMPARE(child<QDateEdit>(window, "fdtpBirthday")->date(), QDate(1990, 3, 8));
    QCOMPARE(window.photoPanel()->photoName(), u"\\pic\\p.bmp"_s);
    QVERIFY(window.photoPanel()->showsPicture()); // the camera's leading separator is tolerated

    // Enter moves on and never closes the window.
    window.identityField()->setFocus();
    // Return in the identity field only moves focus on to the name field; the window stays open,
    // and no message appears.
    QTest::keyClick(window.identityField(), Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget(), child<QLineEdit>(window, "fedtName"));
    QVERIFY(window.isVisible());
    QVERIFY(p.entries.isEmpty());
}

void MemberWindowTest::unknownMemberOpensEmpty()
{
    test::TestEnv env;
    test::addMemberCard(env.db(), [&] {
        test::MemberCard c;
        c.sm2 = u"pic\\missing.bmp"_s;
        return c;
    }());
    test::ScriptedPrompter p;
    // A photo name whose file is absent shows no picture, and no message is raised.
    Tfrmxt_AddCustomer missingPhoto(env.ctx, u"80001"_s, nullptr, &p);
    QVERIFY(!missingPhoto.photoPanel()->showsPicture());
    Tfrmxt_AddCustomer window(env.ctx, u"nobody"_s, nullptr, &p);
    QVERIFY(window.identityField()->text().isEmpty());
    // For an unknown id the birthday falls back to the clock's date, 2026-12-13.
    QCOMPARE(child<QDateEdit>(window, "fdtpBirthday")->date(), QDate(2026, 12, 13));
    QVERIFY(p.entries.isEmpty());
}

void MemberWindowTest::pictureChosenOrCancelled()
{
    test::TestEnv env;
    test::addMemberCard(env.db(), [&] {
        test::MemberCard c;
        c.sm2 = u"pic\\old.bmp"_s;
        return c;
    }());
    QDir().mkpath(env.ctx.path(u"pic"_s));
    writePicture(env.ctx.path(u"pic/old.bmp"_s));
    const QString source = writePicture(env.dir.path() + u"/new.bmp"_s);
    test::ScriptedPrompter p;
    Tfrmxt_AddCustomer window(env.ctx, u"80001"_s, nullptr, &p);
    MemberPhotoPanel *photo = window.photoPanel();

    // A chooser that returns an empty string acts as a cancelled dialog.
    photo->setFileChooser([] { return QString(); });
    QTest::mouseDClick(photo->pictureLabel(), Qt::LeftButton);
    QCOMPARE(photo->photoName(), u"pic\\old.bmp"_s); // cancelling keeps the photo
    QVERIFY(photo->showsPicture());

    photo->setFileChooser([&] { return source; });
    QTest::mouseDClick(photo->pictureLabel(), Qt::LeftButton);
    // The chosen file is imported under a name stamped from the clock, 2026-12-13 10:00:00.
    QCOMPARE(photo->photoName(), u"pic\\20261213100000.bmp"_s);
    QVERIFY(QFile::exists(env.ctx.path(u"pic/20261213100000.bmp"_s)));
    QVERIFY(photo->showsPicture());

    photo->clearPicture(); // only what is shown
    QVERIFY(!photo->showsPicture());
    QCOMPARE(photo->photoName(), u"pic\\20261213100000.bmp"_s);
    // save() writes the photo name the panel holds, not what is shown, so the imported name
    // survives clearPicture.
    window.save();
    QCOMPARE(scalar(env.db(), u"SELECT sm2 FROM CustomerInfo"_s).toString(), u"pic\\20261213100000.bmp"_s);
}

void MemberWindowTest::noCameraIsReported()
{
    // The slot expects the no-camera message, so it can only run on a machine without a camera.
    if (!QMediaDevices::videoInputs().isEmpty())
        QSKIP("a camera is attached to this machine");
    test::TestEnv env;
    test::addMemberCard(env.db(), {});
    test::ScriptedPrompter p;
    Tfrmxt_AddCustomer window(env.ctx, u"80001"_s, nullptr, &p);
    window.photoPanel()->captureButton()->click();
    QCOMPARE(p.texts(), QStringList{u"没有找到摄像头,不能采集照片。"_s});
    QVERIFY(!window.photoPanel()->cameraRunning());
    p.clear();
    window.photoPanel()->saveButton()->click(); // nothing to save, nothing changes
    QVERIFY(p.entries.isEmpty());
    // The default card's photo name "1" is left as it was.
    QCOMPARE(window.photoPanel()->photoName(), u"1"_s);
}

void MemberWindowTest::saveRefusesAndSaves()
{
    test::TestEnv env;
    test::addMemberCard(env.db(), {});
    // Card 2 holds 222, so typing 222 into 80001 must be refused.
    test::addMemberCard(env.db(), [&] {
        test::MemberCard c;
        c.cardId = u"2"_s;
        c.identityNo = u"222"_s;
        return c;
    }());
    test::ScriptedPrompter p;
    Tfrmxt_AddCustomer window(env.ctx, u"80001"_s, nullptr, &p);
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    window.identityField()->setText(u"222"_s);
    // Focus is put on OK first so the test can see the refusal move it back to the identity field.
    window.okButton()->setFocus();
    window.okButton()->click();
    QCOMPARE(p.texts(), QStringList{u"身份证号码已经存在"_s});
    QCOMPARE(QApplication::focusWidget(), window.identityField());
    QVERIFY(window.isVisible());

    p.clear();
    window.identityField()->setText(u"333"_s);
    window.okButton()->click();
    QCOMPARE(p.texts(), QStringList{u"修改用户成功."_s});
    // The second click, with 333, saves, shows the success message and accepts the dialog.
    QCOMPARE(window.result(), int(QDialog::Accepted));
    QCOMPARE(scalar(env.db(), u"SELECT CPH FROM CustomerInfo WHERE CustomerID='80001'"_s).toString(), u"333"_s);
}

// A stored birthday that is no date shows as the field's default; saving the
// member without touching it keeps the stored text.
void MemberWindowTest::birthdayIsWrittenOnlyWhenChanged()
{
    test::TestEnv env;
    test::addMemberCard(env.db(), [&] {
        test::MemberCard c;
        c.birthday = u"1985/3/7"_s;
        return c;
    }());
    const auto birthday = [&] { return scalar(env.db(), u"SELECT BirthDay FROM CustomerInfo"_s).toString(); };
    test::ScriptedPrompter p;
    {
        // Each window lives in its own block, so it is destroyed before the stored value is read,
        // and the second window loads fresh from the database.
        Tfrmxt_AddCustomer window(env.ctx, u"80001"_s, nullptr, &p);
        child<QLineEdit>(window, "fedtName")->setText(u"张晓"_s);
        window.save();
        QCOMPARE(window.result(), int(QDialog::Accepted));
    }
    QCOMPARE(birthday(), u"1985/3/7"_s);
    {
        Tfrmxt_AddCustomer window(env.ctx, u"80001"_s, nullptr, &p);
        // Setting the date, even to the same day the stored text names, counts as a change and
        // rewrites it as 1985-03-07.
        child<QDateEdit>(window, "fdtpBirthday")->setDate(QDate(1985, 3, 7));
        window.save();
    }
    QCOMPARE(birthday(), u"1985-03-07"_s);
    // The name saved by the first window is not undone by the second save.
    QCOMPARE(scalar(env.db(), u"SELECT CustomerName FROM CustomerInfo"_s).toString(), u"张晓"_s);
}

QTEST_MAIN(MemberWindowTest)
#include "test_member_window.moc"
