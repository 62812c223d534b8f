#include "core/launch/AppDelegate.h"

#include "core/document/application/PrintJobDocument.h"
#include "core/document/application/RecentDocuments.h"
#include "core/document/job/KestromText.h"
#include "core/document/job/PictureLoadPolicy.h"
#include "core/document/job/UserDefaultsKeys.h"
#include "core/document/package/DocumentWorkQueue.h"
#include "core/document/package/KeptVersions.h"
#include "core/document/package/PackageReadAhead.h"
#include "core/document/package/PackageSaveFolder.h"
#include "core/document/runs/ProgressiveRun.h"
#include "core/launch/FirstFrameWork.h"
#include "core/launch/MainMenu.h"
#include "core/launch/MenuMnemonics.h"
#include "core/scripting/ScriptingService.h"
#include "core/window/AboutPanelController.h"
#include "core/window/DocumentWindow.h"
#include "core/window/HelpPanelController.h"
#include "core/window/KeyboardModifierSource.h"
#include "core/window/ProgressViewController.h"
#include "core/window/WidgetDocumentPanels.h"
#include "core/window/WindowRunPresenter.h"
#include "platform/Bundle.h"
#include "platform/Error.h"
#include "platform/FirstFrameGate.h"
#include "platform/MainThread.h"
#include "platform/MarkedPlaces.h"
#include "platform/UndoManager.h"
#include "platform/UserDefaults.h"
#include "platform/worker/PictureWorkerPool.h"

#include <QApplication>
#include <QClipboard>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QStandardPaths>
#include <QTimer>

#include <algorithm>
#include <utility>

