#include "browserpreviewfixture.h"

#include "app/addnewfiletabparmclass.h"
#include "app/qstringadapter.h"
#include "app/settings/interfaceclass.h"
#include "app/settings/settingsregistry.h"
#include "foundation/stringarraystorew.h"
#include "mainwindow/actionregistry.h"
#include "mainwindow/documenttabscontroller.h"
#include "model/editdocument.h"
#include "model/fileinfoclass.h"
#include "model/fileinfoextraclass.h"
#include "platform/registry.h"
#include "results/browserpanel.h"
#include "results/linkscommands.h"
#include "results/fakebrowserengine.h"
#include "results/resultsfixture.h"
#include "support/tempfolder.h"

#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QDockWidget>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QTest>

#include <array>
#include <functional>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// The names of the folder's files, hidden ones too, in order.
std::string filesIn(const std::string &folder)
{
    return QDir(QString::fromStdString(folder))
        .entryList(QDir::Files | QDir::Hidden)
        .join(QLatin1Char(' '))
        .toStdString();
}

std::string readAll(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll().toStdString();
}

} // namespace

// Each previewed document left a ~vyx_wb_ copy beside it, there for good once the editor was
// killed, and taken as a page by the next run over its folder.
TEST_F(BrowserPreviewTest, APreviewWritesNothingAndShowsTheTextAtTheDocumentsOwnAddress)
{
    switchOn(true);
    const std::string page = folder.write("page.html", "<p>one</p>\n");
    // Selecting the new document brings the preview along.
    fileinfoclass *document = open(page);
    ASSERT_NE(document, nullptr);
    const QUrl address = QUrl::fromLocalFile(QString::fromStdString(page));
    ASSERT_EQ(engine->loads.size(), 1);
    EXPECT_EQ(engine->loads.back().toString().toStdString(), address.toString().toStdString());
    EXPECT_EQ(preview->previewedDocument(), document);
    EXPECT_EQ(engine->shownBytes().toStdString(), "<p>one</p>\n");
    EXPECT_EQ(engine->localType.toStdString(), "text/html");
    EXPECT_EQ(filesIn(folder.path()), "page.html");

    // Shown already: the page is not loaded again, and a refresh shows the text as it is now.
    engine->finishLoad();
    ASSERT_TRUE(document->editDocument->insertText(0, u"<h1>two</h1>"));
    EXPECT_EQ(preview->NavigateWebBrowser(nullptr, 0x10f), BrowserPreviewPort::kNavAlreadyShown);
    EXPECT_EQ(engine->loads.size(), 1);
    EXPECT_EQ(engine->shownBytes().toStdString(), "<h1>two</h1><p>one</p>\n");
    // The same name in other case is another file here.
    engine->shown = QUrl::fromLocalFile(QString::fromStdString(page).toUpper());
    EXPECT_EQ(preview->NavigateWebBrowser(nullptr, 0x10f), BrowserPreviewPort::kNavDone);
    EXPECT_EQ(engine->loads.size(), 2);
    EXPECT_EQ(filesIn(folder.path()), "page.html");
}

// In a folder that takes no new file the preview said "Can't save" though nothing was saved,
// again on each refresh, and went on showing the document before.
TEST_F(BrowserPreviewTest, ADocumentInAFolderThatTakesNoFileIsPreviewedWithoutASaveError)
{
    struct Case
    {
        const char *name;
        std::function<void(const std::string &folder)> lock; // makes the folder take no file
    };
    const Case cases[] = {
        {"read-only", [](const std::string &site) { ::chmod(site.c_str(), 0555); }},
        {"gone",
         [](const std::string &site) { ::rename(site.c_str(), (site + "-moved").c_str()); }},
    };
    switchOn(true);
    fileinfoclass *other = open(folder.write("other.html", "<p>other</p>\n"));
    ASSERT_NE(other, nullptr);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string site = folder.file(c.name);
        const std::string page = folder.write(std::string(c.name) + "/page.html", "<p>this</p>\n");
        fileinfoclass *document = open(page);
        ASSERT_NE(document, nullptr);
        ASSERT_EQ(form->documentTabsController()->selectTabInBar(-1, other, nullptr, 0), 0);
        c.lock(site);
        ASSERT_EQ(form->documentTabsController()->selectTabInBar(-1, document, nullptr, 0), 0);
        const size_t boxes = presenter.dialogs.size();
        EXPECT_EQ(preview->NavigateWebBrowser(nullptr, 0x10f), BrowserPreviewPort::kNavDone);
        EXPECT_EQ(presenter.dialogs.size(), boxes);
        EXPECT_EQ(engine->loads.back().toLocalFile().toStdString(), page);
        EXPECT_EQ(engine->shownBytes().toStdString(), "<p>this</p>\n");
        EXPECT_EQ(preview->previewedDocument(), document);
        ::chmod(site.c_str(), 0755);
    }
}

