/*
 * Lays out a caption, a combo box of the given choices and a value box in one row. Enter in the
 * value box emits searchRequested with the chosen text and the value, and the listener does the
 * search.
 */
#include "quick_search_panel.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>

namespace hy {

QuickSearchPanel::QuickSearchPanel(const QStringList &choices, QWidget *parent) : QWidget(parent)
{
    m_choice = new QComboBox(this);
    m_choice->setObjectName(QStringLiteral("cbField"));
    m_choice->addItems(choices);
    m_value = new QLineEdit(this);
    m_value->setObjectName(QStringLiteral("fedtValue"));
    auto *label = new QLabel(QStringLiteral("快速定位(选择字段，然后输入关键字按回车键)"), this);
    label->setBuddy(m_choice);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(8, 4, 8, 4);
    row->addWidget(label);
    row->addWidget(m_choice);
    row->addWidget(m_value, 1);
    connect(m_value, &QLineEdit::returnPressed, this, [this] {
        // Index -1 means an empty choice list, so nothing is emitted.
        if (m_choice->currentIndex() >= 0)
            emit searchRequested(m_choice->currentText(), m_value->text());
    });
}

} // namespace hy
