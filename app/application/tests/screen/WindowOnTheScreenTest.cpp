#include "app/application/Application.h"
#include "app/simulator/TavrinSimulatorUsb.h"
#include "core/document/application/PrintJobDocument.h"
#include "core/document/job/PrintDocument.h"
#include "core/inspector/InspectorNumberTextField.h"
#include "core/inspector/InspectorPaneNumberParameterViewController.h"
#include "core/inspector/InspectorPaneViewController_Bitmap.h"
#include "core/inspector/InspectorPaneViewController_ImageLayout.h"
#include "core/inspector/InspectorPaneViewController_ImageRepeat.h"
#include "core/inspector/InspectorPaneViewController_Print.h"
#include "core/inspector/InspectorPanesStackViewController.h"
#include "core/inspector/InspectorSegmentedControl.h"
#include "core/inspector/InspectorSlidableLabel.h"
#include "core/inspector/InspectorViewController.h"
#include "core/launch/AppDelegate.h"
#include "core/window/DocumentWindow.h"
#include "core/window/MaintenancePopover.h"
#include "core/window/ToolbarController.h"
#include "platform/Bundle.h"
#include "platform/UserDefaults.h"
#include "platform/tests/support/TestPictureWorkers.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDir>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>

#include <gtest/gtest.h>

using kestrom::DocumentWindow;
using kestrom::InspectorNumberTextField;
using kestrom::PrintJobDocument;

// The document window on the screen it opens on, offscreen and on X
// displays of 1366 x 768 and 1920 x 1080 (ScreenTestApplication): the first window fits, every
// popover opens wholly on the screen, maximized or not, a field its
// popover opens on or Tab reaches is typed over, and a field says under it
// why it refused a text or bounded a value. With LUNVIK_REVIEW_DIR set,
// the screen is written there for review
// ("<name>-<width>x<height>.png", on an X display).
namespace {

bool waitUntil(const std::function<bool()>& condition, int milliseconds = 10000) {
    return QTest::qWaitFor(condition, milliseconds);
}

QRect available() {
    return QGuiApplication::primaryScreen()->availableGeometry();
}

void reviewScreen(const QString& name) {
    const QString folder = qEnvironmentVariable("LUNVIK_REVIEW_DIR");
    if (folder.isEmpty() || QGuiApplication::platformName() != QLatin1String("xcb")) {
        return;
    }
    QTest::qWait(100);
    QScreen* screen = QGuiApplication::primaryScreen();
    QDir().mkpath(folder);
    screen->grabWindow(0).save(QDir(folder).filePath(QStringLiteral("%1-%2x%3.png")
                                                         .arg(name)
                                                         .arg(screen->size().width())
                                                         .arg(screen->size().height())));
}

// Delivers what the window system and the widgets posted, over the turns of
// the event loop a layout takes from one widget up to its window.
void turnEventLoop() {
    for (int turn = 0; turn < 10; ++turn) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}

// A widget's frame in global coordinates.
QRect globalFrame(const QWidget* widget) {
    return QRect(widget->mapToGlobal(QPoint(0, 0)), widget->size());
}

class WindowOnTheScreenTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::UserDefaults::setStandardFilePath(
            folder.filePath(QStringLiteral("defaults.plist")));
        lunvik::Application::registerDevicePlugin(
            platform::Bundle::named(QStringLiteral("RegionWorldwide")));
        delegate.applicationWillFinishLaunching();
    }

    // A new document's window of a model, with the test's picture or none,
    // shown as a first window is.
    DocumentWindow* openWindow(const QString& model, bool withPicture) {
        platform::UserDefaults::standard().setString(QStringLiteral("LastModelName"), model);
        delegate.newDocument();
        auto* document =
            qobject_cast<PrintJobDocument*>(delegate.documentController()->documents().last());
        if (!document) {
            return nullptr;
        }
        if (withPicture) {
            document->job().setOriginalImage(ambrel::OriginalImage::fromContentsOfURL(
                &testworkers::pool(), QUrl::fromLocalFile(QStringLiteral(LUNVIK_STENCIL_MARK))));
        }
        DocumentWindow* window = DocumentWindow::windowFor(document);
        if (window && QTest::qWaitForWindowExposed(window)) {
            window->activateWindow();
            // Without a window manager to give it the keys, it goes on without.
            [[maybe_unused]] const bool active = QTest::qWaitForWindowActive(window, 2000);
            return window;
        }
        return nullptr;
    }

    // Maximized; on a display without a window manager to do it, given the
    // screen's available area as one would.
    static void maximize(DocumentWindow* window) {
        window->showMaximized();
        const auto filled = [&] {
            return window->frameGeometry().height() > available().height() * 9 / 10 &&
                   window->frameGeometry().width() > available().width() * 9 / 10;
        };
        if (!waitUntil(filled, 2000)) {
            window->setGeometry(available());
            waitUntil(filled, 2000);
        }
        QTest::qWait(50);
    }

    // Expects the popup wholly inside the screen's available area.
    static void expectOnScreen(const QWidget* popup, const char* what) {
        EXPECT_TRUE(available().contains(popup->frameGeometry()))
            << what << " at " << popup->frameGeometry().x() << "," << popup->frameGeometry().y()
            << " " << popup->frameGeometry().width() << "x" << popup->frameGeometry().height()
            << " on " << available().width() << "x" << available().height();
    }

    QTemporaryDir folder;
    // The device whose status the status popover reads.
    lunvik::TavrinSimulatorUsb usb;
    kestrom::AppDelegate delegate;
};

} // namespace