// A document opened from the web was previewed as a file of the temporary folder: its relative
// images and style sheets never showed, and its scripts ran with a local page's rights.
TEST_F(BrowserPreviewTest, AWebDocumentIsPreviewedAtItsWebAddressWhateverItsSize)
{
    switchOn(true);
    fileinfoclass *document = open("");
    ASSERT_NE(document, nullptr);
    ASSERT_TRUE(document->editDocument->insertText(0, u"<p>web</p>\n"));
    document->request = new fileinfoextraclass();
    assignQString(document->request->URL,
                  QStringLiteral("http://user:secret@127.0.0.1:1/site/page.php"));
    EXPECT_EQ(preview->NavigateWebBrowser(nullptr, 0x10f), BrowserPreviewPort::kNavDone);
    ASSERT_EQ(engine->webPages.size(), 1);
    EXPECT_EQ(engine->webPages.back().toString().toStdString(), "http://127.0.0.1:1/site/page.php");
    EXPECT_EQ(engine->webBytes.toStdString(), "\xEF\xBB\xBF<p>web</p>\n");
    EXPECT_EQ(engine->webType.toStdString(), "text/html");
    EXPECT_EQ(preview->panel()->address(), QStringLiteral("http://127.0.0.1:1/site/page.php"));

    // More than a data: address holds (2 MB percent-encoded) is no exception: it showed at a
    // name of the temporary folder, a local page.
    const std::u16string punctuation(1 << 20, u'<');
    ASSERT_TRUE(document->editDocument->insertText(0, punctuation));
    const qsizetype loads = engine->loads.size();
    EXPECT_EQ(preview->NavigateWebBrowser(nullptr, 0x10f), BrowserPreviewPort::kNavDone);
    ASSERT_EQ(engine->webPages.size(), 2);
    EXPECT_EQ(engine->webPages.back().toString().toStdString(), "http://127.0.0.1:1/site/page.php");
    EXPECT_EQ(engine->webBytes.size(), 3 + (1 << 20) + 11);
    EXPECT_EQ(engine->loads.size(), loads + 1); // the web page's own
    EXPECT_FALSE(engine->loads.back().isLocalFile());
    EXPECT_TRUE(engine->localPage.isEmpty());
}

TEST_F(BrowserPreviewTest, TheTextShowsAsItsNameSays)
{
    struct Case
    {
        const char *name;
        const char *type;
    };
    const Case cases[] = {
        {"page.html", "text/html"},
        {"page.PHP", "text/html"},
        {"notes.txt", "text/plain"},
        {"page.xhtml", "application/xhtml+xml"},
    };
    switchOn(true);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NE(open(folder.write(c.name, "<p>x</p>\n")), nullptr);
        preview->NavigateWebBrowser(nullptr, 0x10f);
        EXPECT_EQ(engine->localType.toStdString(), c.type);
    }
}

TEST_F(BrowserPreviewTest, NavigationResults)
{
    switchOn(false);
    // Browse mode with an empty address box: no address.
    preview->panel()->setAddress(QString());
    EXPECT_EQ(preview->NavigateWebBrowser(nullptr, 0x11), BrowserPreviewPort::kNavNoAddress);
    // An untitled, empty document has nothing to preview.
    EXPECT_EQ(preview->NavigateWebBrowser(nullptr, 0x9), BrowserPreviewPort::kNavNoText);
    EXPECT_TRUE(engine->loads.isEmpty());
    // A busy engine is stopped first; one that goes away meanwhile ends the navigation.
    engine->busy = true;
    engine->stopClearsBusy = false;
    duringWait = [this] { preview->deleteWebBrowser(); };
    EXPECT_EQ(preview->NavigateWebBrowser(u"http://127.0.0.1:1/", 0x1),
              BrowserPreviewPort::kNavBrowserGone);
}

