#include "platform/graphics/JpegDecoder.h"
#include "platform/graphics/DecodingRows.h"
#include "platform/graphics/ImageDecoder.h"
#include "platform/tests/support/TestPictures.h"

#include <QBuffer>
#include <QColorSpace>
#include <QImageReader>

#include <gtest/gtest.h>

#include <cstring>
#include <iostream>
#include <thread>
#include <vector>

using platform::DecodingRows;
using platform::ImageDecoder;
using platform::JpegDecoder;

namespace {

// Smooth gradients with sharp edges and noise, at sides that are no multiple
// of a JPEG block, so that every upsampling and edge path is taken.
QImage photoLike(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    quint32 noise = 12345;
    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            noise = noise * 1103515245u + 12345u;
            const int n = int(noise >> 27);
            const bool edge = (x / 37 + y / 23) % 2 == 0;
            line[x] = qRgb((x * 255 / width + n) & 255, edge ? 40 + n : 220 - n,
                           (y * 255 / height + 3 * n) & 255);
        }
    }
    return image;
}

using Encoding = testpictures::LibraryJpeg;

QByteArray encode(const QImage& picture, const Encoding& e) {
    return testpictures::libraryJpeg(picture, e);
}

QImage readByQt(const QByteArray& bytes) {
    QByteArray copy = bytes;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "jpeg");
    reader.setAutoTransform(false);
    return reader.read();
}

// Equal to the byte, the fourth byte of each pixel included, and in what Qt
// attaches to a picture.
void expectSamePicture(const QImage& ours, const QImage& qt) {
    ASSERT_FALSE(qt.isNull());
    ASSERT_EQ(ours.size(), qt.size());
    ASSERT_EQ(ours.format(), qt.format());
    const qsizetype lineBytes = qsizetype(qt.width()) * qt.depth() / 8;
    for (int y = 0; y < qt.height(); ++y) {
        ASSERT_EQ(std::memcmp(ours.constScanLine(y), qt.constScanLine(y), size_t(lineBytes)), 0)
            << "row " << y;
    }
    EXPECT_EQ(ours.dotsPerMeterX(), qt.dotsPerMeterX());
    EXPECT_EQ(ours.dotsPerMeterY(), qt.dotsPerMeterY());
    EXPECT_EQ(ours.colorSpace(), qt.colorSpace());
    EXPECT_EQ(ours.textKeys(), qt.textKeys());
}

} // namespace