// Each model, with and without a picture: the window opens within the
// screen's available area.
TEST_F(WindowOnTheScreenTest, AFirstWindowFitsTheScreen) {
    for (const auto& model : ambrel::DeviceDescriptor::supported()) {
        for (const bool withPicture : {false, true}) {
            SCOPED_TRACE(model->modelName().toStdString() + (withPicture ? " with" : " without") +
                         " a picture");
            DocumentWindow* window = openWindow(model->modelName(), withPicture);
            ASSERT_TRUE(window);
            EXPECT_TRUE(available().contains(window->frameGeometry()))
                << window->frameGeometry().x() << "," << window->frameGeometry().y() << " "
                << window->frameGeometry().width() << "x" << window->frameGeometry().height()
                << " on " << available().x() << "," << available().y() << " " << available().width()
                << "x" << available().height();
            if (model == ambrel::DeviceDescriptor::supported().first() && withPicture) {
                reviewScreen(QStringLiteral("first-window"));
            }
            window->close();
            QTest::qWait(10);
        }
    }
}

// Each model, as opened and maximized: the bitmap pane's controls lie clear
// of the inspector's scroll bar, whole in the part of the inspector that
// shows its panes.
TEST_F(WindowOnTheScreenTest, TheInspectorsControlsStayClearOfItsScrollBar) {
    for (const auto& model : ambrel::DeviceDescriptor::supported()) {
        DocumentWindow* window = openWindow(model->modelName(), true);
        ASSERT_TRUE(window);
        for (const bool maximized : {false, true}) {
            SCOPED_TRACE(model->modelName().toStdString() +
                         (maximized ? " maximized" : " as opened"));
            if (maximized) {
                maximize(window);
            }
            auto* bitmap = window->findChild<kestrom::InspectorPaneViewController_Bitmap*>();
            ASSERT_TRUE(bitmap);
            auto* stack = window->inspectorViewController()->panesStackViewController();
            const QRect shown = globalFrame(stack->viewport());
            const QScrollBar* bar = stack->verticalScrollBar();
            for (const QWidget* control : {static_cast<QWidget*>(bitmap->binarizationCheckBox()),
                                           static_cast<QWidget*>(bitmap->revertButton())}) {
                const QRect frame = globalFrame(control);
                EXPECT_LE(frame.right(), shown.right()) << control->metaObject()->className();
                EXPECT_GE(frame.left(), shown.left()) << control->metaObject()->className();
                if (bar->isVisible()) {
                    EXPECT_FALSE(frame.intersects(globalFrame(bar)))
                        << control->metaObject()->className();
                }
            }
        }
        if (model == ambrel::DeviceDescriptor::supported().first()) {
            reviewScreen(QStringLiteral("inspector-maximized"));
        }
        window->close();
        QTest::qWait(10);
    }
}

