#include "PngWriter.h"

#include <QBuffer>
#include <QByteArray>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <cstring>

namespace {

// A 1-bit picture whose colour table maps a set bit to black. The rows are copied, so that the
// caller's buffer needs no alignment and stays untouched.
bool MakeImage(const unsigned char* pRows, int nWidth, int nHeight, int nStride, QImage& image,
               XStringA& error)
{
    if (pRows == nullptr || nWidth <= 0 || nHeight <= 0 || nStride < (nWidth + 7) / 8) {
        error = "empty picture";
        return false;
    }
    image = QImage(nWidth, nHeight, QImage::Format_Mono);
    if (image.isNull()) {
        error = "out of memory for the picture";
        return false;
    }
    image.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
    const std::size_t nRowBytes = static_cast<std::size_t>(nWidth + 7) / 8;
    for (int y = 0; y < nHeight; ++y)
        std::memcpy(image.scanLine(y),
                    pRows + static_cast<std::size_t>(y) * static_cast<std::size_t>(nStride), nRowBytes);
    return true;
}

bool Write(const QImage& image, QIODevice& device, XStringA& error)
{
    QImageWriter writer(&device, "png");
    // Qt maps quality q to zlib level (100 - q) * 9 / 91: 89 is level 1, the fastest that compresses
    // (90 and above store the rows as they are, a byte per eight dots). Two-colour labels compress well
    // at any level, and the default level takes several times as long.
    writer.setQuality(89);
    if (writer.write(image)) return true;
    error = writer.errorString().toUtf8().constData();
    return false;
}

}  // namespace

bool WriteMonoPng(const unsigned char* pRows, int nWidth, int nHeight, int nStride,
                  std::vector<unsigned char>& out, XStringA& error)
{
    QImage image;
    if (!MakeImage(pRows, nWidth, nHeight, nStride, image, error)) return false;
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!Write(image, buffer, error)) return false;
    out.assign(bytes.begin(), bytes.end());
    return true;
}

bool WriteMonoPngFile(const unsigned char* pRows, int nWidth, int nHeight, int nStride, const XStringA& path,
                      XStringA& error)
{
    QImage image;
    if (!MakeImage(pRows, nWidth, nHeight, nStride, image, error)) return false;
    QFile file(QString::fromLocal8Bit(path.GetBuffer()));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        error.Format("%@: %s", path, file.errorString().toUtf8().constData());
        return false;
    }
    if (!Write(image, file, error)) return false;
    file.close();
    if (file.error() != QFileDevice::NoError) {
        error.Format("%@: %s", path, file.errorString().toUtf8().constData());
        return false;
    }
    return true;
}
