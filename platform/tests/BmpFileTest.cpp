#include "platform/graphics/BmpFile.h"
#include "platform/graphics/ImageDecoder.h"
#include "platform/tests/support/TestPictures.h"

#include <QBuffer>
#include <QImageReader>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

using platform::BmpFile;
using platform::ImageDecoder;
using platform::PictureRefusal;
namespace tp = testpictures;

namespace {

// Gradients across and down, with a block pattern, so that a row or column
// out of place shows at every depth.
QImage scene(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const int block = ((x / 3 + y / 5) % 2) * 120;
            line[x] = qRgb(x * 255 / width, y * 255 / height, (block + x + 2 * y) & 255);
        }
    }
    return image;
}

struct Depth {
    const char* name;
    int bits;
    bool bitFields;
};

const Depth everyDepth[] = {
    {"1 bit", 1, false},
    {"4 bits", 4, false},
    {"8 bits", 8, false},
    {"16 bits", 16, false},
    {"24 bits", 24, false},
    {"32 bits", 32, false},
    {"32 bits in bit fields", 32, true},
};

QImage readByQt(const QByteArray& bytes) {
    QByteArray copy = bytes;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    return QImageReader(&buffer, "bmp").read();
}

// The same format, colours and pixels, to the bit.
void expectSamePicture(const QImage& ours, const QImage& expected) {
    ASSERT_FALSE(expected.isNull());
    ASSERT_EQ(ours.size(), expected.size());
    ASSERT_EQ(ours.format(), expected.format());
    EXPECT_EQ(ours.colorTable(), expected.colorTable());
    EXPECT_EQ(ours.dotsPerMeterX(), expected.dotsPerMeterX());
    EXPECT_EQ(ours.convertToFormat(QImage::Format_RGB32),
              expected.convertToFormat(QImage::Format_RGB32));
}

} // namespace

// Stored from the top down (a negative height), a BMP is the very picture of
// its bottom-up twin, at every depth and size; its size is told positive.
TEST(BmpFile, aTopDownBmpIsThePictureOfItsBottomUpTwin) {
    struct Size {
        int width;
        int height;
        bool everyDepth;
    };
    for (const Size& size : {Size{4, 4, true}, Size{400, 300, true}, Size{4000, 3000, false}}) {
        const QImage picture = scene(size.width, size.height);
        for (const Depth& depth : everyDepth) {
            if (!size.everyDepth && depth.bits != 24) {
                continue;
            }
            SCOPED_TRACE(testing::Message()
                         << size.width << " x " << size.height << ", " << depth.name);
            const QByteArray bottomUp = tp::bmp(picture, depth.bits, false, depth.bitFields);
            const QByteArray topDown = tp::bmp(picture, depth.bits, true, depth.bitFields);
            const auto up = ImageDecoder::decode(bottomUp);
            PictureRefusal why = PictureRefusal::tooLarge;
            const auto down = ImageDecoder::decode(topDown, &why);
            ASSERT_TRUE(up);
            ASSERT_TRUE(down) << int(why);
            expectSamePicture(down->image, up->image);
            const auto stored = ImageDecoder::storedSize(topDown);
            ASSERT_TRUE(stored);
            EXPECT_EQ(stored->size, picture.size());
            if (depth.bits >= 24) {
                EXPECT_EQ(up->image.convertToFormat(QImage::Format_RGB32), picture);
            }
        }
    }
}

// Read in strips, each a file of its own, a BMP is the picture Qt's reader
// makes of it whole: strips of five rows and a last one of fewer, from
// either end.
TEST(BmpFile, stripsGiveThePictureQtsReaderMakesOfTheWholeFile) {
    const QImage picture = scene(37, 29);
    for (const Depth& depth : everyDepth) {
        for (const bool topDown : {false, true}) {
            SCOPED_TRACE(testing::Message() << depth.name << (topDown ? ", top-down" : ""));
            const QByteArray file = tp::bmp(picture, depth.bits, topDown, depth.bitFields);
            const auto bmp = BmpFile::read(file);
            ASSERT_TRUE(bmp);
            EXPECT_EQ(bmp->isTopDown(), topDown);
            const QImage whole = readByQt(file);
            for (const qint64 stripPixels : {qint64(37) * 5, qint64(37) * 29, qint64(37)}) {
                const auto strips = bmp->readInStrips(file, stripPixels);
                ASSERT_TRUE(strips) << stripPixels;
                expectSamePicture(*strips, whole);
            }
            // A strip narrower than a row, a cut file, and one whose pixel
            // offset points into its headers make nothing.
            EXPECT_FALSE(bmp->readInStrips(file, 36));
            EXPECT_FALSE(bmp->readInStrips(file.left(file.size() - 1), 37 * 5));
            QByteArray intoHeaders = file;
            intoHeaders[10] = 9;
            intoHeaders[11] = 0;
            const auto misplaced = BmpFile::read(intoHeaders);
            ASSERT_TRUE(misplaced);
            EXPECT_FALSE(misplaced->readInStrips(intoHeaders, 37 * 5));
        }
    }
}

