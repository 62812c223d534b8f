// The main thread's longest stall (the longest time between two turns of
// its event loop) while a document window takes a picture from outside:
// Undo and Redo across a step to a PDF that is slow to open, Revert to Saved
// to a package holding that PDF, and the opening of a package whose picture
// location is 10 MB long. Each case reports the longest stall of its
// iterations as "stall_ms"; the window should never stall for more than
// 100 ms.

#include "BenchmarkApp.h"

#include "core/document/application/DocumentController.h"
#include "core/document/application/ImageImport.h"
#include "core/document/application/PrintJobDocument.h"
#include "core/document/package/DocumentPackage.h"
#include "core/launch/AppDelegate.h"
#include "core/window/DocumentWindow.h"
#include "model/pictures/OriginalImage.h"
#include "platform/PropertyList.h"
#include "platform/UndoManager.h"

#include <QAbstractButton>
#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QImage>
#include <QMessageBox>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>

namespace {

// Keeps the longest time between two turns of the main thread's loop.
class StallWatch {
public:
    StallWatch() {
        m_timer.setInterval(1);
        QObject::connect(&m_timer, &QTimer::timeout,
                         [this] { longest_ms = std::max(longest_ms, m_sinceLast.restart()); });
        m_sinceLast.start();
        m_timer.start();
    }
    qint64 longest_ms = 0;

private:
    QTimer m_timer;
    QElapsedTimer m_sinceLast;
};

// An A4 page of 112,000 small squares (1.8 MB): a worker takes long to open
// and draw it.
QByteArray slowPdf() {
    QByteArray content = "0 0 0 rg\n";
    for (int y = 0; y < 800; ++y) {
        for (int x = 0; x < 140; ++x) {
            content +=
                QByteArray::number(20 + x * 4) + ' ' + QByteArray::number(20 + y) + " 2 2 re f\n";
        }
    }
    QByteArray pdf = "%PDF-1.4\n";
    QList<qsizetype> offsets;
    const auto object = [&](const QByteArray& body) {
        offsets.append(pdf.size());
        pdf += QByteArray::number(offsets.size()) + " 0 obj\n" + body + "\nendobj\n";
    };
    object("<< /Type /Catalog /Pages 2 0 R >>");
    object("<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    object("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Contents 4 0 R >>");
    object("<< /Length " + QByteArray::number(content.size()) + " >>\nstream\n" + content +
           "\nendstream");
    const qsizetype xref = pdf.size();
    pdf += "xref\n0 " + QByteArray::number(offsets.size() + 1) + "\n0000000000 65535 f \n";
    for (const qsizetype offset : offsets) {
        pdf += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
    }
    pdf += "trailer\n<< /Size " + QByteArray::number(offsets.size() + 1) +
           " /Root 1 0 R >>\nstartxref\n" + QByteArray::number(xref) + "\n%%EOF\n";
    return pdf;
}

QByteArray png(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::darkGray);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "png");
    return bytes;
}

bench::BenchmarkApp& app() {
    static auto* application = new bench::BenchmarkApp;
    return *application;
}

kestrom::PrintJobDocument* jobOf(kestrom::DocumentWindow* window) {
    return qobject_cast<kestrom::PrintJobDocument*>(window->document());
}

void BM_UndoAndRedoAcrossASlowPdf(benchmark::State& state) {
    kestrom::DocumentWindow* window = app().showNewWindow();
    kestrom::PrintJobDocument* job = jobOf(window);
    const QUrl pdfUrl = QUrl::fromLocalFile(app().writeFile("slow.pdf", slowPdf()));
    kestrom::ImageImport::applyOriginalImage(
        job->job(),
        ambrel::OriginalImage::fromData(app().delegate().pictureWorkers().get(), slowPdf(), pdfUrl),
        nullptr);
    bench::BenchmarkApp::processEventsFor(50);
    kestrom::ImageImport::applyOriginalImage(
        job->job(),
        ambrel::OriginalImage::fromData(
            app().delegate().pictureWorkers().get(), png(400, 300),
            QUrl::fromLocalFile(app().writeFile("photo.png", png(400, 300)))),
        job->job().originalImage());
    bench::BenchmarkApp::processEventsFor(50);
    app().delegate().documentController()->setCurrentDocument(job);
    platform::UndoManager& undo = *job->undoManager();
    qint64 longest = 0;
    for (auto _ : state) {
        StallWatch watch;
        app().delegate().undo();
        bench::BenchmarkApp::processEventsUntil(
            [&] { return job->job().originalImage()->isVector() && undo.canRedo(); });
        app().delegate().redo();
        bench::BenchmarkApp::processEventsUntil(
            [&] { return !job->job().originalImage()->isVector() && undo.canUndo(); });
        bench::BenchmarkApp::processEventsFor(20);
        longest = std::max(longest, watch.longest_ms);
    }
    state.counters["stall_ms"] = double(longest);
    window->close();
}