TEST(JpegDecoder, givesQtsPixelsForEverySamplingLayoutAndColours) {
    const QImage picture = photoLike(203, 131);
    using Colours = Encoding::Colours;
    const struct {
        const char* name;
        Encoding encoding;
    } cases[] = {
        {"4:2:0", {}},
        {"4:2:2", {.hSampling = 2, .vSampling = 1}},
        {"4:4:4", {.hSampling = 1, .vSampling = 1}},
        {"4:4:0", {.hSampling = 1, .vSampling = 2}},
        {"progressive", {.progressive = true}},
        {"a scan per coefficient", {.scanPerCoefficient = true}},
        {"restart markers", {.restartRows = 1}},
        {"dots per inch", {.densityUnit = 1, .density = 300}},
        {"dots per centimetre", {.densityUnit = 2, .density = 118}},
        {"gray", {.colours = Colours::grey}},
        {"progressive gray", {.progressive = true, .colours = Colours::grey}},
        {"CMYK", {.hSampling = 1, .vSampling = 1, .colours = Colours::cmyk}},
        {"progressive CMYK", {.progressive = true, .colours = Colours::cmyk}},
        {"YCCK", {.colours = Colours::ycck}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray bytes = encode(picture, c.encoding);
        QImage ours;
        ASSERT_EQ(JpegDecoder::decode(bytes, ours), JpegDecoder::Outcome::decoded);
        expectSamePicture(ours, readByQt(bytes));
        const auto decoded = ImageDecoder::decode(bytes);
        ASSERT_TRUE(decoded);
        expectSamePicture(decoded->image, readByQt(bytes));
        const auto header = JpegDecoder::header(bytes);
        ASSERT_TRUE(header);
        EXPECT_EQ(header->size, picture.size());
        EXPECT_EQ(header->format, ours.format());
    }
    // Qt's own writer, at the quality a package's thumbnail has.
    const QByteArray written = testpictures::encode(picture, "jpeg", 80);
    QImage ours;
    ASSERT_EQ(JpegDecoder::decode(written, ours), JpegDecoder::Outcome::decoded);
    expectSamePicture(ours, readByQt(written));
}

TEST(JpegDecoder, attachesWhatQtsReaderAttaches) {
    const QImage picture = photoLike(64, 48);
    // Comments become the picture's texts: "Key: value", or a description.
    const QByteArray titled = encode(picture, {.comment = "Title: a photo"});
    const QByteArray described = encode(picture, {.comment = "taken at dawn: cold"});
    // A colour profile becomes its colour space.
    QImage profiled = picture;
    profiled.setColorSpace(QColorSpace::DisplayP3);
    const QByteArray withProfile = testpictures::encode(profiled, "jpeg", 90);
    for (const QByteArray& bytes : {titled, described, withProfile}) {
        QImage ours;
        ASSERT_EQ(JpegDecoder::decode(bytes, ours), JpegDecoder::Outcome::decoded);
        const QImage qt = readByQt(bytes);
        expectSamePicture(ours, qt);
        EXPECT_EQ(ours.text(), qt.text());
        const auto decoded = ImageDecoder::decode(bytes);
        ASSERT_TRUE(decoded);
        expectSamePicture(decoded->image, qt);
    }
    QImage ours;
    ASSERT_EQ(JpegDecoder::decode(titled, ours), JpegDecoder::Outcome::decoded);
    EXPECT_EQ(ours.text(QStringLiteral("Title")), QStringLiteral("a photo"));
    ASSERT_EQ(JpegDecoder::decode(withProfile, ours), JpegDecoder::Outcome::decoded);
    EXPECT_EQ(ours.colorSpace(), QColorSpace(QColorSpace::DisplayP3));
}

TEST(JpegDecoder, refusesWhatMakesNoPicture) {
    QImage ours;
    EXPECT_EQ(JpegDecoder::decode("no picture", ours), JpegDecoder::Outcome::notAPicture);
    EXPECT_FALSE(JpegDecoder::header("no picture"));
    // Two components are neither gray nor colour, for Qt's reader too.
    const QByteArray two = encode(photoLike(32, 32), {.colours = Encoding::Colours::twoComponents});
    EXPECT_EQ(JpegDecoder::decode(two, ours), JpegDecoder::Outcome::notAPicture);
    EXPECT_FALSE(JpegDecoder::header(two));
    EXPECT_TRUE(readByQt(two).isNull());
    EXPECT_FALSE(ImageDecoder::decode(two));
}

// A progressive photo followed by 100,000 scans that hold nothing (a
// megabyte), each a pass over the picture's blocks: the decode ends as the
// library starts on the scan past the limit, at every scale, and the
// picture is refused for its scans, not as too large. A file of as many scans as the limit
// decodes as Qt's reader decodes it.
TEST(JpegDecoder, aDecodeEndsPastTheScanLimit) {
    const QImage picture = photoLike(256, 192);
    const QByteArray many = testpictures::jpegWithEmptyScans(picture, 100000);
    for (const int denominator : {1, 8}) {
        SCOPED_TRACE(denominator);
        QImage ours;
        int scans = 0;
        EXPECT_EQ(JpegDecoder::decode(many, ours, nullptr, denominator, &scans),
                  JpegDecoder::Outcome::tooManyScans);
        EXPECT_EQ(scans, JpegDecoder::mostScans + 1);
        EXPECT_TRUE(ours.isNull());
    }
    platform::PictureRefusal why = platform::PictureRefusal::noPicture;
    DecodingRows rows;
    EXPECT_FALSE(ImageDecoder::decode(many, &why, &rows));
    EXPECT_EQ(why, platform::PictureRefusal::tooManyScans);
    EXPECT_EQ(rows.waitForRows(1), 0);
    why = platform::PictureRefusal::noPicture;
    EXPECT_FALSE(ImageDecoder::decodeScaled(many, QSize(32, 24), &why));
    EXPECT_EQ(why, platform::PictureRefusal::tooManyScans);

    // The library's own ten scans and the empty ones up to the limit.
    const QByteArray atTheLimit =
        testpictures::jpegWithEmptyScans(picture, JpegDecoder::mostScans - 10);
    QImage ours;
    int scans = 0;
    ASSERT_EQ(JpegDecoder::decode(atTheLimit, ours, nullptr, 1, &scans),
              JpegDecoder::Outcome::decoded);
    EXPECT_EQ(scans, JpegDecoder::mostScans);
    expectSamePicture(ours, readByQt(atTheLimit));
}

// The empty scans of a larger picture each take longer: its decode ends
// sooner, so that the passes over its blocks add up to no more than those
// the limit lets a smaller picture make.
TEST(JpegDecoder, aLargerPictureEndsPastFewerScans) {
    const QImage picture = testpictures::filled(6000, 5000, QImage::Format_Grayscale8, 0xFF808080);
    const int limit = JpegDecoder::maximumScans(qint64(picture.width()) * picture.height());
    EXPECT_LT(limit, JpegDecoder::mostScans);
    EXPECT_GE(limit, JpegDecoder::fewestScans);
    const QByteArray many = testpictures::jpegWithEmptyScans(picture, 5000);
    QImage ours;
    int scans = 0;
    EXPECT_EQ(JpegDecoder::decode(many, ours, nullptr, 8, &scans),
              JpegDecoder::Outcome::tooManyScans);
    EXPECT_EQ(scans, limit + 1);
    EXPECT_EQ(JpegDecoder::maximumScans(qint64(100000) * 100000), JpegDecoder::fewestScans);
}

// A reader following the rows finds each row in its final state once it is
// told done, in the very pixels the decode returns; and learns the end of a
// decode that never starts.
TEST(JpegDecoder, rowsToldDoneAreFinalAndInTheReturnedPixels) {
    const QImage picture = photoLike(640, 520);
    const QByteArray bytes = encode(picture, {});
    // A reader that comes only after the decode has ended is told nothing
    // (it reads the whole picture instead), and a busy machine can schedule
    // it so: such a try is made again.
    bool followed = false;
    for (int attempt = 0; attempt < 50 && !followed; ++attempt) {
        DecodingRows rows;
        std::vector<QByteArray> seen(520);
        std::vector<int> counts;
        const uchar* readerBits = nullptr;
        bool late = false;
        std::thread reader([&] {
            const auto image = rows.waitForStart();
            if (!image) {
                late = true;
                return;
            }
            readerBits = image->constBits();
            int done = 0;
            while (done < image->height()) {
                const int now = rows.waitForRows(done + 1);
                if (now <= done) {
                    break; // ended early
                }
                counts.push_back(now);
                for (int y = done; y < now; ++y) {
                    seen[size_t(y)] =
                        QByteArray(reinterpret_cast<const char*>(image->constScanLine(y)),
                                   image->bytesPerLine());
                }
                done = now;
            }
        });
        const auto decoded = ImageDecoder::decode(bytes, nullptr, &rows);
        reader.join();
        ASSERT_TRUE(decoded);
        if (late) {
            continue;
        }
        EXPECT_EQ(readerBits, decoded->image.constBits());
        ASSERT_FALSE(counts.empty());
        EXPECT_EQ(counts.back(), 520);
        // How often the reader woke depends on how the threads were
        // scheduled, so it is told, not held; the photo-open benchmark shows
        // the overlap it buys.
        std::cout << "the reader woke " << counts.size() << " times\n";
        for (int y = 0; y < 520; ++y) {
            ASSERT_EQ(seen[size_t(y)],
                      QByteArray(reinterpret_cast<const char*>(decoded->image.constScanLine(y)),
                                 decoded->image.bytesPerLine()))
                << "row " << y;
        }
        expectSamePicture(decoded->image, readByQt(bytes));
        followed = true;
    }
    EXPECT_TRUE(followed) << "no reader came before its decode ended";

    DecodingRows refused;
    EXPECT_FALSE(ImageDecoder::decode("no picture", nullptr, &refused));
    EXPECT_FALSE(refused.waitForStart());
    DecodingRows png;
    ASSERT_TRUE(ImageDecoder::decode(testpictures::encode(picture, "png"), nullptr, &png));
    EXPECT_FALSE(png.waitForStart());
}
