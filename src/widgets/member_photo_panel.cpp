/*
 * Shows a member's photo in a fixed-size label and lets the operator replace it with a chosen file
 * or a camera frame. A stored name in m_name is resolved through memberphoto::existingFile and
 * drawn by showFile. choosePicture and frameCaptured adopt a new name only after its file has been
 * written, then emit photoChanged. The camera path runs in order: startCamera builds a session,
 * camera, capture object and a preview laid over the picture; saveFrame reserves a name in
 * m_pendingName and requests a capture; frameCaptured writes that frame. stopCamera tears all of
 * it down, and it runs before each start and in the destructor.
 */
#include "member_photo_panel.h"

#include "core/app_context.h"
#include "core/prompter.h"
#include "members/member_photo.h"

#include <QCamera>
#include <QContextMenuEvent>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QImage>
#include <QImageCapture>
#include <QLabel>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QMenu>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>
#include <QVideoWidget>

namespace hy {

// m_names is only read by saveFrame, to pick which naming scheme a camera frame gets.
MemberPhotoPanel::MemberPhotoPanel(AppContext &ctx, Prompter &prompter, CameraNames names, QWidget *parent)
    : QFrame(parent), m_ctx(ctx), m_prompter(prompter), m_names(names)
{
    setObjectName(QStringLiteral("photoPanel"));
    m_picture = new QLabel(this);
    m_picture->setObjectName(QStringLiteral("fimgPhoto"));
    m_picture->setFixedSize(photoWidth, photoHeight);
    m_picture->setFrameShape(QFrame::Box);
    m_picture->setAlignment(Qt::AlignCenter);
    m_picture->setScaledContents(true);
    m_picture->setToolTip(QStringLiteral("双击可选择图片"));
    // The filter sends double clicks and context-menu requests on the label to this panel's
    // eventFilter, which opens the chooser or the menu.
    m_picture->installEventFilter(this);
    m_picture->setContextMenuPolicy(Qt::DefaultContextMenu);

    auto *hint = new QLabel(QStringLiteral("双击可选择图片"), this);
    hint->setObjectName(QStringLiteral("lblPhotoHint"));
    hint->setStyleSheet(QStringLiteral("color: #1f4e9c;"));

    m_capture = new QPushButton(QStringLiteral("采集(&J)"), this);
    m_capture->setObjectName(QStringLiteral("fbtnCapture"));
    m_save = new QPushButton(QStringLiteral("保存(&S)"), this);
    m_save->setObjectName(QStringLiteral("fbtnSaveFrame"));
    // With auto-default off, Enter in an enclosing dialog does not press these buttons, and
    // TabFocus keeps a mouse click from taking focus away from the form's fields.
    for (QPushButton *b : {m_capture, m_save}) {
        b->setAutoDefault(false);
        b->setFocusPolicy(Qt::TabFocus);
    }
    connect(m_capture, &QPushButton::clicked, this, &MemberPhotoPanel::startCamera);
    connect(m_save, &QPushButton::clicked, this, &MemberPhotoPanel::saveFrame);

    auto *buttons = new QHBoxLayout;
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->addWidget(m_capture);
    buttons->addWidget(m_save);
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(4);
    root->addWidget(m_picture, 0, Qt::AlignHCenter);
    root->addWidget(hint, 0, Qt::AlignHCenter);
    root->addLayout(buttons);
}

// stopCamera detaches the preview, camera and capture object from the session before any of them
// is destroyed.
MemberPhotoPanel::~MemberPhotoPanel()
{
    stopCamera();
}

// m_name takes the given name even when its file is missing or unreadable, so the picture can be
// blank while photoName is not.
void MemberPhotoPanel::setPhotoName(const QString &name)
{
    m_name = name;
    showFile(memberphoto::existingFile(m_ctx, name));
}

// Turns false after clearPicture while photoName stays set.
bool MemberPhotoPanel::showsPicture() const
{
    return !m_picture->pixmap().isNull();
}

// An empty path skips loading. A file that fails to load clears the label too, so the previous
// member's picture never stays on screen.
void MemberPhotoPanel::showFile(const QString &file)
{
    QPixmap pixmap;
    if (!file.isEmpty())
        pixmap.load(file);
    if (pixmap.isNull())
        m_picture->clear();
    else
        m_picture->setPixmap(pixmap);
}

// The new name is taken from the context clock before the dialog opens. A cancel or a failed
// import returns early, leaving both the old name and the old picture.
void MemberPhotoPanel::choosePicture()
{
    const QString name = memberphoto::newName(m_ctx.now());
    const QString file = m_chooser
                             ? m_chooser()
                             : QFileDialog::getOpenFileName(this, QString(), m_ctx.programDir,
                                                            QStringLiteral("Bitmaps (*.bmp);;JPEG Image File (*.jpg)"));
    // Cancelling keeps the photo the member has.
    if (file.isEmpty())
        return;
    if (!memberphoto::importPicture(m_ctx, m_prompter, file, name))
        return;
    m_name = name;
    // The picture is reloaded from where the import stored it, so the label shows the stored copy
    // and not the chosen source file.
    showFile(memberphoto::existingFile(m_ctx, name));
    emit photoChanged(m_name);
}

void MemberPhotoPanel::clearPicture()
{
    // Only what is shown: the stored name stays.
    m_picture->clear();
}

bool MemberPhotoPanel::cameraRunning() const
{
    return m_camera && m_camera->isActive();
}

void MemberPhotoPanel::startCamera()
{
    // Tearing down first means a second press on 采集 replaces the running camera instead of adding
    // another. With no video input, nothing is created.
    stopCamera();
    const QCameraDevice device = QMediaDevices::defaultVideoInput();
    if (device.isNull()) {
        m_prompter.info(QStringLiteral("没有找到摄像头,不能采集照片。"));
        return;
    }
    m_session = std::make_unique<QMediaCaptureSession>();
    m_camera = std::make_unique<QCamera>(device);
    m_imageCapture = std::make_unique<QImageCapture>();
    // The preview is a child widget placed exactly over the picture label, so it hides the photo
    // until stopCamera deletes it.
    m_preview = new QVideoWidget(this);
    m_preview->setObjectName(QStringLiteral("cameraPreview"));
    m_preview->setGeometry(m_picture->geometry());
    m_preview->show();
    m_session->setCamera(m_camera.get());
    m_session->setImageCapture(m_imageCapture.get());
    m_session->setVideoOutput(m_preview);
    // The capture result arrives later, through this connection, and not from capture() itself.
    connect(m_imageCapture.get(), &QImageCapture::imageCaptured, this, &MemberPhotoPanel::frameCaptured);
    // Any camera error tears the camera down and shows the operator the error text.
    connect(m_camera.get(), &QCamera::errorOccurred, this, [this](QCamera::Error, const QString &text) {
        stopCamera();
        m_prompter.info(QStringLiteral("摄像头不能使用：") + text);
    });
    m_camera->start();
}

void MemberPhotoPanel::saveFrame()
{
    // Presses are ignored until the camera is active and the capture object reports ready, for
    // example while the camera is still starting.
    if (!cameraRunning() || !m_imageCapture->isReadyForCapture())
        return;
    m_pendingName =
        m_names == CameraNames::Leading ? memberphoto::newCameraName(m_ctx.now()) : memberphoto::newName(m_ctx.now());
    m_imageCapture->capture();
}

void MemberPhotoPanel::frameCaptured(int, const QImage &frame)
{
    // Taking and clearing the pending name at once means a captured image with no request behind
    // it, or a second one for the same request, is dropped.
    const QString name = std::exchange(m_pendingName, QString());
    if (name.isEmpty())
        return;
    const QString file = memberphoto::path(m_ctx, name);
    // The folder of the target path is created first, because the save below does not create
    // directories.
    QDir().mkpath(QFileInfo(file).absolutePath());
    // The frame is converted to 24-bit RGB and written as BMP. On failure, m_name and the shown
    // picture are left as they were.
    if (!frame.convertToFormat(QImage::Format_RGB888).save(file, "BMP")) {
        m_prompter.info(QStringLiteral("打开文件错误。"));
        return;
    }
    m_name = name;
    showFile(file);
    emit photoChanged(m_name);
}

// Each step tolerates a camera that never started, since the pointers are null then. Outputs are
// detached from the session before the preview and the media objects are destroyed.
void MemberPhotoPanel::stopCamera()
{
    if (m_camera)
        m_camera->stop();
    if (m_session) {
        m_session->setVideoOutput(nullptr);
        m_session->setCamera(nullptr);
        m_session->setImageCapture(nullptr);
    }
    delete m_preview;
    m_preview = nullptr;
    m_imageCapture.reset();
    m_camera.reset();
    m_session.reset();
}

bool MemberPhotoPanel::eventFilter(QObject *watched, QEvent *event)
{
    // Only events on the picture label are handled. Returning true consumes them, so the label
    // does no handling of its own.
    if (watched == m_picture) {
        if (event->type() == QEvent::MouseButtonDblClick) {
            choosePicture();
            return true;
        }
        if (event->type() == QEvent::ContextMenu) {
            QMenu menu(this);
            menu.addAction(QStringLiteral("选取图片"), this, &MemberPhotoPanel::choosePicture);
            menu.addAction(QStringLiteral("清除图片"), this, &MemberPhotoPanel::clearPicture);
            // The menu runs modally at the screen position where the context-menu request was
            // made.
            menu.exec(static_cast<QContextMenuEvent *>(event)->globalPos());
            return true;
        }
    }
    return QFrame::eventFilter(watched, event);
}

} // namespace hy
