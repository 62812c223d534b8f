#include "core/document/tests/DocumentTestSupport.h"
#include "platform/tests/support/TestPictureWorkers.h"

#include "core/document/application/ImageImport.h"
#include "core/document/job/UndoPicture.h"
#include "platform/Error.h"
#include "platform/UndoManager.h"

#include <QImage>
#include <QTest>

using namespace ambrel;
using namespace documenttest;
using kestrom::PrintDocument;
using kestrom::UndoPicture;

namespace {

class UndoPictureTest : public DocumentTest {};

TEST_F(UndoPictureTest, aReplacedPictureIsKeptAsItsFileBytesAndDecodedAgainOnUndo) {
    PrintDocument document;
    platform::UndoManager& undo = *document.undoManager();
    // 2000 x 1500 gray pixels are 3 MB; their PNG is a few kilobytes.
    const auto large = picture(2000, 1500);
    document.setOriginalImage(large);
    endEvent();
    document.setOriginalImage(picture(30, 20));
    endEvent();
    EXPECT_LT(undo.undoMemory(), 64 * 1024);
    EXPECT_EQ(undo.undoMemory(), large->data().size());

    undoWhole(undo);
    const auto& back = document.originalImage();
    ASSERT_TRUE(back);
    EXPECT_NE(back, large) << "decoded again, not kept";
    EXPECT_EQ(back->data(), large->data());
    EXPECT_EQ(back->fileURL(), large->fileURL());
    EXPECT_EQ(back->imageOriginalSizeInfo(), large->imageOriginalSizeInfo());
    ASSERT_TRUE(back->cgImage());
    EXPECT_EQ(*back->cgImage(), *large->cgImage());

    // The redo step keeps the smaller picture's bytes in turn.
    redoWhole(undo);
    EXPECT_EQ(document.originalImage()->size_px(Dpi(254)), (Size_px{30, 20}));
    undoWhole(undo);
    undoWhole(undo);
    EXPECT_FALSE(document.originalImage());
}

TEST_F(UndoPictureTest, aPictureWithoutBytesIsKeptWholeAndCostsItsPixels) {
    QImage pixels(100, 50, QImage::Format_Grayscale8);
    pixels.fill(7);
    const auto made = OriginalImage::fromImage(pixels, {}, {}, 1);
    const UndoPicture kept(made);
    EXPECT_EQ(kept.cost(), pixels.sizeInBytes());
    ASSERT_TRUE(kept.restore());
    EXPECT_EQ(*kept.restore(), made);

    const UndoPicture none(nullptr);
    EXPECT_EQ(none.cost(), 0);
    ASSERT_TRUE(none.restore());
    EXPECT_FALSE(*none.restore());
}

TEST_F(UndoPictureTest, manyPictureChangesKeepTheNewestStepsWithinTheMemoryLimit) {
    PrintDocument document;
    platform::UndoManager& undo = *document.undoManager();
    std::vector<OriginalImage::Pointer> loaded;
    for (int i = 0; i < 30; ++i) {
        loaded.push_back(picture(100 + i, 100));
    }
    const qint64 limit = 4 * loaded.front()->data().size();
    undo.setMaximumUndoMemory(limit);
    for (const auto& each : loaded) {
        document.setOriginalImage(each);
        endEvent();
    }
    EXPECT_LE(undo.undoMemory(), limit);
    int steps = 0;
    while (undo.canUndo()) {
        undoWhole(undo);
        ++steps;
    }
    EXPECT_GE(steps, 2);
    EXPECT_LT(steps, 5);
    // Undone as far as it goes: the oldest picture still kept.
    ASSERT_TRUE(document.originalImage());
    EXPECT_EQ(document.originalImage()->data(), loaded[std::size_t(29 - steps)]->data());
}

// Undo waits for the replaced picture to open again, then brings back
// picture, size and placement together; a step whose picture no longer
// opens changes nothing of the document, says why and stays to be tried
// again.
TEST_F(UndoPictureTest, aPictureStepComesBackWholeOnceItsPictureOpensOrNotAtAll) {
    PrintDocument document;
    document.setDeviceDescriptor(model(alderName));
    endEvent();
    platform::UndoManager& undo = *document.undoManager();
    QStringList told;
    undo.setPreparationFailureHandler(
        [&](const platform::Error& error) { told << error.localizedDescription(); });
    QImage pixels(400, 100, QImage::Format_Grayscale8);
    pixels.fill(9);
    // Its bytes make no picture: it cannot be opened again.
    const auto lost = OriginalImage::fromImage(
        pixels, QByteArray("no picture"), QUrl::fromLocalFile(QStringLiteral("/tmp/lost.png")), 1);
    const auto wide = picture(400, 100);
    for (const auto& old : {wide, lost}) {
        kestrom::ImageImport::applyOriginalImage(document, old, document.originalImage());
        endEvent();
        const Size_px oldSize = document.imageSize_px();
        kestrom::ImageImport::applyOriginalImage(document, picture(30, 30), old);
        endEvent();
        document.setImageOffset_mm({3, 4});
        endEvent();
        undo.undo();
        ASSERT_EQ(document.imageOffset_mm(), (Point_mm{0, 0}));

        const auto shown = document.originalImage();
        const Size_px shownSize = document.imageSize_px();
        const qint64 changes = undo.changeCount();
        const QString redoName = undo.redoActionName();
        undo.undo();
        EXPECT_TRUE(undo.isWaiting());
        EXPECT_TRUE(undo.canUndo()) << "the step before it can be asked for meanwhile";
        EXPECT_EQ(document.imageSize_px(), shownSize) << "nothing changes before it opens";
        ASSERT_TRUE(QTest::qWaitFor([&] { return !undo.isWaiting(); }, 20000));
        if (old == lost) {
            ASSERT_EQ(told.size(), 1);
            EXPECT_TRUE(told.first().contains(QStringLiteral("“lost.png”")))
                << told.first().toStdString();
            EXPECT_EQ(document.originalImage(), shown);
            EXPECT_EQ(document.imageSize_px(), shownSize);
            EXPECT_EQ(undo.changeCount(), changes);
            EXPECT_TRUE(undo.canUndo());
            EXPECT_EQ(undo.redoActionName(), redoName);
        } else {
            EXPECT_TRUE(told.isEmpty());
            ASSERT_TRUE(document.originalImage());
            EXPECT_EQ(document.originalImage()->data(), wide->data());
            EXPECT_EQ(document.imageSize_px(), oldSize);
            EXPECT_EQ(undo.changeCount(), changes - 1);
        }
    }
}

} // namespace
