#pragma once

#include <QIdentityProxyModel>
#include <QPointer>
#include <QStyledItemDelegate>

#include <functional>

namespace hy {

class QueryTableModel;

// The stock-take grid over the list's model: the count and remark columns
// are editable, rows with a shortage have their own background, and each
// edit is handed to `writeBack`, which stores it and updates the list.
class StockTakeGridModel : public QIdentityProxyModel {
    Q_OBJECT
public:
    using WriteBack = std::function<bool(int row, const QString &field, const QVariant &value)>;

    StockTakeGridModel(QueryTableModel *source, WriteBack writeBack, QObject *parent = nullptr);

    // Field of grid column `column` ("" when none).
    QString field(int column) const;
    bool isEditable(int column) const;

    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;

private:
    QueryTableModel *m_source;
    WriteBack m_writeBack;
};

// Editor of the count column: two decimals, any sign; remembers the open
// editor so that a count still being typed can be saved.
class CountDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    // Saves and closes the open editor, if any.
    void commitOpen();

private:
    mutable QPointer<QWidget> m_editor;
};

} // namespace hy
