/*
 * Keeps one process-wide opener in a function-local static. desktopFileOpener returns it when it
 * is set, else a lambda that opens the path with the desktop's default handler.
 */
#include "desktop_files.h"

#include <QDesktopServices>
#include <QUrl>

namespace hy {

namespace {

FileOpener &installed()
{
    static FileOpener opener;
    return opener;
}

} // namespace

FileOpener desktopFileOpener()
{
    if (installed())
        return installed();
    return [](const QString &path) { QDesktopServices::openUrl(QUrl::fromLocalFile(path)); };
}

void setDesktopFileOpener(FileOpener opener)
{
    installed() = std::move(opener);
}

} // namespace hy
