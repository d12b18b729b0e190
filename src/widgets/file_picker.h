#pragma once

#include <QObject>
#include <QString>

class QLineEdit;
class QPushButton;
class QWidget;

namespace hy {

// A file name typed or picked: the field ("fedtFile") and beside it "选择"
// ("fbtnChoose"), which picks the name in a file dialog captioned with the
// window's title and opened at the name typed. A file to write gets
// `defaultSuffix` when the name picked has no extension; a file to read must
// exist. The window places the two in its layout.
class FilePicker : public QObject {
    Q_OBJECT
public:
    enum class Purpose { Write, Read };

    FilePicker(QWidget *parent, Purpose purpose, QString filter, QString defaultSuffix = {});

    QLineEdit *field() const { return m_field; }
    QPushButton *chooseButton() const { return m_choose; }
    QString fileName() const;

    // "选择".
    void choose();

private:
    Purpose m_purpose;
    QString m_filter;
    QString m_defaultSuffix;
    QLineEdit *m_field;
    QPushButton *m_choose;
};

} // namespace hy
