/*
 * Converts text to and from GBK through iconv, rounds money amounts, and formats numbers and
 * date-times for display and storage. Every gbk function goes through convert(). byteLength and
 * leftBytes count bytes exactly as encode() writes them, '?' included. money::round2 underlies
 * toCents and fmt::fixed2, and the fixed formats turn a negative zero into plain zero.
 */
#include "text_format.h"

#include <QLocale>

#include <cerrno>
#include <cmath>
#include <iconv.h>

namespace hy {

namespace {

// Converts with iconv; returns false when the input is not valid in `from`.
bool convert(const char *to, const char *from, const QByteArray &in, QByteArray *out)
{
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1))
        return false;
    QByteArray result;
    // The output buffer starts at twice the input plus 16 bytes, so 10 input bytes give 36. It
    // doubles on E2BIG while keeping the offset already written. Any other iconv error, including
    // a truncated final sequence, fails the call.
    result.resize(in.size() * 2 + 16);
    char *src = const_cast<char *>(in.constData());
    size_t srcLeft = static_cast<size_t>(in.size());
    char *dst = result.data();
    size_t dstLeft = static_cast<size_t>(result.size());
    bool ok = true;
    while (srcLeft > 0) {
        if (iconv(cd, &src, &srcLeft, &dst, &dstLeft) == static_cast<size_t>(-1)) {
            if (errno == E2BIG) {
                const auto used = dst - result.data();
                result.resize(result.size() * 2);
                dst = result.data() + used;
                dstLeft = static_cast<size_t>(result.size() - used);
                continue;
            }
            ok = false;
            break;
        }
    }
    if (ok && iconv(cd, nullptr, nullptr, &dst, &dstLeft) == static_cast<size_t>(-1))
        ok = false;
    iconv_close(cd);
    if (!ok)
        return false;
    // `*out` is assigned only on success, so a caller's buffer is left untouched after a failure.
    result.resize(dst - result.data());
    *out = result;
    return true;
}

} // namespace

namespace gbk {

QByteArray encode(const QString &text)
{
    QByteArray out;
    const QByteArray utf8 = text.toUtf8();
    if (convert("GBK", "UTF-8", utf8, &out))
        return out;
    // Characters outside GBK become '?', one at a time, as a printer would.
    out.clear();
    for (const QChar *p = text.constData(), *e = p + text.size(); p < e;) {
        // A high surrogate is taken together with the next unit, so a code point outside the BMP
        // becomes its GBK bytes or a single '?'.
        int n = (p->isHighSurrogate() && p + 1 < e) ? 2 : 1;
        QByteArray part;
        if (convert("GBK", "UTF-8", QString(p, n).toUtf8(), &part))
            out += part;
        else
            out += '?';
        p += n;
    }
    return out;
}

QString decode(const QByteArray &bytes)
{
    QByteArray out;
    if (convert("UTF-8", "GBK", bytes, &out))
        return QString::fromUtf8(out);
    // When strict decoding fails, //IGNORE drops the undecodable bytes. If even that fails,
    // `lossy` stays empty and the result is an empty string.
    QByteArray lossy;
    convert("UTF-8//IGNORE", "GBK", bytes, &lossy);
    return QString::fromUtf8(lossy);
}

bool isValid(const QByteArray &bytes)
{
    QByteArray out;
    return convert("UTF-8", "GBK", bytes, &out);
}

int byteLength(const QString &text)
{
    return static_cast<int>(encode(text).size());
}

QString leftBytes(const QString &text, int bytes)
{
    // Walks whole code points (a surrogate pair is never split) and counts
    // each the way encode() writes it: ASCII 1, GBK characters 1 or 2 (the
    // euro sign is one byte in CP936), anything outside GBK one '?'.
    int used = 0;
    qsizetype end = 0;
    while (end < text.size()) {
        const QChar c = text.at(end);
        const qsizetype n = (c.isHighSurrogate() && end + 1 < text.size() && text.at(end + 1).isLowSurrogate()) ? 2 : 1;
        // ASCII counts 1 without calling iconv. Example: "a中b" with 2 bytes gives "a", since 中
        // would bring the count to 3. The walk stops at the first code point that does not fit,
        // even if a later one would. A limit of 0 or less gives "".
        const int size = c.unicode() < 0x80 ? 1 : static_cast<int>(encode(text.mid(end, n)).size());
        if (used + size > bytes)
            break;
        used += size;
        end += n;
    }
    return text.left(end);
}

} // namespace gbk

namespace money {

double roundTo(double value, int decimals)
{
    const double scale = std::pow(10.0, decimals);
    // The small nudge keeps values such as 2.675 (stored as 2.67499999...)
    // rounding the way they are written.
    const double scaled = value * scale;
    // Example: 2.675 times 100 is 267.4999..., which the nudge lifts past 267.5. std::round then
    // rounds the half away from zero to 268, giving 2.68.
    const double nudged = scaled + (scaled >= 0 ? 1e-7 : -1e-7);
    return std::round(nudged) / scale;
}

double round2(double value)
{
    return roundTo(value, 2);
}

qint64 toCents(double yuan)
{
    // Example: 12.345 rounds to 12.35. llround turns 12.35 * 100, which need not be exactly 1235.0
    // in binary, into 1235.
    return static_cast<qint64>(std::llround(round2(yuan) * 100.0));
}

double fromCents(qint64 cents)
{
    return static_cast<double>(cents) / 100.0;
}

qint64 pointsFromStored(qint64 stored)
{
    // Integer division truncates toward zero: 199 gives 1 and -199 gives -1.
    return stored / 100;
}

} // namespace money

namespace fmt {

QString fixed2(double value)
{
    double v = money::round2(value);
    if (v == 0.0)
        v = 0.0; // no "-0.00"
    return QString::number(v, 'f', 2);
}

QString yuan(double value)
{
    return QStringLiteral("￥") + fixed2(value);
}

QString general(double value)
{
    double v = money::roundTo(value, 6);
    if (v == 0.0)
        v = 0.0;
    QString s = QString::number(v, 'f', 6);
    // Trailing zeros are removed only while a dot remains. So "9.500000" gives "9.5", and
    // "100.000000" gives "100" with the integer's own zeros kept.
    while (s.contains(QLatin1Char('.')) && (s.endsWith(QLatin1Char('0')) || s.endsWith(QLatin1Char('.'))))
        s.chop(1);
    return s;
}

QString dateTime(const QDateTime &t)
{
    return t.toString(QStringLiteral("yyyy/MM/dd HH:mm:ss"));
}

QString date(const QDate &d)
{
    return d.toString(QStringLiteral("yyyy-MM-dd"));
}

QString dbDateTime(const QDateTime &t)
{
    return t.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

QDateTime parseDbDateTime(const QString &text)
{
    const QString t = text.trimmed();
    // Tries the stored format, then ISO 8601, then the first ten characters as a date at midnight.
    // Text that matches none of them gives an invalid QDateTime.
    QDateTime d = QDateTime::fromString(t, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (!d.isValid())
        d = QDateTime::fromString(t, Qt::ISODate);
    if (!d.isValid()) {
        const QDate day = QDate::fromString(t.left(10), QStringLiteral("yyyy-MM-dd"));
        if (day.isValid())
            d = QDateTime(day, QTime(0, 0));
    }
    return d;
}

} // namespace fmt

} // namespace hy
