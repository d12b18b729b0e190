#pragma once

#include "app/app_context.h"
#include "app/prompter.h"

#include <QDialog>

#include <memory>

class QLineEdit;
class QPushButton;

namespace hy {

class CardReader;

// The key the till presents to its cards: one masked field prefilled with
// the key in use. On "确定(&O)" the key is stored and used at once by the
// context and the reader.
class CardKeyDialog : public QDialog {
    Q_OBJECT
public:
    QLineEdit *keyField() const { return m_key; }
    QPushButton *okButton() const { return m_ok; }

protected:
    CardKeyDialog(AppContext &ctx, CardReader &reader, QString cardKind, const QString &title,
                  const QString &label, QWidget *parent, Prompter *prompter);

private:
    void confirm();

    AppContext &m_ctx;
    CardReader &m_reader;
    QString m_cardKind;
    std::unique_ptr<Prompter> m_ownPrompter;
    Prompter *m_prompter = nullptr;
    QLineEdit *m_key = nullptr;
    QPushButton *m_ok = nullptr;
};

// "4442卡密码"
class TfrmKInitPass : public CardKeyDialog {
    Q_OBJECT
public:
    TfrmKInitPass(AppContext &ctx, CardReader &reader, QWidget *parent = nullptr, Prompter *prompter = nullptr);
};

// "M1卡密码"
class TfrmKInitm1Pass : public CardKeyDialog {
    Q_OBJECT
public:
    TfrmKInitm1Pass(AppContext &ctx, CardReader &reader, QWidget *parent = nullptr, Prompter *prompter = nullptr);
};

// The main window's "卡密码": the window of the card kind in use; nothing
// for the kinds typed at the keyboard.
void openCardKeyWindow(AppContext &ctx, QWidget *parent);
void openCardKeyWindow(AppContext &ctx, QWidget *parent, CardReader &reader);

} // namespace hy
