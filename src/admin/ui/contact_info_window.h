#pragma once

#include "admin/contact_info.h"
#include "widgets/window_prompter.h"

#include <QDialog>

#include <memory>

class QLabel;
class QLineEdit;
class QPushButton;

namespace hy {

// "联系信息": the shop's texts shown by the login and the main window.
// The picture names are shown as read-only fields.
class TfrmsysSet : public QDialog {
    Q_OBJECT
public:
    explicit TfrmsysSet(AppContext &ctx, QWidget *parent = nullptr, Prompter *prompter = nullptr);
    ~TfrmsysSet() override;

    QPushButton *saveButton() const { return m_save; }
    QLineEdit *field(const char *column) const;
    // The save button.
    void save();

protected:
    // The second variant shows the picture names as labels and saves on F5.
    enum class Variant { Fields, Labels };
    TfrmsysSet(AppContext &ctx, Variant variant, QWidget *parent, Prompter *prompter);
    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void build();

    AppContext &m_ctx;
    Variant m_variant;
    WindowPrompter m_prompter{this};
    QList<QPair<const char *, QLineEdit *>> m_fields;
    QString m_dltp;
    QString m_pjtp;
    QPushButton *m_save = nullptr;
};

// The main window's "公司信息".
void openContactInfo(AppContext &ctx, QWidget *parent);

} // namespace hy