TEST_F(BrowserPreviewTest, WhatCanBePreviewed)
{
    switchOn(true);
    const uint32_t path = BrowserPreviewPort::kCanPath;
    EXPECT_TRUE(preview->CanPreviewInBrowser(nullptr, u"/site/a.HTM", path));
    EXPECT_FALSE(preview->CanPreviewInBrowser(nullptr, u"/site/a.png", path));
    EXPECT_TRUE(preview->CanPreviewInBrowser(nullptr, u"https://example.org/a.png", path));
    EXPECT_TRUE(preview->CanPreviewInBrowser(nullptr, u"/site/", path));
    fileinfoclass *css = open(folder.write("style.css", "p{}\n"));
    ASSERT_NE(css, nullptr);
    EXPECT_FALSE(preview->CanPreviewInBrowser(css, nullptr, BrowserPreviewPort::kCanDocument));
    fileinfoclass *page = open(folder.write("a.shtml", "<p>x</p>\n"));
    EXPECT_TRUE(preview->CanPreviewInBrowser(page, nullptr, 5));
}

TEST_F(BrowserPreviewTest, BrowsedPagesLandInTheSourceTabOnceUnlessRefreshed)
{
    prg->interfaceSettings->Flags2V45 &= ~kAutoValidate;
    switchOn(false);
    const std::string first = folder.write("first.html", "<p>caf\xc3\xa9</p>\n<!-- bytes -->\n");
    engine->finishLoadsAtOnce = true;
    preview->NavigateWebBrowser(QString::fromStdString(first).toStdU16String().c_str(), 0);
    ASSERT_NE(source(), nullptr);
    EXPECT_EQ(sourceText(), "<p>caf\xc3\xa9</p>\n<!-- bytes -->\n");
    EXPECT_EQ(preview->lastStoredSourceUrl(),
              QUrl::fromLocalFile(QString::fromStdString(first)).toString());
    EXPECT_EQ(preview->panel()->address(),
              QUrl::fromLocalFile(QString::fromStdString(first)).toString());
    EXPECT_EQ(engine->saves, 1);

    // The same page again: saved, but the document is not loaded again.
    folder.write("first.html", "<p>changed</p>\n");
    EXPECT_EQ(preview->QvWBDocumentComplete(BrowserPreview::kCompleteEvent), 0);
    EXPECT_EQ(sourceText(), "<p>caf\xc3\xa9</p>\n<!-- bytes -->\n");
    // A refresh stores it again.
    preview->RefreshWebBrowser(0);
    EXPECT_EQ(engine->reloads, 1);
    EXPECT_EQ(sourceText(), "<p>changed</p>\n");
}

TEST_F(BrowserPreviewTest, EditedSourceBecomesAnUntitledDocument)
{
    prg->interfaceSettings->Flags2V45 &= ~kAutoValidate;
    switchOn(false);
    engine->finishLoadsAtOnce = true;
    const std::string first = folder.write("first.html", "<p>first</p>\n");
    const std::string second = folder.write("second.html", "<p>second</p>\n");
    preview->NavigateWebBrowser(QString::fromStdString(first).toStdU16String().c_str(), 0);
    fileinfoclass *old = source();
    ASSERT_NE(old, nullptr);
    ASSERT_TRUE(old->editDocument->insertText(0, u"typed "));
    ASSERT_TRUE(old->editDocument->isModified());

    preview->NavigateWebBrowser(QString::fromStdString(second).toStdU16String().c_str(), 0);
    fileinfoclass *fresh = source();
    ASSERT_NE(fresh, nullptr);
    EXPECT_NE(fresh, old);
    EXPECT_EQ(sourceText(), "<p>second</p>\n");
    EXPECT_FALSE(old->flags & fileinfoclass::kBrowserSource);
    EXPECT_EQ(old->editDocument->text(), u"typed <p>first</p>\n");
    EXPECT_FALSE(old->isRealFile());
}

