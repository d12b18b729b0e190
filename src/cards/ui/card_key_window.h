#pragma once

#include "core/app_context.h"
#include "core/prompter.h"
#include "widgets/window_prompter.h"

#include <QDialog>

#include <memory>

class QLineEdit;
class QPushButton;

namespace hy {

// The key the till presents to its cards: one masked field prefilled with
// the key in use. On "确定(&O)" the key is stored and used at once by the
// context and its reader.
class CardKeyDialog : public QDialog {
    Q_OBJECT
public:
    QLineEdit *keyField() const { return m_key; }
    QPushButton *okButton() const { return m_ok; }

protected:
    CardKeyDialog(AppContext &ctx, QString cardKind, const QString &title, const QString &label, QWidget *parent,
                  Prompter *prompter);

private:
    void confirm();

    AppContext &m_ctx;
    QString m_cardKind;
    WindowPrompter m_prompter{this};
    QLineEdit *m_key = nullptr;
    QPushButton *m_ok = nullptr;
};

// "4442卡密码"
class TfrmKInitPass : public CardKeyDialog {
    Q_OBJECT
public:
    explicit TfrmKInitPass(AppContext &ctx, QWidget *parent = nullptr, Prompter *prompter = nullptr);
};

// "M1卡密码"
class TfrmKInitm1Pass : public CardKeyDialog {
    Q_OBJECT
public:
    explicit TfrmKInitm1Pass(AppContext &ctx, QWidget *parent = nullptr, Prompter *prompter = nullptr);
};

// The main window's "卡密码": the window of the card kind in use; nothing
// for the kinds typed at the keyboard.
void openCardKeyWindow(AppContext &ctx, QWidget *parent);

} // namespace hy
