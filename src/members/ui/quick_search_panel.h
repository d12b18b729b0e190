#pragma once

#include <QStringList>
#include <QWidget>

class QComboBox;
class QLineEdit;

namespace hy {

// The bottom panel of the member and card lists:
// "快速定位(选择字段，然后输入关键字按回车键)", a field choice and a value;
// Enter in the value asks for the search.
class QuickSearchPanel : public QWidget {
    Q_OBJECT
public:
    QuickSearchPanel(const QStringList &choices, QWidget *parent = nullptr);

    QComboBox *choiceField() const { return m_choice; }
    QLineEdit *valueField() const { return m_value; }

signals:
    void searchRequested(const QString &choice, const QString &value);

private:
    QComboBox *m_choice;
    QLineEdit *m_value;
};

} // namespace hy