TEST_F(BrowserPreviewTest, SourceSaveOutcomes)
{
    prg->interfaceSettings->Flags2V45 &= ~kAutoValidate;
    switchOn(false);
    const std::string page = folder.write("page.html", "<p>x</p>\n");
    engine->shown = QUrl::fromLocalFile(QString::fromStdString(page));
    engine->saveStart = BrowserEngine::SaveStart::NotAFile;
    EXPECT_EQ(preview->QvWBDocumentComplete(BrowserPreview::kCompleteEvent),
              BrowserPreview::kCompleteNotAFile);
    // A save that never ends is given up after its time.
    engine->saveStart = BrowserEngine::SaveStart::Started;
    engine->finishSaves = false;
    EXPECT_EQ(preview->QvWBDocumentComplete(BrowserPreview::kCompleteEvent),
              BrowserPreview::kCompleteNotSaved);
    EXPECT_GE(waited, BrowserPreview::kSaveLimitMilliseconds);
    // Busy, not ready, no location, panel off.
    engine->busy = true;
    EXPECT_EQ(preview->QvWBDocumentComplete(1), BrowserPreview::kCompleteBusy);
    engine->busy = false;
    engine->ready = 1;
    EXPECT_EQ(preview->QvWBDocumentComplete(1), BrowserPreview::kCompleteNotReady);
    engine->ready = BrowserState::kReadyComplete;
    engine->shown = QUrl();
    EXPECT_EQ(preview->QvWBDocumentComplete(1), BrowserPreview::kCompleteNoLocation);
    prg->interfaceSettings->Flags40 &= ~kPanelOn;
    EXPECT_EQ(preview->QvWBDocumentComplete(1), BrowserPreview::kCompletePanelOff);
}

TEST_F(BrowserPreviewTest, ALinkPlantedAtTheSourceFileIsReplacedNotFollowed)
{
    prg->interfaceSettings->Flags2V45 &= ~kAutoValidate;
    switchOn(false);
    const std::string victim = folder.write("victim.txt", "keep me\n");
    const QByteArray sourceFile = QFile::encodeName(toQString(prg->runtime->browserSourceFile));
    ::unlink(sourceFile.constData());
    ASSERT_EQ(::symlink(victim.c_str(), sourceFile.constData()), 0);
    engine->finishLoadsAtOnce = true;
    const std::string page = folder.write("page.html", "<p>page</p>\n");
    preview->NavigateWebBrowser(QString::fromStdString(page).toStdU16String().c_str(), 0);
    EXPECT_EQ(readAll(QString::fromStdString(victim)), "keep me\n");
    EXPECT_EQ(sourceText(), "<p>page</p>\n");
}

TEST_F(BrowserPreviewTest, AutomaticRefreshConditions)
{
    prg->interfaceSettings->Flags2V45 |= kAutoRefresh;
    switchOn(true);
    fileinfoclass *document = open(folder.write("page.html", "<p>x</p>\n"));
    ASSERT_NE(document, nullptr);
    preview->NavigateWebBrowser(nullptr, 0x10f);
    ASSERT_TRUE(preview->navigatedOnce());

    EXPECT_TRUE(preview->AutoRefreshWebBrowser(0));
    // Within a second of the last one: not again.
    now += 500;
    EXPECT_FALSE(preview->AutoRefreshWebBrowser(0));
    now += 600;
    // The skip bit is used up by one call.
    prg->runtime->runState |= volatileclass::kSkipNextPreview;
    EXPECT_FALSE(preview->AutoRefreshWebBrowser(0));
    EXPECT_TRUE(preview->AutoRefreshWebBrowser(0));
    now += 2000;
    active = false;
    EXPECT_FALSE(preview->AutoRefreshWebBrowser(0));
    active = true;
    engine->busy = true;
    EXPECT_FALSE(preview->AutoRefreshWebBrowser(0));
    engine->busy = false;
    form->changeModalDialogCount(1);
    EXPECT_FALSE(preview->AutoRefreshWebBrowser(1));
    form->changeModalDialogCount(-1);
    // Without the option only a forced refresh runs; never in browse mode.
    prg->interfaceSettings->Flags2V45 &= ~kAutoRefresh;
    EXPECT_FALSE(preview->AutoRefreshWebBrowser(0));
    EXPECT_TRUE(preview->AutoRefreshWebBrowser(1));
    now += 2000;
    prg->interfaceSettings->Flags2V45 &= ~kPreviewMode;
    EXPECT_FALSE(preview->AutoRefreshWebBrowser(1));
}

TEST_F(BrowserPreviewTest, SavingThePreviewedDocumentShowsItsNewText)
{
    prg->interfaceSettings->Flags2V45 |= 0x200000; // refresh when saved
    switchOn(true);
    const std::string page = folder.write("page.html", "<p>old</p>\n");
    fileinfoclass *document = open(page);
    ASSERT_NE(document, nullptr);
    preview->NavigateWebBrowser(nullptr, 0x10f);
    const int loads = engine->loads.size();
    document->editDocument->setText(u"<p>new</p>\n");
    ASSERT_EQ(form->documentTabsController()->SaveFileTab(-1, document, 0, nullptr), 0);
    // The page showing it is refreshed with the saved text, not loaded again.
    EXPECT_EQ(engine->shownBytes().toStdString(), "<p>new</p>\n");
    EXPECT_EQ(engine->loads.size(), loads);
    EXPECT_EQ(engine->reloads, 1);
}

