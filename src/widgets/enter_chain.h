#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>

namespace hy {

// Enter in a field moves the focus to the next enabled field of the chain;
// Enter in the last one runs `onLast` (the window's main button). A field
// may have its own Enter handler that returns true when the focus should
// move on.
class EnterChain : public QObject {
    Q_OBJECT
public:
    explicit EnterChain(QObject *parent = nullptr) : QObject(parent) {}

    void setFields(const QList<QWidget *> &fields);
    void setOnLast(std::function<void()> onLast) { m_onLast = std::move(onLast); }
    void setHandler(QWidget *field, std::function<bool()> handler);

    // What Enter in `field` does.
    void enterIn(QWidget *field);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QList<QPointer<QWidget>> m_fields;
    QList<QPair<QPointer<QWidget>, std::function<bool()>>> m_handlers;
    std::function<void()> m_onLast;
};

} // namespace hy
