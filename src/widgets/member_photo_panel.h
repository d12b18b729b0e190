#pragma once

#include <QFrame>
#include <QString>

#include <functional>
#include <memory>

class QCamera;
class QImage;
class QImageCapture;
class QLabel;
class QMediaCaptureSession;
class QPushButton;
class QVideoWidget;

namespace hy {

class AppContext;
class Prompter;

// The photo of the member window and of card issue: the picture (double
// click or "选取图片" chooses a file, "清除图片" clears what is shown), and
// the camera buttons "采集(&J)" (live preview in the photo area) and
// "保存(&S)" (the current frame saved as a bitmap). Holds the photo name
// that is stored in sm2.
class MemberPhotoPanel : public QFrame {
    Q_OBJECT
public:
    enum class CameraNames {
        Leading, // "\pic\…" (member window)
        Plain,   // "pic\…" (card issue)
    };

    MemberPhotoPanel(AppContext &ctx, Prompter &prompter, CameraNames names, QWidget *parent = nullptr);
    ~MemberPhotoPanel() override;

    static constexpr int photoWidth = 126;
    static constexpr int photoHeight = 120;

    // The stored name and the picture it names (none when the file is missing).
    void setPhotoName(const QString &name);
    QString photoName() const { return m_name; }
    bool showsPicture() const;

    QPushButton *captureButton() const { return m_capture; }
    QPushButton *saveButton() const { return m_save; }
    QLabel *pictureLabel() const { return m_picture; }

    // "选取图片": `chooser` stands in for the file dialog in tests (it returns
    // the chosen file, or an empty text when the operator cancels).
    void choosePicture();
    void setFileChooser(std::function<QString()> chooser) { m_chooser = std::move(chooser); }
    void clearPicture();
    // "采集(&J)" and "保存(&S)".
    void startCamera();
    void saveFrame();
    bool cameraRunning() const;

signals:
    void photoChanged(const QString &name);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void showFile(const QString &file);
    void stopCamera();
    void frameCaptured(int id, const QImage &frame);

    AppContext &m_ctx;
    Prompter &m_prompter;
    CameraNames m_names;
    QString m_name;
    QString m_pendingName; // camera frame on its way
    QLabel *m_picture = nullptr;
    QPushButton *m_capture = nullptr;
    QPushButton *m_save = nullptr;
    std::function<QString()> m_chooser;
    std::unique_ptr<QMediaCaptureSession> m_session;
    std::unique_ptr<QCamera> m_camera;
    std::unique_ptr<QImageCapture> m_imageCapture;
    QVideoWidget *m_preview = nullptr;
};

} // namespace hy
