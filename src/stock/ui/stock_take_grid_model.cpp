/*
 * Wraps the stock-take QueryTableModel in a proxy that makes the count and remark columns
 * editable. It also gives a light red background to rows whose difference is below zero. Columns
 * are matched to fields through the source's column list. Edits are not written to the source but
 * passed to WriteBack, which must store them and update the source.
 */
#include "stock_take_grid_model.h"

#include "core/query_table_model.h"
#include "stock/stock_take.h"

#include <QBrush>
#include <QColor>
#include <QDoubleSpinBox>
#include <QLineEdit>

namespace hy {

StockTakeGridModel::StockTakeGridModel(QueryTableModel *source, WriteBack writeBack, QObject *parent)
    : QIdentityProxyModel(parent), m_source(source), m_writeBack(std::move(writeBack))
{
    setSourceModel(source);
}

QString StockTakeGridModel::field(int column) const
{
    const auto &cols = m_source->columns();
    return column >= 0 && column < static_cast<int>(cols.size()) ? cols[static_cast<size_t>(column)].field : QString();
}

bool StockTakeGridModel::isEditable(int column) const
{
    const QString f = field(column);
    return f == stocktake::countField() || f == stocktake::remarkField();
}

Qt::ItemFlags StockTakeGridModel::flags(const QModelIndex &index) const
{
    Qt::ItemFlags f = QIdentityProxyModel::flags(index);
    if (index.isValid() && isEditable(index.column()))
        f |= Qt::ItemIsEditable;
    return f;
}

QVariant StockTakeGridModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    if (role == Qt::EditRole && isEditable(index.column())) {
        const QVariant v = m_source->value(index.row(), field(index.column()));
        // The count is edited as a double and the remark as text; CountDelegate picks its editor
        // from this type.
        if (field(index.column()) == stocktake::countField())
            return v.toDouble();
        return v.toString();
    }
    if (role == Qt::BackgroundRole && m_source->value(index.row(), stocktake::differenceField()).toDouble() < 0)
        return QBrush(QColor(255, 214, 214));
    return QIdentityProxyModel::data(index, role);
}

bool StockTakeGridModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role != Qt::EditRole || !index.isValid() || !isEditable(index.column()))
        return false;
    // Without a WriteBack no edit is accepted; the callback's result decides whether the view
    // keeps the value.
    return m_writeBack && m_writeBack(index.row(), field(index.column()), value);
}

QWidget *CountDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                                     const QModelIndex &index) const
{
    QWidget *editor = nullptr;
    // A double edit value means the count column and gets a spin box; any other cell gets a line
    // edit of at most 50 characters.
    if (index.data(Qt::EditRole).typeId() == QMetaType::Double) {
        auto *box = new QDoubleSpinBox(parent);
        box->setRange(0.0, 1000000000.0); // nothing is counted below zero
        box->setDecimals(2);
        box->setButtonSymbols(QAbstractSpinBox::NoButtons);
        box->setAlignment(Qt::AlignRight);
        box->setGroupSeparatorShown(false);
        editor = box;
    } else {
        auto *line = new QLineEdit(parent);
        line->setMaxLength(50);
        editor = line;
    }
    editor->setAutoFillBackground(true);
    Q_UNUSED(option);
    // The QPointer becomes null if the view destroys the editor, so commitOpen does not touch a
    // deleted widget.
    m_editor = editor;
    return editor;
}

void CountDelegate::commitOpen()
{
    if (!m_editor)
        return;
    QWidget *editor = m_editor;
    // Cleared before the signals are emitted, so a second call made while closing does nothing.
    m_editor = nullptr;
    if (auto *box = qobject_cast<QDoubleSpinBox *>(editor))
        box->interpretText();
    emit commitData(editor);
    emit closeEditor(editor, QAbstractItemDelegate::NoHint);
}

} // namespace hy
