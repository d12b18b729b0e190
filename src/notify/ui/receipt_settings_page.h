/*
 * Declares the receipt settings tab, which holds references to the AppContext and Prompter it was
 * built with and one Group of widget pointers per receipt kind.
 */
#pragma once

#include "notify/receipt_settings.h"

#include <QWidget>

#include <array>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace hy {

class AppContext;
class Prompter;

// The "小票设置" tab: receipt printer, feed lines and the three receipt templates.
class ReceiptSettingsPage : public QWidget {
    Q_OBJECT
public:
    // ctx and prompter are held by reference, so both must outlive the page.
    ReceiptSettingsPage(AppContext &ctx, Prompter &prompter, QWidget *parent = nullptr);

    // Fills the printer list and reads the three templates.
    void reload();
    ReceiptSettings values() const;

    QComboBox *printerList() const { return m_printer; }

signals:
    // Saved successfully: the window closes.
    void saved();

private:
    // Pointers to one group's widgets, owned by their Qt parents; option1 and option2 stay null
    // for a group built without options.
    struct Group {
        QCheckBox *autoPrint = nullptr;
        QLineEdit *copies = nullptr;
        QLineEdit *title1 = nullptr;
        QLineEdit *title2 = nullptr;
        QLineEdit *foot1 = nullptr;
        QLineEdit *foot2 = nullptr;
        QCheckBox *option1 = nullptr;
        QCheckBox *option2 = nullptr;
    };
    QWidget *buildGroup(Group &g, const QString &caption, const QString &autoPrintText, const QString &option1Text,
                        const QString &option2Text);
    // Static because they touch only the given Group and settings.
    static void showGroup(const Group &g, const ReceiptSettings::Group &s);
    static void readGroup(const Group &g, ReceiptSettings::Group &s);
    void saveClicked();

    AppContext &m_ctx;
    Prompter &m_prompter;
    QComboBox *m_printer = nullptr;
    QSpinBox *m_feedLines = nullptr;
    Group m_issue;
    Group m_recharge;
    Group m_sale;
    QPushButton *m_save = nullptr;
};

} // namespace hy