// A 1-bit BMP of 23000 x 23000 is within the pixel cap and takes 66 MB, but
// Qt's reader reads no BMP of more than 16384 x 16384 pixels: it is read in
// strips, rows at the strips' seams included, from either end.
TEST(BmpFile, aBmpBeyondWhatQtsReaderReadsWholeIsReadInStrips) {
    constexpr int side = 23000;
    QImage picture(side, side, QImage::Format_Mono);
    ASSERT_FALSE(picture.isNull());
    picture.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
    for (int y = 0; y < side; ++y) {
        std::memset(picture.scanLine(y), (y / 7) % 2 ? 0xC3 : 0x3C, size_t(picture.bytesPerLine()));
    }
    const QByteArray bottomUp = tp::bmp(picture, 1);
    const auto bmp = BmpFile::read(bottomUp);
    ASSERT_TRUE(bmp);
    EXPECT_FALSE(bmp->fitsQtsReader());
    EXPECT_TRUE(readByQt(bottomUp).isNull());

    const qint64 stripRows = BmpFile::stripPixelLimit / side;
    std::vector<int> rows = {0, 1, side / 2, side - 2, side - 1};
    for (qint64 seam = stripRows; seam < side; seam += stripRows) {
        rows.insert(rows.end(), {int(seam) - 1, int(seam)});
    }
    PictureRefusal why = PictureRefusal::tooLarge;
    const auto up = ImageDecoder::decode(bottomUp, &why);
    ASSERT_TRUE(up) << int(why);
    EXPECT_EQ(up->image.size(), QSize(side, side));
    EXPECT_EQ(up->image.format(), QImage::Format_Mono);
    for (const int y : rows) {
        for (const int x : {0, 1, 2, 3, 7, 8, side / 3, side - 2, side - 1}) {
            ASSERT_EQ(up->image.pixel(x, y), picture.pixel(x, y)) << x << ", " << y;
        }
    }
    const auto down = ImageDecoder::decode(tp::bmp(picture, 1, true));
    ASSERT_TRUE(down);
    ASSERT_EQ(down->image.bytesPerLine(), up->image.bytesPerLine());
    EXPECT_EQ(std::memcmp(down->image.constBits(), up->image.constBits(),
                          size_t(up->image.sizeInBytes())),
              0);
}

// Run-length coded rows cannot be cut into strips: a BMP of them beyond
// what Qt's reader reads whole is too large for the program, and says so.
TEST(BmpFile, aCodedBmpBeyondWhatQtsReaderReadsWholeIsTooLarge) {
    constexpr int width = 20000;
    constexpr int height = 14000;
    QByteArray runs;
    for (int y = 0; y < height; ++y) {
        for (int left = width; left > 0; left -= 255) {
            runs.append(char(std::min(left, 255)));
            runs.append(char(y & 0xFF));
        }
        runs.append(2, '\0'); // end of the row
    }
    runs.append("\0\1", 2); // end of the picture
    QByteArray file = tp::bmp(tp::filled(1, 1, QImage::Format_Grayscale8, 0), 8);
    const qint64 offset = file.size() - 4; // one row of one pixel
    file.truncate(offset);
    file += runs;
    auto put32 = [&file](qsizetype at, quint32 v) {
        for (int i = 0; i < 4; ++i) {
            file[at + i] = char((v >> (8 * i)) & 0xFF);
        }
    };
    put32(2, quint32(file.size()));
    put32(18, width);
    put32(22, height);
    put32(30, 1); // 8-bit runs
    put32(34, quint32(runs.size()));
    ASSERT_TRUE(ImageDecoder::bmpIsComplete(file));
    PictureRefusal why = PictureRefusal::noPicture;
    EXPECT_FALSE(ImageDecoder::decode(file, &why));
    EXPECT_EQ(why, PictureRefusal::tooLarge);
}

