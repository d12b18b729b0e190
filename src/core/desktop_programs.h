#pragma once

#include <QString>
#include <QUrl>

// The desktop's own programs the help menu starts, and the shop's web address.
namespace hy::desktop {

// The first calculator / text editor of a fixed list that is installed on the
// search path; empty when there is none.
QString calculator();
QString textEditor();

// Starts `program` on its own, without arguments and without a shell.
bool start(const QString &program);

// The shop's web address as a link to open: http and https only; an address
// without a scheme is taken as http. Anything else (file:, javascript:, a
// path) gives an empty URL.
QUrl homePageUrl(const QString &address);

} // namespace hy::desktop