// The repeat popover and the device status popover, in a window as opened
// and maximized, open wholly on the screen.
TEST_F(WindowOnTheScreenTest, EveryPopoverOpensWhollyOnTheScreen) {
    DocumentWindow* window =
        openWindow(ambrel::DeviceDescriptor::supported().first()->modelName(), true);
    ASSERT_TRUE(window);
    auto* layout = window->findChild<kestrom::InspectorPaneViewController_ImageLayout*>();
    ASSERT_TRUE(layout);
    // As opened, moved away from the screen's left edge (where a popover
    // centred on the status button would hang off the window), maximized.
    for (const QString& state :
         {QStringLiteral("opened"), QStringLiteral("moved"), QStringLiteral("maximized")}) {
        SCOPED_TRACE(state.toStdString());
        if (state == QLatin1String("moved")) {
            window->move(available().left() + 150, window->frameGeometry().top());
            waitUntil([&] { return window->frameGeometry().left() == available().left() + 150; });
        } else if (state == QLatin1String("maximized")) {
            maximize(window);
        }
        QTest::mouseClick(layout->imageRepeatButton(), Qt::LeftButton);
        QPointer<QWidget> repeat;
        ASSERT_TRUE(waitUntil([&] {
            repeat = window->findChild<kestrom::InspectorPaneViewController_ImageRepeat*>();
            return repeat && repeat->isVisible();
        }));
        expectOnScreen(repeat->window(), "the repeat popover");
        if (state != QLatin1String("moved")) {
            reviewScreen(QStringLiteral("repeat-popover-") + state);
        }
        repeat->window()->close();
        ASSERT_TRUE(waitUntil([&] { return !repeat->isVisible(); }));

        QTest::mouseClick(window->maintenanceButton(), Qt::LeftButton);
        ASSERT_TRUE(window->maintenancePopover()->isVisible());
        ASSERT_TRUE(waitUntil([&] { return window->maintenanceCanClose(); }, 30000));
        // The status read is in: placed again by the size it takes now.
        expectOnScreen(window->maintenancePopover(), "the device status popover");
        EXPECT_GE(window->maintenancePopover()->frameGeometry().left(),
                  window->frameGeometry().left());
        reviewScreen(QStringLiteral("status-popover-") + state);
        window->dismissMaintenance();
        ASSERT_FALSE(window->maintenancePopover()->isVisible());
    }
}

// A field its popover opens on, and one Tab reaches, holds its text
// selected: typing 2 into a field that held 1 gives 2.
TEST_F(WindowOnTheScreenTest, AFieldReachedByItsPopoverOrByTabIsTypedOver) {
    DocumentWindow* window =
        openWindow(ambrel::DeviceDescriptor::supported().first()->modelName(), true);
    ASSERT_TRUE(window);
    auto* document = qobject_cast<PrintJobDocument*>(window->document());
    auto* layout = window->findChild<kestrom::InspectorPaneViewController_ImageLayout*>();
    ASSERT_TRUE(layout);
    ASSERT_EQ(document->job().imageRepeatXCount(), 1);

    QTest::mouseClick(layout->imageRepeatButton(), Qt::LeftButton);
    auto* repeat = window->findChild<kestrom::InspectorPaneViewController_ImageRepeat*>();
    ASSERT_TRUE(repeat);
    InspectorNumberTextField* across = repeat->xCopiesCountTextField();
    ASSERT_TRUE(waitUntil([&] { return across->hasFocus(); }));
    EXPECT_EQ(across->selectedText(), across->text());
    QTest::keyClick(across, Qt::Key_2);
    QTest::keyClick(across, Qt::Key_Return);
    EXPECT_EQ(document->job().imageRepeatXCount(), 2);

    // Tab on to the next field: its text is selected too.
    QTest::keyClick(across, Qt::Key_Tab);
    auto* next = qobject_cast<InspectorNumberTextField*>(QApplication::focusWidget());
    ASSERT_TRUE(next);
    ASSERT_NE(next, across);
    ASSERT_FALSE(next->text().isEmpty());
    EXPECT_EQ(next->selectedText(), next->text());
    repeat->window()->close();

    // In the window itself, from the horizontal offset to the vertical.
    layout->imageXOffsetTextField()->setFocus(Qt::MouseFocusReason);
    ASSERT_TRUE(waitUntil([&] { return layout->imageXOffsetTextField()->hasFocus(); }));
    QTest::keyClick(layout->imageXOffsetTextField(), Qt::Key_Tab);
    auto* reached = qobject_cast<InspectorNumberTextField*>(QApplication::focusWidget());
    ASSERT_TRUE(reached);
    EXPECT_EQ(reached->selectedText(), reached->text());
    QTest::keyClick(reached, Qt::Key_2);
    QTest::keyClick(reached, Qt::Key_Return);
    EXPECT_TRUE(reached->text().startsWith(QLatin1Char('2'))) << reached->text().toStdString();
    EXPECT_FALSE(reached->text().startsWith(QStringLiteral("2 2")));
}

