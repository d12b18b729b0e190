#pragma once

#include <QString>

namespace hy {

enum class Icon { None, Information, Warning, Error, Question };

// The only way engine operations talk to the operator. Windows pass a
// message-box prompter; tests pass a scripted one that records every text.
class Prompter {
public:
    virtual ~Prompter() = default;
    virtual void message(const QString &text, const QString &caption, Icon icon) = 0;
    // Yes/No question; true only for Yes.
    virtual bool question(const QString &text, const QString &caption, Icon icon) = 0;
    // The same question with No as the default answer (delete questions).
    virtual bool questionDefaultNo(const QString &text, const QString &caption, Icon icon)
    {
        return question(text, caption, icon);
    }

    void info(const QString &text, const QString &caption = sysCaption()) { message(text, caption, Icon::Information); }
    void warn(const QString &text, const QString &caption = sysCaption()) { message(text, caption, Icon::Warning); }
    void error(const QString &text, const QString &caption = sysCaption()) { message(text, caption, Icon::Error); }
    bool ask(const QString &text, const QString &caption = sysCaption(), Icon icon = Icon::Information)
    {
        return question(text, caption, icon);
    }
    bool askDefaultNo(const QString &text, const QString &caption = sysCaption(), Icon icon = Icon::Question)
    {
        return questionDefaultNo(text, caption, icon);
    }

    static QString sysCaption() { return QStringLiteral("系统提示"); }
};

// Result of an engine operation: whether it went through and, when it was
// refused, the field the window should put the focus on.
struct Outcome {
    bool ok = false;
    QString focus;
    static Outcome success() { return {true, {}}; }
    static Outcome refused(QString field = {}) { return {false, std::move(field)}; }
    explicit operator bool() const { return ok; }
};

} // namespace hy
