/*
 * Declares the message-box prompter. Its parent is kept in a QPointer, so once the window is
 * deleted, boxes open with no parent instead of a dangling one.
 */
#pragma once

#include "core/prompter.h"

#include <QPointer>
#include <QWidget>

namespace hy {

// Prompter that shows modal message boxes over `parent`.
class MessageBoxPrompter : public Prompter {
public:
    explicit MessageBoxPrompter(QWidget *parent = nullptr) : m_parent(parent) {}
    void message(const QString &text, const QString &caption, Icon icon) override;
    bool question(const QString &text, const QString &caption, Icon icon) override;
    bool questionDefaultNo(const QString &text, const QString &caption, Icon icon) override;

private:
    QPointer<QWidget> m_parent;
};

} // namespace hy
