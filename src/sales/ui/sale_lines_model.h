#pragma once

#include "sales/checkout.h"

#include <QAbstractTableModel>

#include <functional>

namespace hy {

// The lines grid of the till: the sale's lines, edited in place. An edit is
// handed to `onEdit`, which writes it through the engine and reloads.
class SaleLinesModel : public QAbstractTableModel {
public:
    using EditHandler = std::function<bool(qint64 lineId, checkout::LineColumn column, const QVariant &value)>;

    explicit SaleLinesModel(QObject *parent = nullptr) : QAbstractTableModel(parent) {}

    void setLines(QList<checkout::SaleLine> lines);
    const QList<checkout::SaleLine> &lines() const { return m_lines; }
    void setEditHandler(EditHandler h) { m_onEdit = std::move(h); }
    // No cell takes typing once the sale is settled.
    void setLocked(bool locked) { m_locked = locked; }

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;

private:
    QList<checkout::SaleLine> m_lines;
    EditHandler m_onEdit;
    bool m_locked = false;
};

} // namespace hy
