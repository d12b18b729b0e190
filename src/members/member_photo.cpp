/*
 * Turns stored member photo names into file paths and writes photos as 24-bit BMP files, decoding
 * JPEG sources with libjpeg first. newName and newCameraName build stored names from a timestamp,
 * path resolves such a name through the application context, and existingFile also checks that the
 * file is there. importPicture ties these together: it resolves the target, then either copies the
 * source or runs decodeJpeg into an RGB buffer and hands that buffer to writeBitmap. The buffer
 * passed between them is top row first, three bytes a pixel, with no row padding.
 */
#include "member_photo.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QtEndian>

#include <csetjmp>
#include <cstdio>

#include <jpeglib.h>

namespace hy::memberphoto {

namespace {

// Fourteen digits down to the second, so names sort in order of capture time.
QString stamp(const QDateTime &now)
{
    return now.toString(QStringLiteral("yyyyMMddHHmmss"));
}

void putLE16(QByteArray &out, int v)
{
    char b[2];
    qToLittleEndian<quint16>(static_cast<quint16>(v), b);
    out.append(b, 2);
}

void putLE32(QByteArray &out, qint64 v)
{
    char b[4];
    qToLittleEndian<quint32>(static_cast<quint32>(v), b);
    out.append(b, 4);
}

// mgr must stay the first member: libjpeg hands back a pointer to it as info->err, and onJpegError
// casts that pointer to the whole struct to reach jump.
struct JpegError {
    jpeg_error_mgr mgr;
    std::jmp_buf jump;
};

// Replaces libjpeg's default error_exit, which ends the process, with a jump back to decodeJpeg's
// setjmp, which then returns 1.
[[noreturn]] void onJpegError(j_common_ptr info)
{
    std::longjmp(reinterpret_cast<JpegError *>(info->err)->jump, 1);
}

// Swallows the warnings and trace text libjpeg would otherwise print.
void ignoreJpegMessage(j_common_ptr) {}

} // namespace

QString newName(const QDateTime &now)
{
    return QStringLiteral("pic\\") + stamp(now) + QStringLiteral(".bmp");
}

QString newCameraName(const QDateTime &now)
{
    return QStringLiteral("\\pic\\") + stamp(now) + QStringLiteral(".bmp");
}

QString path(const AppContext &ctx, const QString &stored)
{
    QString relative = stored.trimmed();
    if (relative.isEmpty() || relative == QStringLiteral("1"))
        return {};
    // Example: "\pic\x.bmp" becomes "/pic/x.bmp", the loop strips the leading slash to give
    // "pic/x.bmp", and that relative name goes to ctx.path.
    relative.replace(QLatin1Char('\\'), QLatin1Char('/'));
    while (relative.startsWith(QLatin1Char('/')))
        relative.remove(0, 1);
    // A name made only of separators also ends up empty here and counts as no photo.
    return relative.isEmpty() ? QString() : ctx.path(relative);
}

QString existingFile(const AppContext &ctx, const QString &stored)
{
    const QString p = path(ctx, stored);
    // A directory or a missing path gives an empty result, the same as no photo.
    return !p.isEmpty() && QFileInfo(p).isFile() ? p : QString();
}

bool writeBitmap(const QString &file, int width, int height, const QByteArray &rgb)
{
    // qsizetype keeps the size product from overflowing int; bytes beyond width*height*3 are
    // ignored.
    if (width <= 0 || height <= 0 || rgb.size() < qsizetype(width) * height * 3)
        return false;
    // Rounds each row up to a multiple of four bytes, as BMP stores rows: width 5 gives 15 bytes,
    // (15+3)&~3 = 16, so one padding byte.
    const int rowBytes = (width * 3 + 3) & ~3;
    const qint64 imageBytes = qint64(rowBytes) * height;
    QByteArray out;
    out.reserve(54 + imageBytes);
    out.append("BM", 2);
    // The 54 is the 14-byte file header plus the 40-byte info header; width 5, height 2 gives 54 +
    // 16*2 = 86 bytes.
    putLE32(out, 54 + imageBytes);
    putLE32(out, 0);
    putLE32(out, 54);
    putLE32(out, 40); // BITMAPINFOHEADER
    putLE32(out, width);
    putLE32(out, height); // bottom-up
    putLE16(out, 1);
    putLE16(out, 24);
    putLE32(out, 0); // no compression
    putLE32(out, imageBytes);
    putLE32(out, 2835); // 72 dpi
    putLE32(out, 2835);
    putLE32(out, 0);
    putLE32(out, 0);
    const QByteArray padding(rowBytes - width * 3, '\0');
    // A positive height means bottom-up storage, so the top-first source rows are written from the
    // last back to the first.
    for (int y = height - 1; y >= 0; --y) {
        const char *src = rgb.constData() + qsizetype(y) * width * 3;
        for (int x = 0; x < width; ++x) {
            // BMP keeps each pixel as blue, green, red, so the RGB bytes are reversed.
            const char bgr[3] = {src[3 * x + 2], src[3 * x + 1], src[3 * x]};
            out.append(bgr, 3);
        }
        out.append(padding);
    }
    QDir().mkpath(QFileInfo(file).absolutePath());
    // QSaveFile replaces the target only on commit, so a failed write leaves any earlier file in
    // place.
    QSaveFile f(file);
    if (!f.open(QIODevice::WriteOnly) || f.write(out) != out.size())
        return false;
    return f.commit();
}

bool decodeJpeg(const QString &file, int *width, int *height, QByteArray *rgb)
{
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly))
        return false;
    // jpeg_mem_src reads straight from this buffer, so data must outlive the decompression.
    QByteArray data = in.readAll();
    if (data.isEmpty())
        return false;

    // Everything with a destructor lives before setjmp: a decoding error
    // jumps back there.
    QByteArray pixels;
    jpeg_decompress_struct info{};
    JpegError err{};
    info.err = jpeg_std_error(&err.mgr);
    err.mgr.error_exit = onJpegError;
    err.mgr.output_message = ignoreJpegMessage;
    // setjmp returns 0 on the way in; after any libjpeg error it returns 1, the decompressor is
    // destroyed, and the out-parameters stay untouched.
    if (setjmp(err.jump)) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, reinterpret_cast<const unsigned char *>(data.constData()),
                 static_cast<unsigned long>(data.size()));
    if (jpeg_read_header(&info, TRUE) != JPEG_HEADER_OK) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    // Must be set after the header is read and before decompression starts, so the output rows
    // come out as three-byte RGB, the form writeBitmap expects.
    info.out_color_space = JCS_RGB;
    jpeg_start_decompress(&info);
    const int w = static_cast<int>(info.output_width);
    const int h = static_cast<int>(info.output_height);
    pixels.resize(qsizetype(w) * h * 3);
    while (info.output_scanline < info.output_height) {
        // Each call decodes one scanline into its place: row n starts at n*w*3, so with w 100, row
        // 2 starts at byte 600.
        auto *row = reinterpret_cast<JSAMPROW>(pixels.data() + qsizetype(info.output_scanline) * w * 3);
        jpeg_read_scanlines(&info, &row, 1);
    }
    // width, height and rgb are set only after the whole image is decoded, so on failure they keep
    // the caller's values.
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    *width = w;
    *height = h;
    *rgb = std::move(pixels);
    return true;
}

bool importPicture(const AppContext &ctx, Prompter &prompter, const QString &source, const QString &name)
{
    const QString target = path(ctx, name);
    QDir().mkpath(QFileInfo(target).absolutePath());
    // The suffix test ignores case, so "a.jpg" is decoded, while a ".jpeg" or ".png" file is
    // copied byte for byte.
    if (QFileInfo(source).suffix().toUpper() != QStringLiteral("JPG"))
        return QFile::copy(source, target); // never over an existing file
    int w = 0, h = 0;
    QByteArray rgb;
    // A failed decode and a failed write show the same message.
    if (!decodeJpeg(source, &w, &h, &rgb) || !writeBitmap(target, w, h, rgb)) {
        prompter.info(QStringLiteral("打开文件错误。"));
        return false;
    }
    return true;
}

} // namespace hy::memberphoto
