#pragma once

#include <QString>
#include <stdexcept>

namespace hy {

// A database statement failed. Carries the engine's text for the error box
// and, from a server, its SQLSTATE code.
class DbError : public std::runtime_error {
public:
    explicit DbError(const QString &text, const QString &code = {})
        : std::runtime_error(text.toStdString()), m_text(text), m_code(code)
    {
    }
    const QString &text() const { return m_text; }
    const QString &code() const { return m_code; }
    // The server gave up the transaction for another one's sake
    // (serialization failure, deadlock): run again, it may well work.
    bool retryable() const { return m_code == QLatin1String("40001") || m_code == QLatin1String("40P01"); }

private:
    QString m_text;
    QString m_code;
};

} // namespace hy
