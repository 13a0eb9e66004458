#include "app/windows/imageformatwarmup.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>

#include <gtest/gtest.h>

// The plugins may load on the warm-up thread while this thread reads pictures: each reader
// still gets its format's plugin, and the formats list is whole.
TEST(ImageFormatWarmUp, PicturesReadWhileThePluginsLoadComeOutRight)
{
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(Qt::darkGreen);
    for (const QByteArray &format : {QByteArray("png"), QByteArray("jpg")}) {
        if (!QImageWriter::supportedImageFormats().contains(format))
            continue; // no such plugin here
        QByteArray bytes;
        QBuffer out(&bytes);
        out.open(QIODevice::WriteOnly);
        ASSERT_TRUE(image.save(&out, format.constData(), 100)) << format.constData();
        for (int round = 0; round < 3; ++round) {
            ImageFormatWarmUp warmUp;
            QBuffer in(&bytes);
            in.open(QIODevice::ReadOnly);
            QImageReader reader(&in);
            EXPECT_EQ(reader.format(), format == "jpg" ? QByteArray("jpeg") : format);
            const QImage read = reader.read();
            ASSERT_EQ(read.size(), image.size()) << format.constData();
            EXPECT_LE(qAbs(qGreen(read.pixel(4, 4)) - qGreen(image.pixel(4, 4))), 8);
        }
    }
    ImageFormatWarmUp last;
    EXPECT_TRUE(QImageReader::supportedImageFormats().contains("png"));
}