namespace kestrom {

namespace {

std::unique_ptr<Document> printJobDocument() {
    return std::make_unique<PrintJobDocument>();
}

// The maker's documents, print documents given the picture workers and
// the load policy.
DocumentController::DocumentMaker
withPictureWorkers(DocumentController::DocumentMaker maker,
                   const std::shared_ptr<platform::PictureWorkerPool>& workers,
                   const std::shared_ptr<PictureLoadPolicy>& policy) {
    return [maker = std::move(maker), workers, policy] {
        std::unique_ptr<Document> document = maker();
        if (auto* job = dynamic_cast<PrintJobDocument*>(document.get())) {
            job->job().setPictureWorkers(workers);
            job->job().setLoadPolicy(policy);
        }
        return document;
    };
}

} // namespace

AppDelegate::AppDelegate(DocumentController::DocumentMaker makeDocument, QObject* parent,
                         std::shared_ptr<platform::PictureWorkerPool> pictureWorkers,
                         std::shared_ptr<PictureLoadPolicy> loadPolicy)
    : QObject(parent),
      m_pictureWorkers(pictureWorkers
                           ? std::move(pictureWorkers)
                           : platform::PictureWorkerPool::make(
                                 platform::PictureWorkerPool::Settings::fromEnvironment())),
      m_loadPolicy(loadPolicy ? std::move(loadPolicy) : makeLoadPolicy()),
      m_panels(std::make_unique<WidgetDocumentPanels>()),
      m_documentController(std::make_unique<DocumentController>(
          withPictureWorkers(makeDocument ? std::move(makeDocument)
                                          : DocumentController::DocumentMaker(printJobDocument),
                             m_pictureWorkers, m_loadPolicy))) {
    m_documentController->setPanels(m_panels.get());
    m_documentController->setWindowMaker([this](Document& document) { showWindow(document); });
    m_documentController->setQuickDecodeBound(&DocumentWindow::quickDecodeBound);
    m_documentController->setWindowPreparer([this](Document& document) {
        if (!DocumentWindow::windowFor(&document)) {
            auto* window = new DocumentWindow(&document, m_documentController.get(), m_mainMenu);
            // While the picture decodes, the main thread has time for them.
            QMetaObject::invokeMethod(window, &DocumentWindow::drawIconsAhead,
                                      Qt::QueuedConnection);
        }
    });
    connect(m_documentController.get(), &DocumentController::recentDocumentsChanged, this,
            &AppDelegate::rebuildRecentMenu);
    connect(m_documentController.get(), &DocumentController::currentDocumentChanged, this,
            &AppDelegate::followCurrentDocument);
    m_mainMenu = MainMenu::make(*this);
    connect(QApplication::clipboard(), &QClipboard::dataChanged, this,
            &AppDelegate::refreshDocumentItems);
    // Quit's key reaches a run's sheet, and the sheets' closing is seen.
    qApp->installEventFilter(this);
}

AppDelegate::~AppDelegate() {
    m_scripting.reset();
    m_documentController.reset();
    delete m_mainMenu;
}

QString AppDelegate::applicationName() {
    return platform::Bundle::main()->name();
}

void AppDelegate::applicationWillFinishLaunching() {
    // Debugging actions and debug prints answer to the keys held.
    KeyboardModifierSource::install();
    for (const UserDefaultsKeyProtocol* key : UserDefaultsKeys::allCases()) {
        key->registerIn(platform::UserDefaults::standard());
    }
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    if (!folder.isEmpty()) {
        cleanUpAfterKilledSaves(folder);
    }
    if (const QString kept = KeptVersions::standardFolder(); !kept.isEmpty()) {
        auto versions = std::make_shared<const KeptVersions>(kept);
        m_documentController->setKeptVersions(versions);
        DocumentWorkQueue::run([versions] { versions->removeStale(); });
    }
    m_scripting = std::make_unique<ScriptingService>(*m_documentController, m_loadPolicy);
    connect(m_scripting.get(), &ScriptingService::activationRequested, this,
            &AppDelegate::activate);
    m_scripting->registerOn(QDBusConnection::sessionBus());
}

void AppDelegate::cleanUpAfterKilledSaves(const QString& dataFolder) {
    RecentDocuments recent(QDir(dataFolder).filePath(QStringLiteral("RecentDocuments")));
    // A package a killed save left missing comes back before the list drops
    // it as gone.
    QStringList putBack;
    QStringList folders;
    for (const QString& path : recent.paths()) {
        if (!QFileInfo::exists(path) && PackageSaveFolder::putBack(path)) {
            putBack << path;
        }
        if (const QString folder = QFileInfo(path).absolutePath(); !folders.contains(folder)) {
            folders << folder;
        }
    }
    m_documentController->setRecentDocuments(std::move(recent));
    for (const QString& path : putBack) {
        m_documentController->tellPackagePutBack(path);
    }
    // What saves killed with the program left goes, beside the packages last
    // worked on and wherever the killed processes had noted they saved.
    const QString places = QDir(dataFolder).filePath(QStringLiteral("Save Places"));
    platform::MarkedPlaces::setFolder(places);
    QPointer<DocumentController> controller(m_documentController.get());
    DocumentWorkQueue::run([folders, places, controller] {
        QStringList putBackNow;
        for (const QString& folder : folders) {
            putBackNow << PackageSaveFolder::removeLeftoversIn(folder);
        }
        platform::MarkedPlaces::visitLeftBehind(places, [&](const QString& place) {
            putBackNow << PackageSaveFolder::removeLeftoversIn(place);
        });
        if (!putBackNow.isEmpty()) {
            platform::MainThread::post([controller, putBackNow] {
                for (const QString& path : putBackNow) {
                    if (controller) {
                        controller->tellPackagePutBack(path);
                    }
                }
            });
        }
    });
}

bool AppDelegate::handOverToRunningApplication(const QStringList& paths) {
    if (!m_scripting || !m_scripting->isNameTaken()) {
        return false;
    }
    QStringList absolute;
    for (const QString& path : paths) {
        absolute << QFileInfo(path).absoluteFilePath();
    }
    return ScriptingService::handOver(QDBusConnection::sessionBus(), absolute);
}

void AppDelegate::openFiles(const QStringList& paths) {
    QStringList packages;
    QStringList pictures;
    for (const QString& path : paths) {
        (m_scripting && ScriptingService::isPictureFile(path) ? pictures : packages) << path;
    }
    if (!packages.isEmpty() || pictures.isEmpty()) {
        m_documentController->openDocumentsFromArguments(packages);
    }
    for (const QString& picture : pictures) {
        m_scripting->loadPictureFile(picture);
    }
}

std::shared_ptr<PictureLoadPolicy> AppDelegate::makeLoadPolicy() {
    return std::make_shared<PictureLoadPolicy>(
        PictureLoadPolicy::Options{.userPackages = &DocumentWorkQueue::shared()});
}

void AppDelegate::readPackagesAhead(PictureLoadPolicy& policy,
                                    const std::shared_ptr<platform::PictureWorkerPool>& workers,
                                    const QStringList& paths) {
    QStringList packages;
    for (const QString& path : paths) {
        // Packages are folders: a picture, or a path that is nothing, takes
        // the way openFiles gives it.
        if (const QFileInfo file(path); file.isDir()) {
            packages << file.absoluteFilePath();
        }
    }
    if (packages.isEmpty()) {
        return;
    }
    // A copy that runs already takes the files over: reading them here would
    // only slow its open. The bus is connected now rather than a moment later.
    const QDBusConnection bus = QDBusConnection::sessionBus();
    if (bus.isConnected() && bus.interface() &&
        bus.interface()->isServiceRegistered(ScriptingService::serviceName)) {
        return;
    }
    // Their pictures decode on several cores already: work that would take
    // every core besides (the print's gray) keeps to one thread until their
    // window's first frame is drawn, or a while at most.
    platform::FirstFrameGate::close();
    QTimer::singleShot(firstFrameGateLimit, qApp, [] { platform::FirstFrameGate::open(); });
    for (const QString& package : packages) {
        PackageReadAhead::begin(policy, workers, package, DocumentWindow::firstWindowDecodeBound());
    }
}

void AppDelegate::activate() {
    if (m_documentController->documents().isEmpty()) {
        newDocument();
        return;
    }
    raiseWindowOf(m_documentController->currentDocument());
}

void AppDelegate::applicationDidFinishLaunching(const QStringList& documentPaths) {
    if (m_mainMenu) {
        MainMenu::rename(*m_mainMenu, applicationName());
    }
    openFiles(documentPaths);
}

void AppDelegate::setRecentMenu(QMenu* menu) {
    m_recentMenu = menu;
    rebuildRecentMenu();
}

void AppDelegate::rebuildRecentMenu() {
    if (!m_recentMenu) {
        return;
    }
    m_recentMenu->clear();
    const QStringList& paths = m_documentController->recentDocumentPaths();
    const QStringList titles = m_documentController->recentDocumentTitles();
    for (qsizetype i = 0; i < paths.size(); ++i) {
        const QString path = paths[i];
        QAction* entry = m_recentMenu->addAction(MenuMnemonics::escaped(titles.value(i)));
        entry->setToolTip(path);
        connect(entry, &QAction::triggered, this,
                [this, path] { m_documentController->openDocument(path, true); });
    }
    m_recentMenu->addSeparator();
    QAction* clear = m_recentMenu->addAction(KestromText::text("Menu_ClearRecent"));
    clear->setEnabled(!m_documentController->recentDocumentPaths().isEmpty());
    connect(clear, &QAction::triggered, m_documentController.get(),
            &DocumentController::clearRecentDocuments);
}

void AppDelegate::setUndoItems(QAction* undo, QAction* redo) {
    m_undoItem = undo;
    m_redoItem = redo;
    refreshUndoItems();
}

void AppDelegate::setRevertItem(QAction* revert) {
    m_revertItem = revert;
    refreshRevertItem();
}

void AppDelegate::refreshRevertItem() {
    // A document that was never saved has no file to go back to; one just
    // opened or saved has nothing to go back from.
    if (m_revertItem) {
        m_revertItem->setEnabled(m_documentController->hasChangesToRevert(m_followed));
    }
}

void AppDelegate::addDocumentCommandItem(QAction* item, DocumentActions::Action action) {
    (action == DocumentActions::Action::paste ? m_clipboardItems : m_documentItems)
        .add(item, action);
    connect(item, &QAction::triggered, this, [this, action] { performDocumentCommand(action); });
    refreshDocumentItems();
}

void AppDelegate::setToggleInspectorItem(QAction* item) {
    m_toggleInspectorItem = item;
    connect(item, &QAction::triggered, this, &AppDelegate::toggleInspector);
    refreshDocumentItems();
}

DocumentWindow* AppDelegate::currentWindow() const {
    return m_followed ? DocumentWindow::windowFor(m_followed) : nullptr;
}

void AppDelegate::refreshDocumentItems() {
    refreshItemsAfterChange();
    m_clipboardItems.refresh(currentWindow());
}

void AppDelegate::refreshItemsAfterChange() {
    const DocumentWindow* window = currentWindow();
    m_documentItems.refresh(window);
    if (m_toggleInspectorItem) {
        m_toggleInspectorItem->setEnabled(window);
        m_toggleInspectorItem->setText(window ? window->toggleInspectorMenuTitle()
                                              : KestromText::text("Menu_HideInspector"));
    }
}

void AppDelegate::titlePrintItem(QAction& print) const {
    const DocumentWindow* window = currentWindow();
    const PrintDocument* job = window ? window->printDocument() : nullptr;
    const auto& descriptor = job ? job->deviceDescriptor() : nullptr;
    print.setText(descriptor ? descriptor->printMenuItemTitle() : KestromText::text("Menu_Print"));
}

void AppDelegate::paste() {
    performDocumentCommand(DocumentActions::Action::paste);
}

void AppDelegate::performDocumentCommand(DocumentActions::Action action) {
    // A shortcut may come before the item was brought up to date.
    if (DocumentWindow* window = currentWindow();
        window && window->validateCommand(action).enabled) {
        window->performCommand(action);
    }
    refreshDocumentItems();
}

void AppDelegate::toggleInspector() {
    if (DocumentWindow* window = currentWindow()) {
        window->toggleInspector();
    }
    refreshDocumentItems();
}

void AppDelegate::followCurrentDocument(Document* document) {
    disconnect(m_undoStateConnection);
    disconnect(m_filePathConnection);
    disconnect(m_editedConnection);
    m_followed = document;
    if (document) {
        // Every change of the job registers its undo.
        m_undoStateConnection = connect(document, &Document::undoStateChanged, this, [this] {
            refreshUndoItems();
            refreshItemsAfterChange();
        });
        m_filePathConnection =
            connect(document, &Document::filePathChanged, this, &AppDelegate::refreshRevertItem);
        m_editedConnection =
            connect(document, &Document::editedChanged, this, &AppDelegate::refreshRevertItem);
    }
    refreshUndoItems();
    refreshDocumentItems();
    refreshRevertItem();
}

void AppDelegate::refreshUndoItems() {
    platform::UndoManager* undo = m_followed ? m_followed->undoManager() : nullptr;
    if (m_undoItem) {
        m_undoItem->setEnabled(undo && undo->canUndo());
        m_undoItem->setText(undo ? undo->undoMenuItemTitle() : KestromText::text("Menu_Undo"));
    }
    if (m_redoItem) {
        m_redoItem->setEnabled(undo && undo->canRedo());
        m_redoItem->setText(undo ? undo->redoMenuItemTitle() : KestromText::text("Menu_Redo"));
    }
}

void AppDelegate::undo() {
    if (m_followed && m_followed->undoManager() && m_followed->undoManager()->canUndo()) {
        m_followed->undoManager()->undo();
    }
}

void AppDelegate::redo() {
    if (m_followed && m_followed->undoManager() && m_followed->undoManager()->canRedo()) {
        m_followed->undoManager()->redo();
    }
}

void AppDelegate::showWindow(Document& document) {
    if (!DocumentWindow::windowFor(&document)) {
        new DocumentWindow(&document, m_documentController.get(), m_mainMenu);
    }
    raiseWindowOf(&document);
    if (!platform::FirstFrameGate::isOpen()) {
        FirstFrameWork::after(DocumentWindow::windowFor(&document),
                              [] { platform::FirstFrameGate::open(); });
    }
    // The document became the current one before it had its window. The
    // clipboard is asked once the window is drawn: on X11 that asks the
    // program holding the clipboard, which the frame need not wait for.
    refreshItemsAfterChange();
    FirstFrameWork::after(DocumentWindow::windowFor(&document),
                          [self = QPointer<AppDelegate>(this)] {
                              if (self) {
                                  self->m_clipboardItems.refresh(self->currentWindow());
                              }
                          });
}

void AppDelegate::showAboutPanel() {
    AboutPanelController::shared().showWindow();
}

void AppDelegate::showHelpPanel() {
    HelpPanelController::shared().showHelp();
}

void AppDelegate::showAcknowledgmentsPanel() {
    HelpPanelController::shared().showAcknowledgments();
}

void AppDelegate::newDocument() {
    try {
        m_documentController->openUntitledDocument(true);
    } catch (const platform::Error& e) {
        m_panels->presentError(nullptr, e);
    }
}

void AppDelegate::openDocument() {
    QPointer<AppDelegate> self(this);
    // The window in front as the panel opens, whichever the window system
    // activates as it closes.
    QPointer<Document> chosenIn = m_documentController->currentDocument();
    m_panels->chooseDocumentsToOpen([self, chosenIn](const QStringList& paths) {
        // Once the panel has gone: a window that shows a panel takes no
        // picture.
        QMetaObject::invokeMethod(
            self,
            [self, paths, chosenIn] {
                if (self) {
                    self->openChosenFiles(paths, chosenIn);
                }
            },
            Qt::QueuedConnection);
    });
}

void AppDelegate::openChosenFiles(const QStringList& paths, Document* chosenIn) {
    for (const QString& path : paths) {
        if (m_scripting && ScriptingService::isPictureFile(path)) {
            m_scripting->loadPictureFile(path, chosenIn);
        } else {
            m_documentController->openDocument(path, true);
        }
    }
}

void AppDelegate::closeDocument() {
    if (QWidget* window = QApplication::activeWindow()) {
        window->close();
    }
}

void AppDelegate::saveDocument() {
    m_documentController->saveDocument(m_documentController->currentDocument());
}

void AppDelegate::saveDocumentAs() {
    m_documentController->saveDocumentAs(m_documentController->currentDocument());
}

void AppDelegate::revertDocumentToSaved() {
    m_documentController->revertDocumentToSaved(m_documentController->currentDocument());
}

void AppDelegate::printDocument() {
    auto* document = qobject_cast<PrintJobDocument*>(m_documentController->currentDocument());
    DocumentWindow* window = document ? DocumentWindow::windowFor(document) : nullptr;
    // No print while the maintenance popover is busy with the device.
    if (window && !(window->isPresentingMaintenancePopover() && !window->maintenanceCanClose())) {
        document->printDocument(window->runPresenter());
    }
}

void AppDelegate::terminate() {
    if (m_quitAsking) {
        // Already asking about a document: bring the question forward.
        raiseWindowOf(m_quitAsking);
        return;
    }
    // A device job is never dropped by a quit: the quit waits for it.
    if (m_quitsWhenRunsEnd || ProgressiveRun::isAnyRunning()) {
        m_quitsWhenRunsEnd = true;
        quitOnceRunsHaveEnded();
        return;
    }
    closeNextDocumentToQuit();
}

namespace {

// The progress sheet, alert or error over the window, if one shows.
bool showsSheet(const DocumentWindow* window) {
    const QList<QDialog*> dialogs = window->findChildren<QDialog*>();
    return std::any_of(dialogs.begin(), dialogs.end(),
                       [](const QDialog* dialog) { return dialog->isVisible(); });
}

} // namespace

void AppDelegate::quitOnceRunsHaveEnded() {
    if (!m_quitsWhenRunsEnd) {
        return;
    }
    QList<DocumentWindow*> windows;
    for (Document* document : m_documentController->documents()) {
        if (DocumentWindow* window = DocumentWindow::windowFor(document)) {
            windows << window;
        }
    }
    if (ProgressiveRun::isAnyRunning()) {
        // Each sheet of a run says so; the first comes to the front.
        bool raised = false;
        for (DocumentWindow* window : windows) {
            if (ProgressViewController* sheet = window->runPresenter()->progressSheet()) {
                sheet->setQuitsWhenDone(true);
                if (!std::exchange(raised, true)) {
                    raiseWindowOf(window->document());
                }
            }
        }
        QPointer<AppDelegate> self(this);
        ProgressiveRun::whenNoneRunning([self] {
            if (self) {
                self->quitOnceRunsHaveEnded();
            }
        });
        return;
    }
    // What a run ended with (its error, its completion alert) is read
    // first; the sheet's closing brings the quit back here.
    if (std::any_of(windows.begin(), windows.end(), showsSheet)) {
        return;
    }
    m_quitsWhenRunsEnd = false;
    closeNextDocumentToQuit();
}

bool AppDelegate::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress && watched->isWidgetType()) {
        // The sheet of a run holds the keys of its window, menus included.
        auto* key = static_cast<QKeyEvent*>(event);
        auto* widget = static_cast<QWidget*>(watched);
        if (key->matches(QKeySequence::Quit) &&
            qobject_cast<ProgressViewController*>(widget->window())) {
            terminate();
            return true;
        }
    }
    if (event->type() == QEvent::Hide && m_quitsWhenRunsEnd && qobject_cast<QDialog*>(watched)) {
        QMetaObject::invokeMethod(this, &AppDelegate::quitOnceRunsHaveEnded, Qt::QueuedConnection);
    }
    return QObject::eventFilter(watched, event);
}

void AppDelegate::closeNextDocumentToQuit() {
    if (m_quitAsking) {
        return;
    }
    const QList<Document*> open = m_documentController->documents();
    if (open.isEmpty()) {
        QApplication::quit();
        return;
    }
    // One document at a time, asked about on its own window; the answer
    // decides whether the quit goes on.
    Document* next = open.first();
    if (next->isEdited()) {
        raiseWindowOf(next);
    }
    m_quitAsking = next;
    QPointer<AppDelegate> self(this);
    m_documentController->closeDocument(next, [self](bool closed) {
        if (!self) {
            return;
        }
        self->m_quitAsking = nullptr;
        if (closed) {
            // Once the closed window and its question are gone, so that
            // the next window can come to the front.
            QMetaObject::invokeMethod(self, &AppDelegate::closeNextDocumentToQuit,
                                      Qt::QueuedConnection);
        }
    });
}

void AppDelegate::raiseWindowOf(Document* document) {
    if (DocumentWindow* window = DocumentWindow::windowFor(document)) {
        window->show();
        window->raise();
        window->activateWindow();
    }
}

} // namespace kestrom