// A refused or bounded value says so under its field, in a row of its own
// that pushes the rows below down: the note of the stencil's density, typed
// beyond its limit and then as no number, stays clear of the Prepare
// Stencil button; Width's of the Height row. Text pasted by the hundred
// thousand characters is quoted by its start, within the inspector.
TEST_F(WindowOnTheScreenTest, ARefusedOrBoundedValueSaysSoUnderItsField) {
    DocumentWindow* window =
        openWindow(ambrel::DeviceDescriptor::supported().first()->modelName(), true);
    ASSERT_TRUE(window);
    InspectorNumberTextField* density = nullptr;
    for (auto* pane :
         window->findChildren<kestrom::InspectorPaneNumberParameterViewController*>()) {
        if (pane->isVisible() && pane->numberLabel()->formatter().maximum() == 8.0) {
            density = pane->numberLabel();
        }
    }
    ASSERT_TRUE(density);
    auto* print = window->findChild<kestrom::InspectorPaneViewController_Print*>();
    ASSERT_TRUE(print);
    auto* layout = window->findChild<kestrom::InspectorPaneViewController_ImageLayout*>();
    ASSERT_TRUE(layout);
    const auto enter = [&](InspectorNumberTextField* field, const QString& text) {
        field->setFocus(Qt::MouseFocusReason);
        field->selectAll();
        QApplication::clipboard()->setText(text);
        QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
        QTest::keyClick(field, Qt::Key_Return);
        turnEventLoop();
    };
    const auto shownNote = [](InspectorNumberTextField* field) {
        return field->noteLabel() && field->noteLabel()->isVisible() ? field->noteLabel()->text()
                                                                     : QString();
    };
    const QRect inspector = globalFrame(window->inspectorViewController());
    const auto expectClear = [&](InspectorNumberTextField* field,
                                 const QList<const QWidget*>& neighbours) {
        const QRect note = globalFrame(field->noteLabel());
        EXPECT_TRUE(inspector.contains(note));
        EXPECT_GE(note.top(), globalFrame(field).bottom());
        for (const QWidget* neighbour : neighbours) {
            EXPECT_FALSE(note.intersects(globalFrame(neighbour)))
                << neighbour->metaObject()->className();
        }
    };

    enter(density, QStringLiteral("99"));
    EXPECT_EQ(density->text(), QStringLiteral("8"));
    EXPECT_EQ(shownNote(density), QStringLiteral("99 is beyond the limits: 8 is used."));
    expectClear(density, {print->printButton()});
    reviewScreen(QStringLiteral("density-bounded"));

    enter(density, QStringLiteral("1/0"));
    EXPECT_TRUE(density->isMarkedInvalid());
    EXPECT_EQ(shownNote(density), density->accessibleDescription());
    EXPECT_TRUE(shownNote(density).contains(QStringLiteral("divides by zero")))
        << shownNote(density).toStdString();
    expectClear(density, {print->printButton()});
    reviewScreen(QStringLiteral("density-refused"));
    // Corrected, the note goes.
    enter(density, QStringLiteral("3"));
    EXPECT_EQ(shownNote(density), QString());

    InspectorNumberTextField* width = layout->imageWidthTextField();
    InspectorNumberTextField* height = layout->imageHeightTextField();
    enter(width, QString(200000, QLatin1Char('9')));
    EXPECT_TRUE(width->isMarkedInvalid());
    EXPECT_TRUE(shownNote(width).startsWith(QStringLiteral("“99999999")))
        << shownNote(width).size();
    EXPECT_LT(shownNote(width).size(), 100);
    EXPECT_EQ(width->accessibleDescription(), shownNote(width));
    for (const auto* caption :
         height->parentWidget()->findChildren<kestrom::InspectorSlidableLabel*>()) {
        if (caption->targetTextField() == height) {
            expectClear(width, {height, caption});
        }
    }
    reviewScreen(QStringLiteral("width-refused"));

    // In the repeat popover, which grows to hold the note.
    QTest::mouseClick(layout->imageRepeatButton(), Qt::LeftButton);
    auto* repeat = window->findChild<kestrom::InspectorPaneViewController_ImageRepeat*>();
    ASSERT_TRUE(repeat);
    InspectorNumberTextField* copies = repeat->xCopiesCountTextField();
    ASSERT_TRUE(waitUntil([&] { return copies->hasFocus(); }));
    enter(copies, QStringLiteral("two"));
    EXPECT_TRUE(shownNote(copies).startsWith(QStringLiteral("“two” is not a number")))
        << shownNote(copies).toStdString();
    EXPECT_TRUE(globalFrame(repeat->window()).contains(globalFrame(copies->noteLabel())));
    expectOnScreen(repeat->window(), "the repeat popover with its note");
    reviewScreen(QStringLiteral("repeat-refused"));
    repeat->window()->close();
}

