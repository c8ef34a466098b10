#include "ImageDecoder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QBuffer>
#include <QByteArray>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>

namespace {

// The formats taken, known by the first bytes of their files. Vector formats (which may name other
// files) and animations are left out; asking Qt for one named format also keeps the other decoders
// from being loaded and from looking at the bytes.
struct Signature
{
    const char* format;
    const char* magic;
    int nOffset;
    int nLength;
};
constexpr Signature kSignatures[] = {
    {"png", "\x89PNG\r\n\x1a\n", 0, 8},
    {"jpeg", "\xff\xd8\xff", 0, 3},
    {"gif", "GIF87a", 0, 6},
    {"gif", "GIF89a", 0, 6},
    {"bmp", "BM", 0, 2},
    {"tiff", "II*\0", 0, 4},
    {"tiff", "MM\0*", 0, 4},
    {"webp", "WEBP", 8, 4},
    {"pbm", "P1", 0, 2},
    {"pbm", "P4", 0, 2},
    {"pgm", "P2", 0, 2},
    {"pgm", "P5", 0, 2},
    {"ppm", "P3", 0, 2},
    {"ppm", "P6", 0, 2},
};
constexpr int kSniffLength = 12;

// The format name of the bytes a picture starts with, or null.
const char* FormatOfContent(QIODevice& device)
{
    const QByteArray head = device.peek(kSniffLength);
    for (const Signature& sig : kSignatures) {
        if (head.size() >= sig.nOffset + sig.nLength &&
            std::memcmp(head.constData() + sig.nOffset, sig.magic, static_cast<std::size_t>(sig.nLength)) ==
                0) {
            // A WebP file is a RIFF file whose form type is "WEBP".
            if (std::strcmp(sig.format, "webp") == 0 && !head.startsWith("RIFF")) continue;
            return sig.format;
        }
    }
    return nullptr;
}

// Rows converted at a time when a picture arrives in a format other than 32-bit pixels, so that the
// conversion needs little room beside the decoded picture and the buffer.
constexpr int kConvertRows = 64;

bool IsDirectFormat(QImage::Format format)
{
    return format == QImage::Format_RGB32 || format == QImage::Format_ARGB32;
}

// Copies a decoded picture of any format into the buffer, a band of rows at a time.
bool CopyConverted(const QImage& image, CPixelBuffer& out)
{
    const bool bAlpha = image.hasAlphaChannel();
    const QImage::Format target = bAlpha ? QImage::Format_ARGB32 : QImage::Format_RGB32;
    if (!out.Allocate(image.width(), image.height())) return false;
    for (int y = 0; y < image.height(); y += kConvertRows) {
        const int nRows = std::min(kConvertRows, image.height() - y);
        const QImage band = image.copy(0, y, image.width(), nRows).convertToFormat(target);
        if (band.isNull()) return false;
        for (int r = 0; r < nRows; ++r)
            std::memcpy(out.Row(y + r), band.constScanLine(r), static_cast<std::size_t>(image.width()) * 4);
    }
    out.SetAlpha(bAlpha);
    out.SetBitsPerPixel(image.depth());
    return true;
}

// Qt's own cap on one decoded picture, in MiB, set once for the process; the header check comes first.
void SetAllocationLimit()
{
    static std::once_flag s_once;
    std::call_once(s_once, [] {
        QImageReader::setAllocationLimit(static_cast<int>(CPixelBuffer::kMaxBytes / (1024 * 1024)));
    });
}

bool Decode(QIODevice& device, CPixelBuffer& out, XStringA& error)
{
    out.Release();
    const char* pFormat = FormatOfContent(device);
    if (pFormat == nullptr) {
        error = "unknown image format";
        return false;
    }
    SetAllocationLimit();
    QImageReader reader(&device, pFormat);
    reader.setAutoDetectImageFormat(false);
    reader.setAutoTransform(false);
    if (!reader.canRead()) {
        error.Format("not a readable %s picture", pFormat);
        return false;
    }
    const QSize size = reader.size();
    if (size.isValid() && !CPixelBuffer::FitsLimits(size.width(), size.height())) {
        error.Format("image too large: %d x %d pixels", size.width(), size.height());
        return false;
    }

    // A picture that decodes to 32-bit pixels is decoded straight into the buffer.
    const QImage::Format format = reader.imageFormat();
    if (size.isValid() && IsDirectFormat(format)) {
        if (!out.Allocate(size.width(), size.height())) {
            error = "out of memory";
            return false;
        }
        QImage target(reinterpret_cast<uchar*>(out.Data()), size.width(), size.height(), size.width() * 4,
                      format);
        if (!reader.read(&target)) {
            error.Format("%s", reader.errorString().toUtf8().constData());
            out.Release();
            return false;
        }
        if (target.constBits() == reinterpret_cast<const uchar*>(out.Data()) && target.format() == format) {
            out.SetAlpha(format == QImage::Format_ARGB32);
            return true;
        }
        // The decoder made a picture of its own after all: copy it.
        out.Release();
        if (target.isNull() || !CPixelBuffer::FitsLimits(target.width(), target.height()) ||
            !CopyConverted(target, out)) {
            error = "image cannot be converted";
            out.Release();
            return false;
        }
        return true;
    }

    const QImage image = reader.read();
    if (image.isNull()) {
        error.Format("%s", reader.errorString().toUtf8().constData());
        return false;
    }
    if (!CPixelBuffer::FitsLimits(image.width(), image.height())) {
        error.Format("image too large: %d x %d pixels", image.width(), image.height());
        return false;
    }
    if (!CopyConverted(image, out)) {
        error = "image cannot be converted";
        out.Release();
        return false;
    }
    return true;
}

}  // namespace

bool DecodeImageFile(const XStringA& path, CPixelBuffer& out, XStringA& error)
{
    out.Release();
    // The path's bytes are used as they are, whatever the locale would make of them. Opened without
    // blocking, so a FIFO put in the file's place after the caller's checks is refused below instead of
    // waiting for a writer; reads of a regular file are not affected.
    int fd = -1;
    do {
        fd = ::open(path.GetBuffer(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        error.Format("file cannot be opened: %s", std::strerror(errno));
        return false;
    }
    struct stat info
    {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        error = "not a regular file";
        return false;
    }
    QFile file;
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        error = "file cannot be opened";
        return false;
    }
    return Decode(file, out, error);
}

bool DecodeImageBytes(const unsigned char* pBytes, int nLength, CPixelBuffer& out, XStringA& error)
{
    if (pBytes == nullptr || nLength <= 0) {
        out.Release();
        error = "no image bytes";
        return false;
    }
    // The bytes are read in place, not copied.
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(pBytes), nLength);
    QBuffer buffer;
    buffer.setData(bytes);
    if (!buffer.open(QIODevice::ReadOnly)) {
        out.Release();
        error = "image bytes cannot be read";
        return false;
    }
    return Decode(buffer, out, error);
}
