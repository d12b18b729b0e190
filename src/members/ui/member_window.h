#pragma once

#include "members/member_record.h"
#include "widgets/window_prompter.h"

#include <QDialog>

#include <memory>

class QComboBox;
class QDateEdit;
class QLineEdit;
class QPushButton;

namespace hy {

class AppContext;
class MemberPhotoPanel;
class Prompter;

// "修改会员信息": one member's details and photo. Opened for the member
// whose key is given; "确定(&O)" saves and closes with OK.
class Tfrmxt_AddCustomer : public QDialog {
    Q_OBJECT
public:
    Tfrmxt_AddCustomer(AppContext &ctx, QString customerId, QWidget *parent = nullptr, Prompter *prompter = nullptr);
    ~Tfrmxt_AddCustomer() override;

    MemberRecord record() const;
    void save();

    QLineEdit *identityField() const { return m_identityNo; }
    MemberPhotoPanel *photoPanel() const { return m_photo; }
    QPushButton *okButton() const { return m_ok; }

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void buildUi();
    void load();
    QList<QWidget *> enterOrder() const;

    AppContext &m_ctx;
    QString m_customerId;
    QString m_loadedIdentityNo;
    WindowPrompter m_prompter{this};

    QLineEdit *m_identityNo = nullptr;
    QLineEdit *m_name = nullptr;
    QComboBox *m_sex = nullptr;
    MemberPhotoPanel *m_photo = nullptr;
    QLineEdit *m_mobile = nullptr;
    QLineEdit *m_company = nullptr;
    QLineEdit *m_job = nullptr;
    QLineEdit *m_address = nullptr;
    QLineEdit *m_postalCode = nullptr;
    QLineEdit *m_telephone = nullptr;
    QLineEdit *m_email = nullptr;
    QDateEdit *m_birthday = nullptr;
    QDate m_shownBirthday; // the birthday field as the member was loaded into it
    QLineEdit *m_qq = nullptr;
    QLineEdit *m_anniversary = nullptr;
    QPushButton *m_ok = nullptr;
    QPushButton *m_cancel = nullptr;
};

// Opens the member window for member `customerId`; true when it was saved.
bool editMember(AppContext &ctx, QWidget *parent, const QString &customerId);

} // namespace hy