void BM_RevertToAPackageWithASlowPdf(benchmark::State& state) {
    const QString package = app().writeFile("Slow.lunvik", {});
    QFile::remove(package);
    {
        kestrom::PrintJobDocument saved;
        saved.job().setOriginalImage(ambrel::OriginalImage::fromData(
            app().delegate().pictureWorkers().get(), slowPdf(),
            QUrl::fromLocalFile(app().writeFile("slow.pdf", slowPdf()))));
        kestrom::DocumentPackage::write(saved.job(), package);
    }
    kestrom::DocumentController& controller = *app().delegate().documentController();
    controller.openDocument(package, true);
    kestrom::PrintJobDocument* job = nullptr;
    bench::BenchmarkApp::processEventsUntil([&] {
        job = qobject_cast<kestrom::PrintJobDocument*>(controller.documentForPath(package));
        return job && job->job().originalImage() && !controller.isBusy(job);
    });
    qint64 longest = 0;
    for (auto _ : state) {
        job->job().setImageRepeatXCount(job->job().imageRepeatXCount() % 5 + 2);
        bench::BenchmarkApp::processEventsFor(20);
        const auto before = job->job().originalImage();
        StallWatch watch;
        controller.setCurrentDocument(job);
        app().delegate().revertDocumentToSaved();
        QMessageBox* question = nullptr;
        bench::BenchmarkApp::processEventsUntil([&] {
            question = kestrom::DocumentWindow::windowFor(job)->findChild<QMessageBox*>(
                QStringLiteral("RevertQuestion"));
            return question && question->isVisible();
        });
        for (QAbstractButton* button : question->buttons()) {
            if (button->text() == QStringLiteral("Revert")) {
                button->click();
            }
        }
        bench::BenchmarkApp::processEventsUntil([&] {
            return job->job().originalImage() && job->job().originalImage() != before &&
                   !controller.isBusy(job);
        });
        bench::BenchmarkApp::processEventsFor(20);
        longest = std::max(longest, watch.longest_ms);
    }
    state.counters["stall_ms"] = double(longest);
}

void BM_OpenAPackageWithA10MBLocation(benchmark::State& state) {
    const QString package = app().writeFile("Long.lunvik", {});
    QFile::remove(package);
    {
        kestrom::PrintJobDocument saved;
        saved.job().setOriginalImage(ambrel::OriginalImage::fromData(
            app().delegate().pictureWorkers().get(), png(400, 300),
            QUrl::fromLocalFile(app().writeFile("photo.png", png(400, 300)))));
        kestrom::DocumentPackage::write(saved.job(), package);
    }
    const QString settingsFile = package + QStringLiteral("/Settings.plist");
    QVariantMap settings = platform::PropertyList::readFile(settingsFile).toMap();
    settings.insert(QStringLiteral("imageOriginalFileURL"),
                    QStringLiteral("file:///") + QString(10 << 20, QLatin1Char('n')));
    platform::PropertyList::writeFile(settingsFile, settings);
    kestrom::DocumentController& controller = *app().delegate().documentController();
    qint64 longest = 0;
    for (auto _ : state) {
        StallWatch watch;
        controller.openDocument(package, true);
        kestrom::PrintJobDocument* job = nullptr;
        bench::BenchmarkApp::processEventsUntil([&] {
            job = qobject_cast<kestrom::PrintJobDocument*>(controller.documentForPath(package));
            return job && job->job().originalImage() && !controller.isBusy(job);
        });
        bench::BenchmarkApp::processEventsFor(200);
        longest = std::max(longest, watch.longest_ms);
        state.PauseTiming();
        controller.closeDocument(job, {});
        bench::BenchmarkApp::processEventsUntil(
            [&] { return !controller.documentForPath(package); });
        state.ResumeTiming();
    }
    state.counters["stall_ms"] = double(longest);
}

} // namespace

BENCHMARK(BM_UndoAndRedoAcrossASlowPdf)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_RevertToAPackageWithASlowPdf)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_OpenAPackageWithA10MBLocation)->Unit(benchmark::kMillisecond)->Iterations(2);

int main(int argc, char** argv) {
    return bench::BenchmarkApp::run(argc, argv);
}
