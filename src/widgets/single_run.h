#pragma once

#include <QPointer>
#include <QPushButton>

#include <utility>

namespace hy {

// Runs a window's operation once at a time: while it is under way (a
// question or message on screen, a receipt printing) its button is disabled
// and a second press, or the key that presses it, does nothing.
class SingleRun {
public:
    explicit SingleRun(QPushButton *button = nullptr) : m_button(button) {}
    void setButton(QPushButton *button) { m_button = button; }

    // Runs `operation` unless one is under way; false when it did not run.
    template <typename Operation>
    bool run(Operation &&operation)
    {
        if (m_busy)
            return false;
        m_busy = true;
        setEnabled(false);
        std::forward<Operation>(operation)();
        m_busy = false;
        setEnabled(true);
        return true;
    }

private:
    void setEnabled(bool enabled)
    {
        if (m_button)
            m_button->setEnabled(enabled);
    }

    QPointer<QPushButton> m_button;
    bool m_busy = false;
};

} // namespace hy