TEST_F(BrowserPreviewTest, ModesButtonsAndRefusals)
{
    switchOn(true);
    preview->UpdateBrowserModeButtons();
    EXPECT_EQ(preview->panel()->backButton->toolTip(), QStringLiteral("Preview Previous Document"));
    EXPECT_TRUE(preview->panel()->forwardButton->isEnabled());
    preview->WBOptionsBrowseClick();
    EXPECT_EQ(preview->panel()->backButton->toolTip(), QStringLiteral("Back"));
    EXPECT_FALSE(preview->panel()->backButton->isEnabled());
    preview->WMUser(0);
    preview->WMUser(1);
    preview->WMUser(2);
    EXPECT_EQ(engine->backs, 1);
    EXPECT_EQ(engine->forwards, 1);

    const size_t boxes = presenter.dialogs.size();
    engine->requestClose();
    ASSERT_EQ(presenter.dialogs.size(), boxes + 1);
    EXPECT_EQ(presenter.dialogs.back().title, QStringLiteral("Tessaline: Trying To Close Browser"));
}

// Enter in the address box did nothing: the box hands its keys to its line edit directly,
// past the line edit's filters, so only Go navigated.
TEST_F(BrowserPreviewTest, EnterInTheAddressBoxGoesThereAndGoesNoFurther)
{
    switchOn(false);
    BrowserPanel &panel = *preview->panel();
    panel.show();
    // A default button of the window would take an Enter the box let through.
    int passedOn = 0;
    struct PassedOn : QObject
    {
        int *count = nullptr;
        bool eventFilter(QObject *, QEvent *event) override
        {
            if (event->type() == QEvent::KeyPress)
                ++*count;
            return false;
        }
    } watcher;
    watcher.count = &passedOn;
    panel.addressBox->parentWidget()->installEventFilter(&watcher);
    const Qt::Key keys[] = {Qt::Key_Return, Qt::Key_Enter};
    for (const Qt::Key key : keys) {
        SCOPED_TRACE(key);
        const QString address = QStringLiteral("http://127.0.0.1:1/page%1.html").arg(key);
        panel.addressBox->setFocus();
        panel.addressBox->lineEdit()->clear();
        QTest::keyClicks(panel.addressBox, address);
        const qsizetype loads = engine->loads.size();
        QTest::keyClick(panel.addressBox, key,
                        key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
        ASSERT_EQ(engine->loads.size(), loads + 1);
        EXPECT_EQ(engine->loads.back(), QUrl(address));
        const StringArrayStoreObject *first = prg->interfaceSettings->openInWebBrowser.entry(0);
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(toQString(first->text()), address);
    }
    EXPECT_EQ(passedOn, 0);
}

TEST_F(BrowserPreviewTest, NoEngineSaysWhatIsMissingAndLeavesThePanelOff)
{
    setBrowserEngineFactory(nullptr);
    prg->interfaceSettings->Flags40 |= kPanelOn;
    form->UpdateWebBrowserPanel(0);
    EXPECT_FALSE(prg->interfaceSettings->Flags40 & kPanelOn);
    ASSERT_FALSE(presenter.dialogs.empty());
    EXPECT_EQ(presenter.dialogs.back().title,
              QStringLiteral("Tessaline: Can't Create Web Browser Object"));
    EXPECT_FALSE(preview->hasBrowser());
}

TEST_F(BrowserPreviewTest, OpenLinkInBrowserLeavesPreviewModeAndBrowsesToTheWholeAddress)
{
    prg->interfaceSettings->Flags2V45 |= kPreviewMode;
    ASSERT_TRUE(results->linksCommands().openInBrowser);
    results->linksCommands().openInBrowser(QStringLiteral("http://127.0.0.1:1/page.html#part"));
    ASSERT_NE(engine, nullptr);
    EXPECT_FALSE(prg->interfaceSettings->Flags2V45 & kPreviewMode);
    ASSERT_FALSE(engine->loads.isEmpty());
    EXPECT_EQ(engine->loads.back(), QUrl(QStringLiteral("http://127.0.0.1:1/page.html#part")));
    EXPECT_TRUE(prg->interfaceSettings->Flags40 & kPanelOn);
    const StringArrayStoreObject *first = prg->interfaceSettings->openInWebBrowser.entry(0);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(toQString(first->text()), QStringLiteral("http://127.0.0.1:1/page.html#part"));
}

// The Path Mapping rows: their checks follow the settings; switching mapping refreshes the
// preview, choosing what is mapped refreshes it only while mapping is on.
TEST_F(BrowserPreviewTest, PathMappingRowsSetTheirBitsAndRefreshOnlyWhileMappingIsOn)
{
    constexpr uint32_t kMapping = 0x400, kNavigatedOnly = 0x800; // Flags5
    switchOn(true);
    const std::string page = folder.write("page.html", "<p>page</p>\n");
    ASSERT_NE(open(page), nullptr);
    ASSERT_TRUE(preview->navigatedOnce());
    interfaceclass &words = *prg->interfaceSettings;
    words.Flags5 = (words.Flags5 & ~(kMapping | kNavigatedOnly)) | kNavigatedOnly;
    BrowserPanel &panel = *preview->panel();
    const auto checks = [&] {
        emit panel.pathMappingMenu->aboutToShow();
        return std::array<bool, 3>{panel.pathMappingEnable->isChecked(),
                                   panel.pathMappingInternalLinks->isChecked(),
                                   panel.pathMappingNavUrl->isChecked()};
    };
    EXPECT_EQ(checks(), (std::array<bool, 3>{false, false, true}));

    panel.pathMappingInternalLinks->trigger();
    EXPECT_EQ(words.Flags5 & (kMapping | kNavigatedOnly), 0u);
    EXPECT_EQ(engine->reloads, 0); // mapping is off: nothing to show again
    EXPECT_EQ(checks(), (std::array<bool, 3>{false, true, false}));

    panel.pathMappingEnable->trigger();
    EXPECT_EQ(words.Flags5 & (kMapping | kNavigatedOnly), kMapping);
    EXPECT_EQ(engine->reloads, 1);
    panel.pathMappingNavUrl->trigger();
    EXPECT_EQ(words.Flags5 & (kMapping | kNavigatedOnly), kMapping | kNavigatedOnly);
    EXPECT_EQ(engine->reloads, 2);
    EXPECT_EQ(checks(), (std::array<bool, 3>{true, false, true}));
    panel.pathMappingEnable->trigger(); // off again: the preview is refreshed once more
    EXPECT_EQ(words.Flags5 & (kMapping | kNavigatedOnly), kNavigatedOnly);
    EXPECT_EQ(engine->reloads, 3);
}

// A browser left on by the last session: the window is built before its browser side, so the
// setting stays, and the start's configuration step shows the panel and navigates.
TEST_F(BrowserPreviewTest, ABrowserLeftOnIsShownAndNavigatedByTheStart)
{
    interfaceclass &words = *prg->interfaceSettings;
    words.Flags2V45 |= kPreviewMode;
    words.Flags40 |= kPanelOn;
    const std::string page = folder.write("page.html", "<p>page</p>\n");
    ASSERT_NE(open(page), nullptr);
    {
        BrowserPreviewPort *side = form->browserPreview;
        form->browserPreview = nullptr;
        prg->runtime->startupCompleted = false;
        form->UpdateWebBrowserPanel(0);
        prg->runtime->startupCompleted = true;
        form->browserPreview = side;
    }
    EXPECT_TRUE(words.Flags40 & kPanelOn);
    EXPECT_EQ(engine, nullptr);

    form->LoadConfigurationStep();
    ASSERT_NE(engine, nullptr);
    EXPECT_TRUE(words.Flags40 & kPanelOn);
    EXPECT_FALSE(form->findChild<QDockWidget *>(QStringLiteral("WebBrowserPanelSPX"))->isHidden());
    ASSERT_FALSE(engine->loads.isEmpty());
    EXPECT_EQ(engine->loads.back().toLocalFile().toStdString(), page);
}

// A password written in a browsed address was stored in the clear in the address history and
// shown in the status bar, the address box (while its page loaded) and the window's title; a
// hovered link showed it too, and so did every spelling the engine reads otherwise than QUrl
// (no scheme, "http:/", "http:", backslashes, an '@' in the password).
// Addresses an earlier version kept with their passwords lose them when the history is read,
// in the file as on the screen.
TEST_F(BrowserPreviewTest, AnAddressKeptWithItsPasswordBeforeLosesItWhenTheHistoryIsRead)
{
    StringArrayStoreW stored;
    stored.setMaximumCount(prg->interfaceSettings->openInWebBrowser.getMaximumCount());
    stored.setFromArray({u"http://alice:s3cret@127.0.0.1:1/page.html", u"http://127.0.0.1:1/b.html",
                         u"http://alice@127.0.0.1:1/page.html"});
    ASSERT_TRUE(stored.saveToRegistry(
        &sharedRegistry(), RegistryRoot::CurrentUser,
        u"Software\\Brindlecote\\Tessaline v4\\Editor\\OpenInWebBrowser", -1, 0));
    switchOn(false);
    std::vector<std::u16string> kept;
    prg->interfaceSettings->openInWebBrowser.copyToArray(kept);
    EXPECT_EQ(kept, (std::vector<std::u16string>{u"http://alice@127.0.0.1:1/page.html",
                                                 u"http://127.0.0.1:1/b.html"}));
    QFile settingsFile(QDir(QString::fromStdString(registryFolder())).filePath("registry.reg"));
    ASSERT_TRUE(settingsFile.open(QIODevice::ReadOnly));
    EXPECT_FALSE(settingsFile.readAll().contains("cret"));
}

TEST_F(BrowserPreviewTest, APasswordInABrowsedAddressGoesToTheServerAloneNeverToHistoryOrScreen)
{
    prg->interfaceSettings->Flags2V45 &= ~kAutoValidate;
    switchOn(false);
    const struct
    {
        const char *typed;
        const char *kept;
    } cases[] = {
        {"http://alice:s3cret@127.0.0.1:1/page.html", "http://alice@127.0.0.1:1/page.html"},
        {"bob:s3cret@127.0.0.1:1/x.html", "http://bob@127.0.0.1:1/x.html"},
        {"http:/u:s3cret@127.0.0.1:1/x", "http://u@127.0.0.1:1/x"},
        {"http:u:s3cret@127.0.0.1:1/x", "http://u@127.0.0.1:1/x"},
        {"http:\\\\u:s3cret@127.0.0.1:1\\x", "http://u@127.0.0.1:1/x"},
        {"http://u:s3@cret@127.0.0.1:1/x", "http://u@127.0.0.1:1/x"},
    };
    const auto hidden = [](const QString &text) { return !text.contains(QLatin1String("cret")); };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed);
        engine->finishLoadsAtOnce = false;
        preview->panel()->setAddress(QString::fromUtf8(c.typed));
        preview->WBGoButtonClick();
        ASSERT_FALSE(engine->loads.isEmpty());
        const StringArrayStoreObject *first = prg->interfaceSettings->openInWebBrowser.entry(0);
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(toQString(first->text()).toStdString(), c.kept);
        // While the page loads, and once it has.
        EXPECT_TRUE(hidden(statusText())) << statusText().toStdString();
        EXPECT_TRUE(hidden(preview->panel()->address()))
            << preview->panel()->address().toStdString();
        engine->finishLoad();
        EXPECT_TRUE(hidden(preview->panel()->address()))
            << preview->panel()->address().toStdString();
        ASSERT_NE(source(), nullptr);
        EXPECT_TRUE(hidden(form->windowTitle())) << form->windowTitle().toStdString();
    }
    const QString address = QStringLiteral("http://alice:s3cret@127.0.0.1:1/page.html");
    preview->panel()->setAddress(address);
    preview->WBGoButtonClick();
    EXPECT_EQ(engine->loads.back(), QUrl(address));
    engine->finishLoad();
    StrStoreW hint;
    source()->getFileName(hint, fileinfoclass::kNamePath | fileinfoclass::kNameUrl |
                                    fileinfoclass::kNameShown);
    EXPECT_EQ(toQString(hint), QStringLiteral("http://alice:***@127.0.0.1:1/page.html"));
    // A link hovered on the page, relative or not, is given with the page's password.
    for (const char *link :
         {"http://alice:s3cret@127.0.0.1:1/rel.html", "http:\\\\u:s3cret@h\\x"}) {
        emit engine->statusTextChanged(QString::fromUtf8(link));
        EXPECT_TRUE(hidden(statusText())) << statusText().toStdString();
    }
    QFile settingsFile(QDir(QString::fromStdString(registryFolder())).filePath("registry.reg"));
    ASSERT_TRUE(settingsFile.open(QIODevice::ReadOnly));
    EXPECT_FALSE(settingsFile.readAll().contains("cret")) << settingsFile.fileName().toStdString();
}

