#pragma once

#include "message_box_prompter.h"

#include <QWidget>

#include <memory>

namespace hy {

// The prompter a window speaks through: the one handed in (a test's
// scripted prompter), else message boxes over the window, made on first use.
// Reads like a pointer: `*m_prompter`, `m_prompter->error(…)`.
class WindowPrompter {
public:
    explicit WindowPrompter(QWidget *window, Prompter *given = nullptr) : m_window(window), m_given(given) {}
    WindowPrompter(const WindowPrompter &) = delete;
    WindowPrompter &operator=(const WindowPrompter &) = delete;

    void set(Prompter *given) { m_given = given; }

    Prompter &operator*() const { return *get(); }
    Prompter *operator->() const { return get(); }
    Prompter *get() const
    {
        if (m_given)
            return m_given;
        if (!m_own)
            m_own = std::make_unique<MessageBoxPrompter>(m_window);
        return m_own.get();
    }

private:
    QWidget *m_window;
    Prompter *m_given;
    mutable std::unique_ptr<Prompter> m_own;
};

} // namespace hy
