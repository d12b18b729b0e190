/*
 * Reads a key=value file into a map from lower-cased section names to lower-cased keys, so lookups
 * ignore case; load reads the file, parse decodes and splits it, and value and contains look up
 * one pair.
 */
#include "ini_file.h"

#include "text_format.h"

#include <QFile>
#include <QStringDecoder>

namespace hy {

bool IniFile::load(const QString &path)
{
    m_sections.clear();
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    parse(f.readAll());
    return true;
}

void IniFile::parse(const QByteArray &raw)
{
    m_sections.clear();
    QByteArray bytes = raw;
    // The UTF-8 byte order mark is dropped before either decoding, so it never sticks to the first
    // line.
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    // A stateless decoder's hasError covers the whole buffer, so a single invalid sequence makes
    // the entire text be decoded again as GBK.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(bytes);
    if (utf8.hasError())
        text = gbk::decode(bytes);

    QString section;
    const auto lines = text.split(QLatin1Char('\n'));
    for (QString line : lines) {
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')) || line.startsWith(QLatin1Char('#')))
            continue;
        if (line.startsWith(QLatin1Char('['))) {
            const int end = line.indexOf(QLatin1Char(']'));
            // For "[]" or a line with no "]", end is 1 or -1, so the current section stays; keys
            // before any header go to the empty-named section.
            if (end > 1)
                section = line.mid(1, end - 1).trimmed();
            continue;
        }
        const int eq = line.indexOf(QLatin1Char('='));
        // Lines with no "=" or starting with "=" are skipped; a repeated key overwrites the
        // earlier value.
        if (eq <= 0)
            continue;
        const QString key = line.left(eq).trimmed();
        if (key.isEmpty())
            continue;
        m_sections[section.toLower()][key.toLower()] = line.mid(eq + 1).trimmed();
    }
}

QString IniFile::value(const QString &section, const QString &key, const QString &fallback) const
{
    const auto s = m_sections.constFind(section.toLower());
    if (s == m_sections.constEnd())
        return fallback;
    const auto v = s->constFind(key.toLower());
    return v == s->constEnd() ? fallback : *v;
}

bool IniFile::contains(const QString &section, const QString &key) const
{
    const auto s = m_sections.constFind(section.toLower());
    return s != m_sections.constEnd() && s->contains(key.toLower());
}

} // namespace hy