// After a 404 or an unreachable address the window's title kept the address of the page
// before (its source was still in the source tab) and the status bar "Navigating to: ...".
// A load the user stops says nothing of a failure.
TEST_F(BrowserPreviewTest, AFailedPageLeavesNeitherThePageBeforeInTheTitleNorNavigatingInTheStatus)
{
    prg->interfaceSettings->Flags2V45 &= ~kAutoValidate;
    switchOn(false);
    const std::string before = folder.write("before.html", "<p>before</p>\n");
    engine->finishLoadsAtOnce = true;
    preview->NavigateWebBrowser(QString::fromStdString(before).toStdU16String().c_str(), 0);
    ASSERT_NE(source(), nullptr);
    ASSERT_EQ(sourceText(), "<p>before</p>\n");
    preview->GoToWBSourceDocument(0);
    ASSERT_TRUE(form->windowTitle().contains(QStringLiteral("before.html")))
        << form->windowTitle().toStdString();

    struct Case
    {
        const char *address;
        const char *why;
    };
    const Case cases[] = {
        {"http://127.0.0.1:1/missing.html", "the server answered 404 Not Found"},
        {"http://127.0.0.1:1/gone.html", "net::ERR_CONNECTION_REFUSED"},
    };
    engine->finishLoadsAtOnce = false;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.address);
        preview->panel()->setAddress(QString::fromUtf8(c.address));
        preview->WBGoButtonClick();
        engine->finishLoad(false, QString::fromUtf8(c.why));
        EXPECT_EQ(statusText(), QStringLiteral("Could not load %1: %2.")
                                    .arg(QString::fromUtf8(c.address), QString::fromUtf8(c.why)));
        EXPECT_FALSE(form->windowTitle().contains(QStringLiteral("before.html")))
            << form->windowTitle().toStdString();
        EXPECT_TRUE(form->windowTitle().contains(QString::fromUtf8(c.address)))
            << form->windowTitle().toStdString();
        ASSERT_NE(source(), nullptr);
        EXPECT_EQ(sourceText(), "");
        EXPECT_FALSE(source()->editDocument->isModified());
    }

    // The page before, navigated to again, comes back into the source tab.
    engine->finishLoadsAtOnce = true;
    preview->NavigateWebBrowser(QString::fromStdString(before).toStdU16String().c_str(), 0);
    EXPECT_EQ(sourceText(), "<p>before</p>\n");
    EXPECT_TRUE(form->windowTitle().contains(QStringLiteral("before.html")))
        << form->windowTitle().toStdString();

    engine->finishLoadsAtOnce = false;
    preview->panel()->setAddress(QStringLiteral("http://127.0.0.1:1/stopped.html"));
    preview->WBGoButtonClick();
    engine->finishLoad(false);
    EXPECT_FALSE(statusText().contains(QStringLiteral("stopped.html")))
        << statusText().toStdString();
}

