#pragma once

#include <QString>
#include <stdexcept>

namespace hy {

// A database statement failed. Carries the engine's text for the error box.
class DbError : public std::runtime_error {
public:
    explicit DbError(const QString &text) : std::runtime_error(text.toStdString()), m_text(text) {}
    const QString &text() const { return m_text; }

private:
    QString m_text;
};

} // namespace hy