// With a window manager (tools/with-window-manager.sh): the window
// maximized and restored by it, then narrowed in steps, shows its help and
// sidebar buttons in the toolbar each time, none behind the toolbar's
// overflow arrow.
TEST_F(WindowOnTheScreenTest, TheToolbarKeepsItsButtonsThroughMaximizingAndResizing) {
    if (qEnvironmentVariableIsEmpty("LUNVIK_WINDOW_MANAGER")) {
        GTEST_SKIP() << "run under tools/with-window-manager.sh";
    }
    DocumentWindow* window =
        openWindow(ambrel::DeviceDescriptor::supported().first()->modelName(), true);
    ASSERT_TRUE(window);
    auto* toolbar = window->findChild<QToolBar*>(QStringLiteral("DocumentToolbar"));
    ASSERT_TRUE(toolbar);
    const QSize opened = window->size();
    const auto buttonsShown = [&] {
        const auto* overflow =
            toolbar->findChild<QWidget*>(QStringLiteral("qt_toolbar_ext_button"));
        return window->toolbarController()->helpButton()->isVisible() &&
               window->toggleInspectorButton()->isVisible() && !(overflow && overflow->isVisible());
    };
    // What the window manager does comes over several turns of the event
    // loop; the toolbar has had its say once the window's size is settled
    // and a few more turns have gone.
    const auto settle = [&](const std::function<bool()>& sized) {
        EXPECT_TRUE(waitUntil(sized, 30000));
        turnEventLoop();
    };
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        window->showMaximized();
        settle([&] { return window->isMaximized() && window->width() > opened.width(); });
        EXPECT_TRUE(buttonsShown()) << "maximized at " << window->width();
        window->showNormal();
        settle([&] { return !window->isMaximized() && window->size() == opened; });
        EXPECT_TRUE(buttonsShown()) << "restored to " << window->width();
        if (round == 2) {
            reviewScreen(QStringLiteral("toolbar-restored"));
        }
    }
    for (int width = 1500; width >= 1100; width -= 50) {
        if (width > available().width()) {
            continue;
        }
        window->resize(width, opened.height());
        settle([&] { return window->width() == width; });
        EXPECT_TRUE(buttonsShown()) << "at " << width;
    }
}

// A method chosen in the Black and White pane shows the pane whole, its Use
// Defaults button included, and scrolls the inspector no further than that
// takes: where all panes fit, not at all.
TEST_F(WindowOnTheScreenTest, AChosenMethodShowsTheBlackAndWhitePaneWhole) {
    DocumentWindow* window =
        openWindow(ambrel::DeviceDescriptor::supported().first()->modelName(), true);
    ASSERT_TRUE(window);
    auto* bitmap = window->findChild<kestrom::InspectorPaneViewController_Bitmap*>();
    ASSERT_TRUE(bitmap);
    auto* method = bitmap->findChild<kestrom::InspectorSegmentedControl*>();
    ASSERT_TRUE(method);
    auto* stack = window->inspectorViewController()->panesStackViewController();
    QScrollBar* bar = stack->verticalScrollBar();
    for (const int segment : {1, 0, 1}) {
        SCOPED_TRACE(method->segment(segment)->text().toStdString());
        bar->setValue(0);
        QTest::mouseClick(method->segment(segment), Qt::LeftButton);
        // The rows shown and hidden are laid out over the next turns.
        turnEventLoop();
        const QRect shown = globalFrame(stack->viewport());
        const QRect pane = globalFrame(bitmap);
        EXPECT_TRUE(shown.contains(globalFrame(bitmap->revertButton())))
            << "Use Defaults at " << globalFrame(bitmap->revertButton()).bottom() << " below "
            << shown.bottom();
        EXPECT_TRUE(shown.contains(pane));
        if (bar->value() > 0) {
            EXPECT_EQ(pane.bottom(), shown.bottom()) << "scrolled by " << bar->value();
        }
        if (segment == 1) {
            reviewScreen(QStringLiteral("halftone-chosen"));
        }
    }
}