// The page the start browses to made the source tab and put it in front of the documents the
// user had open: after a restart an empty "WB Source" came first. The user's document stays in
// front; a page the user asks for later still brings the source tab up.
TEST_F(BrowserPreviewTest, ThePageOfTheStartLeavesTheUsersDocumentInFront)
{
    prg->interfaceSettings->Flags2V45 &= ~kAutoValidate;
    const std::string home = folder.write("home.html", "<p>home</p>\n");
    fileinfoclass *users = open(folder.write("users.html", "<p>the user's</p>\n"));
    ASSERT_NE(users, nullptr);
    switchOn(false);
    ASSERT_EQ(source(), nullptr);
    preview->panel()->setAddress(QString::fromStdString(home));

    form->LoadConfigurationStep();
    ASSERT_FALSE(engine->loads.isEmpty());
    EXPECT_EQ(engine->loads.back().toLocalFile().toStdString(), home);
    engine->finishLoad();
    ASSERT_NE(source(), nullptr);
    EXPECT_EQ(sourceText(), "<p>home</p>\n");
    EXPECT_EQ(form->GetCurrentFileInfo(), users);

    // Closed, the source tab comes again with the next page the user goes to, in front.
    fileinfoclass *startSource = source();
    preview->GoToWBSourceDocument(0);
    ASSERT_EQ(form->GetCurrentFileInfo(), startSource);
    form->commands().action(ActionId::FileClose)->trigger();
    ASSERT_EQ(source(), nullptr);
    const std::string next = folder.write("next.html", "<p>next</p>\n");
    preview->panel()->setAddress(QString::fromStdString(next));
    preview->WBGoButtonClick();
    engine->finishLoad();
    ASSERT_NE(source(), nullptr);
    EXPECT_EQ(form->GetCurrentFileInfo(), source());
}
