#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

namespace hy {

// GBK (code page 936): receipts, card data and every length counted in bytes.
namespace gbk {
QByteArray encode(const QString &text);
QString decode(const QByteArray &bytes);
// True when `bytes` is a complete, valid GBK text.
bool isValid(const QByteArray &bytes);
// Length in GBK bytes (a Chinese character counts 2).
int byteLength(const QString &text);
// Longest prefix of `text` that fits in `bytes` GBK bytes.
QString leftBytes(const QString &text, int bytes);
} // namespace gbk

namespace money {
// Rounds to the cent, halves away from zero (2.345 -> 2.35, -2.345 -> -2.35).
double round2(double value);
// Rounds to `decimals` places, halves away from zero.
double roundTo(double value, int decimals);
// Amount in yuan to hundredths as stored (12.34 -> 1234).
qint64 toCents(double yuan);
double fromCents(qint64 cents);
// Points shown from a stored hundredths value: divided by 100, truncated.
qint64 pointsFromStored(qint64 stored);
} // namespace money

namespace fmt {
QString fixed2(double value);         // "0.00"
QString yuan(double value);           // "￥0.00"
QString general(double value);        // 9.5, 12.34, 100
QString dateTime(const QDateTime &t); // "YYYY/MM/DD HH:NN:SS"
QString date(const QDate &d);         // "YYYY-MM-DD"
// Stored form of date-times: "YYYY-MM-DD HH:MM:SS" local time.
QString dbDateTime(const QDateTime &t);
QDateTime parseDbDateTime(const QString &text);
} // namespace fmt

} // namespace hy
