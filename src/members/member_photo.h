#pragma once

#include "core/app_context.h"
#include "core/prompter.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

// Member photos: bitmap files under the program folder's "pic" folder. The
// stored name keeps the form the shop's records have always had:
// "pic\" + yyyymmddhhnnss + ".bmp" for a chosen picture and a camera frame
// taken at card issue, "\pic\…" for a camera frame of the member window.
namespace hy::memberphoto {

// The name of a new photo taken at `now`.
QString newName(const QDateTime &now);       // "pic\20261213100000.bmp"
QString newCameraName(const QDateTime &now); // "\pic\20261213100000.bmp"

// The path on this machine of a stored name, separators turned round and a
// leading one dropped (the camera's names carry one). Empty for "1" and
// empty names, which mean no photo.
QString path(const AppContext &ctx, const QString &stored);
// The path of an existing photo file, or empty when there is none.
QString existingFile(const AppContext &ctx, const QString &stored);

// A 24-bit bitmap file from rows of RGB pixels (`width` * 3 bytes a row, top
// row first). False when the file cannot be written.
bool writeBitmap(const QString &file, int width, int height, const QByteArray &rgb);

// Decodes a JPEG file into RGB rows (3 bytes a pixel, top row first). False
// when the file cannot be opened or is no JPEG.
bool decodeJpeg(const QString &file, int *width, int *height, QByteArray *rgb);

// A picture chosen in the file dialog becomes the photo `name` (a name from
// newName): a ".JPG" file is decoded and saved as a bitmap, any other file is
// copied as it is, never over an existing file. A JPEG that cannot be opened
// shows "打开文件错误。". True when the photo file is there.
bool importPicture(const AppContext &ctx, Prompter &prompter, const QString &source, const QString &name);

} // namespace hy::memberphoto
