#pragma once

#include <QHash>
#include <QString>

namespace hy {

// Reads config.ini: [section] headers and key=value lines. The file is
// UTF-8; a file that is not valid UTF-8 is read as GBK, as written by the
// shop's older tills. Broken lines are skipped; a missing file or key reads
// as empty text. Never written by the till.
class IniFile {
public:
    IniFile() = default;
    explicit IniFile(const QString &path) { load(path); }

    bool load(const QString &path);
    void parse(const QByteArray &bytes);

    QString value(const QString &section, const QString &key, const QString &fallback = {}) const;
    bool contains(const QString &section, const QString &key) const;

private:
    QHash<QString, QHash<QString, QString>> m_sections;
};

} // namespace hy
