/*
 * Holds eight fixed colour sets and applies one of them to the whole application. Each set is
 * built once into a static table, and applyLook installs the Fusion style and an application
 * palette derived from the chosen set. The index applied is kept in g_current for currentLook().
 * An index outside the table falls back to the first set in both look() and applyLook().
 */
#include "looks.h"

#include <QApplication>
#include <QPalette>
#include <QStyleFactory>

#include <array>

namespace hy::looks {

namespace {

QColor rgb(unsigned v)
{
    // A 0xRRGGBB value; QColor::fromRgb with a QRgb ignores its alpha byte, so every colour is
    // opaque.
    return QColor::fromRgb(QRgb(v));
}

Look make(unsigned window, unsigned base, unsigned alternate, unsigned text, unsigned button, unsigned buttonText,
          unsigned highlight, unsigned highlightedText, unsigned top, unsigned client, unsigned title, unsigned alert,
          unsigned emphasis)
{
    // Brace initialisation follows Look's field order, so the arguments must stay in the same
    // order as the fields.
    return {rgb(window),          rgb(base), rgb(alternate), rgb(text),  rgb(button), rgb(buttonText), rgb(highlight),
            rgb(highlightedText), rgb(top),  rgb(client),    rgb(title), rgb(alert),  rgb(emphasis)};
}

const std::array<Look, 8> &looks()
{
    // A function-local static is built on first use and shared by all later calls.
    static const std::array<Look, 8> all = {
        // 1: office blue
        make(0xEEF2F8, 0xFFFFFF, 0xF3F6FB, 0x1A1A1A, 0xE3EAF5, 0x1A1A1A, 0x2F6BD6, 0xFFFFFF, 0xD5E2F5, 0xF4F7FB,
             0x1F3A93, 0xD00000, 0x000080),
        // 2: jade green
        make(0xEAF4EC, 0xFFFFFF, 0xF1F8F2, 0x14301C, 0xD6EBDA, 0x14301C, 0x2E8B57, 0xFFFFFF, 0xBFDFC6, 0xF2F9F3,
             0x1E6B3A, 0xC00000, 0x000080),
        // 3: night
        make(0x2B2F36, 0x1F2227, 0x262A30, 0xE6E6E6, 0x3A3F47, 0xE6E6E6, 0x4A90E2, 0xFFFFFF, 0x1B1E23, 0x33373E,
             0x9CC3FF, 0xFF6B6B, 0x8FB3FF),
        // 4: amber
        make(0xFAF1E4, 0xFFFDF8, 0xFBF4EA, 0x3A2A14, 0xF3DFC2, 0x3A2A14, 0xD9822B, 0xFFFFFF, 0xF0C98E, 0xFFF8EE,
             0x9A4A0C, 0xC00000, 0x000080),
        // 5: violet
        make(0xF1ECF7, 0xFFFFFF, 0xF6F2FA, 0x24173A, 0xE2D8F0, 0x24173A, 0x7B4FC4, 0xFFFFFF, 0xD3C2EB, 0xF7F3FC,
             0x55309A, 0xC00000, 0x000080),
        // 6: silver
        make(0xE4E4E4, 0xFAFAFA, 0xEFEFEF, 0x202020, 0xD4D4D4, 0x202020, 0x5A6B7D, 0xFFFFFF, 0xC4C8CC, 0xEDEDED,
             0x3C4650, 0xC00000, 0x000080),
        // 7: sea
        make(0xE3F3F4, 0xFFFFFF, 0xEDF7F8, 0x0F2E33, 0xC9E8EA, 0x0F2E33, 0x138A96, 0xFFFFFF, 0x9FD6DB, 0xF0FAFA,
             0x0D5F68, 0xC00000, 0x000080),
        // 8: rose
        make(0xF9EAEE, 0xFFFFFF, 0xFCF1F4, 0x3A1420, 0xF1D2DB, 0x3A1420, 0xC2456B, 0xFFFFFF, 0xEAB5C4, 0xFDF4F6,
             0x8E2447, 0xB00000, 0x000080),
    };
    return all;
}

// The colour halfway between `a` and `b`: disabled texts.
QColor halfway(const QColor &a, const QColor &b)
{
    // Each channel is averaged with integer division: black and white give (127, 127, 127).
    return QColor((a.red() + b.red()) / 2, (a.green() + b.green()) / 2, (a.blue() + b.blue()) / 2);
}

// Index of the last set applied; 0 until applyLook runs.
int g_current = 0;

} // namespace

int lookCount()
{
    return static_cast<int>(looks().size());
}

const Look &look(int index)
{
    // Out-of-range indexes, negative ones included, give the first set.
    return looks()[index >= 0 && index < lookCount() ? index : 0];
}

void applyLook(int index)
{
    // The stored index is clamped the same way look() clamps, so currentLook() always names a
    // valid set.
    g_current = index >= 0 && index < lookCount() ? index : 0;
    const Look &l = look(g_current);
    // If the Fusion style cannot be created, the current style is kept and only the palette
    // changes.
    if (QStyle *fusion = QStyleFactory::create(QStringLiteral("Fusion")))
        QApplication::setStyle(fusion);
    QPalette p;
    p.setColor(QPalette::Window, l.window);
    p.setColor(QPalette::WindowText, l.text);
    p.setColor(QPalette::Base, l.base);
    p.setColor(QPalette::AlternateBase, l.alternateBase);
    p.setColor(QPalette::Text, l.text);
    // Placeholder text is the text colour lightened by 70 percent.
    p.setColor(QPalette::PlaceholderText, l.text.lighter(170));
    p.setColor(QPalette::Button, l.button);
    p.setColor(QPalette::ButtonText, l.buttonText);
    p.setColor(QPalette::Highlight, l.highlight);
    p.setColor(QPalette::HighlightedText, l.highlightedText);
    p.setColor(QPalette::ToolTipBase, l.base);
    p.setColor(QPalette::ToolTipText, l.text);
    p.setColor(QPalette::BrightText, l.alert);
    p.setColor(QPalette::Link, l.highlight);
    // Disabled text, button text and window text all share the colour halfway between text and
    // window.
    p.setColor(QPalette::Disabled, QPalette::Text, halfway(l.text, l.window));
    p.setColor(QPalette::Disabled, QPalette::ButtonText, p.color(QPalette::Disabled, QPalette::Text));
    p.setColor(QPalette::Disabled, QPalette::WindowText, p.color(QPalette::Disabled, QPalette::Text));
    // No light "etched" copy under disabled texts: it blurs them on dark looks.
    p.setColor(QPalette::Disabled, QPalette::Light, l.window);
    QApplication::setPalette(p);
}

int currentLook()
{
    return g_current;
}

} // namespace hy::looks