namespace {

// A BMP with alpha bit fields (compression 6) as writers make it: 32 bits
// of A, R, G and B, or 16 bits of 5-6-5; the masks after a 40-byte header
// or inside a version 4 header.
QByteArray alphaBitFieldsBmp(const QImage& picture, int bits, quint32 headerSize) {
    const qint64 width = picture.width();
    const qint64 height = picture.height();
    const qint64 rowBytes = (width * bits + 31) / 32 * 4;
    const quint32 masks[4] = {bits == 32 ? 0x00FF0000u : 0xF800u,
                              bits == 32 ? 0x0000FF00u : 0x07E0u,
                              bits == 32 ? 0x000000FFu : 0x001Fu, bits == 32 ? 0xFF000000u : 0u};
    const qint64 offset = 14 + std::max<qint64>(headerSize, 56);
    QByteArray out;
    auto put16 = [&out](quint32 v) { out.append(char(v & 0xFF)).append(char((v >> 8) & 0xFF)); };
    auto put32 = [&out, &put16](quint32 v) {
        put16(v & 0xFFFF);
        put16(v >> 16);
    };
    out += "BM";
    put32(quint32(offset + rowBytes * height));
    put32(0);
    put32(quint32(offset));
    put32(headerSize);
    put32(quint32(width));
    put32(quint32(height));
    put16(1);
    put16(quint32(bits));
    put32(6);
    put32(quint32(rowBytes * height));
    put32(2835);
    put32(2835);
    put32(0);
    put32(0);
    for (const quint32 mask : masks) {
        put32(mask);
    }
    out.append(QByteArray(offset - out.size(), '\0'));
    for (qint64 stored = height - 1; stored >= 0; --stored) {
        const qsizetype rowStart = out.size();
        for (int x = 0; x < width; ++x) {
            const QRgb c = picture.pixel(x, int(stored));
            if (bits == 32) {
                put32(c);
            } else {
                put16(quint32(qRed(c) >> 3) << 11 | quint32(qGreen(c) >> 2) << 5 | qBlue(c) >> 3);
            }
        }
        out.append(QByteArray(rowBytes - (out.size() - rowStart), '\0'));
    }
    return out;
}

} // namespace

// Alpha bit fields are read as the masks say, with either header, whole and
// in strips; a file cut short is still refused.
TEST(BmpFile, alphaBitFieldsAreReadAsTheirMasksSay) {
    QImage picture(9, 5, QImage::Format_ARGB32);
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            // Levels that 5-6-5 keeps as they are.
            picture.setPixel(
                x, y, qRgba(x * 24 + 8 * (y % 2), y * 48 + 4, 200 - x * 16, x == y ? 0x40 : 0xFF));
        }
    }
    for (const int bits : {32, 16}) {
        for (const quint32 headerSize : {40u, 108u, 124u}) {
            SCOPED_TRACE(testing::Message() << bits << " bits, header of " << headerSize);
            const QByteArray file = alphaBitFieldsBmp(picture, bits, headerSize);
            EXPECT_TRUE(ImageDecoder::bmpIsComplete(file));
            PictureRefusal why = PictureRefusal::tooLarge;
            const auto decoded = ImageDecoder::decode(file, &why);
            ASSERT_TRUE(decoded) << int(why);
            ASSERT_EQ(decoded->image.size(), picture.size());
            for (int y = 0; y < picture.height(); ++y) {
                for (int x = 0; x < picture.width(); ++x) {
                    const QRgb expected = picture.pixel(x, y);
                    const QRgb got = decoded->image.pixel(x, y);
                    ASSERT_EQ(qRed(got) >> 3, qRed(expected) >> 3) << x << ", " << y;
                    ASSERT_EQ(qGreen(got) >> 2, qGreen(expected) >> 2) << x << ", " << y;
                    ASSERT_EQ(qBlue(got) >> 3, qBlue(expected) >> 3) << x << ", " << y;
                    ASSERT_EQ(qAlpha(got), bits == 32 ? qAlpha(expected) : 0xFF) << x << ", " << y;
                }
            }
            const QByteArray readable = BmpFile::withReadableCompression(file);
            const auto bmp = BmpFile::read(readable);
            ASSERT_TRUE(bmp);
            const auto strips = bmp->readInStrips(readable, 9 * 2);
            ASSERT_TRUE(strips);
            expectSamePicture(*strips, decoded->image);
            EXPECT_FALSE(ImageDecoder::decode(file.left(file.size() - 1)));
        }
    }
}
