/*
 * Finds the desktop calculator and text editor by trying fixed lists of names on the search path,
 * starts a found program detached, and turns the shop's address into an http or https link.
 */
#include "desktop_programs.h"

#include <QProcess>
#include <QStandardPaths>

namespace hy::desktop {

namespace {

QString firstInstalled(std::initializer_list<const char *> names)
{
    // The first name found wins, so each list's order is its order of preference.
    for (const char *name : names) {
        const QString path = QStandardPaths::findExecutable(QString::fromLatin1(name));
        if (!path.isEmpty())
            return path;
    }
    return {};
}

} // namespace

QString calculator()
{
    return firstInstalled({"gnome-calculator", "kcalc", "galculator", "mate-calc", "qalculate-gtk", "xcalc"});
}

QString textEditor()
{
    return firstInstalled(
        {"gnome-text-editor", "gedit", "mousepad", "kate", "kwrite", "xed", "pluma", "featherpad", "leafpad", "xedit"});
}

bool start(const QString &program)
{
    return !program.isEmpty() && QProcess::startDetached(program, {});
}

QUrl homePageUrl(const QString &address)
{
    QString text = address.trimmed();
    if (text.isEmpty())
        return {};
    if (!text.contains(QStringLiteral("://")))
        text.prepend(QStringLiteral("http://"));
    const QUrl url(text, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty() ||
        (scheme != QStringLiteral("http") && scheme != QStringLiteral("https")))
        return {};
    return url;
}

} // namespace hy::desktop
