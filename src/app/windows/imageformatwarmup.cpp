#include "app/windows/imageformatwarmup.h"

#include <QBuffer>
#include <QByteArray>
#include <QImageReader>

#include <system_error>

namespace {

// A one-pixel PNG: reading its format from memory, with no file name to go by, makes Qt ask
// every plugin whether it can read it.
constexpr unsigned char kOnePixelPng[] = {
    0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48,
    0x44, 0x52, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x08, 0x06, 0x00, 0x00,
    0x00, 0x1f, 0x15, 0xc4, 0x89, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x44, 0x41, 0x54, 0x78,
    0x9c, 0x63, 0x00, 0x01, 0x00, 0x00, 0x05, 0x00, 0x01, 0x0d, 0x0a, 0x2d, 0xb4, 0x00,
    0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82};

void loadImageFormats()
{
    QByteArray bytes =
        QByteArray::fromRawData(reinterpret_cast<const char *>(kOnePixelPng), sizeof kOnePixelPng);
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.format();
}

} // namespace

ImageFormatWarmUp::ImageFormatWarmUp()
{
    try {
        m_thread = std::thread(loadImageFormats);
    } catch (const std::system_error &) {
        // No thread to spare: the plugins load when the first picture is read, as before.
    }
}

ImageFormatWarmUp::~ImageFormatWarmUp()
{
    if (m_thread.joinable())
        m_thread.join();
}
