/*
 * Brings the inserters' menu bars in line with the flags of a request and with the bit mask of
 * shown inserters in the interface settings. updateInserters walks the list and calls Update2 for
 * each inserter, which loads, builds, shows, hides or destroys its bar. A bar is built when a show
 * finds none; after that the same toolbar is shown and hidden until destroyBar releases it. Load
 * errors go to message boxes, but only once the library is configured.
 */
#include "model/inserterclass.h"

#include "app/prgclass.h"
#include "app/services/mainwindowservices.h"
#include "app/settings/interfaceclass.h"
#include "app/ui/taskmessagebox.h"
#include "app/volatileclass.h"
#include "foundation/errorstorew.h"
#include "model/insertermenu.h"
#include "model/insertertoolbar.h"
#include "platform/exception.h"

namespace {

// The busy cursor of the window that holds the menu bars, for the life of the scope.
class BusyScope
{
public:
    // The host is looked up once and kept, so both calls of the pair go to the same window, or
    // neither is made.
    BusyScope() : m_host(inserterBarHost())
    {
        if (m_host != nullptr)
            m_host->setBusy(true);
    }
    BusyScope(const BusyScope &) = delete;
    BusyScope &operator=(const BusyScope &) = delete;
    ~BusyScope()
    {
        if (m_host != nullptr)
            m_host->setBusy(false);
    }

private:
    InserterBarHost *m_host; // not owned
};

// Ends the dock update on every way out of buildBar, also when it throws.
class DockUpdateScope
{
public:
    explicit DockUpdateScope(InserterBarHost &host) : m_host(host) { m_host.beginDockUpdate(); }
    DockUpdateScope(const DockUpdateScope &) = delete;
    DockUpdateScope &operator=(const DockUpdateScope &) = delete;
    ~DockUpdateScope() { m_host.endDockUpdate(); }

private:
    InserterBarHost &m_host;
};

// Null while the interface settings do not exist.
uint32_t *textInserterFlags()
{
    return prg != nullptr && prg->interfaceSettings != nullptr
               ? &prg->interfaceSettings->TextInserterFlags
               : nullptr;
}

// The library's configuration handle exists once start-up has set the library up.
bool libraryConfigured()
{
    return prg != nullptr && prg->runtime != nullptr && prg->runtime->configHandle >= 0;
}

QWidget *boxOwner()
{
    MainWindowServices *window = mainWindowServices();
    return window != nullptr ? window->window() : nullptr;
}

void appendErrors(StrStoreW &text, const ErrorStoreW &error)
{
    if (!error.hasError())
        return;
    text.append(u"\n\nError(s): ");
    StrStoreW rendered;
    text.append(error.getErrorText(rendered));
}

} // namespace

// The steps run in this order, so flags that ask for both load and destroy end without a bar.
void inserterclass::Update2(uint32_t flags)
{
    if (flags & kLoadAndShow)
        loadAndShow(flags);
    if (flags & kDestroyBar)
        destroyBar();
    if ((flags & kHideBar) && toolbar)
        toolbar->hide();
}

void inserterclass::loadAndShow(uint32_t flags)
{
    uint32_t *shown = textInserterFlags();
    // The type is used as a bit in the mask, so zero and negative values are turned away before
    // the cast to unsigned.
    if (type <= 0 || shown == nullptr)
        return;
    // With a mask of 6, type 4 is switched on and type 1 is not; a switched-off inserter has its
    // bar hidden but kept.
    if ((*shown & static_cast<uint32_t>(type)) == 0) {
        Update2(kHideBar);
        return;
    }
    if (!toolbar) {
        BusyScope busy;
        ErrorStoreW error;
        if (LoadConfiguration(&error) < 0) {
            // Before the library is set up the failure is silent and the inserter stays on.
            if (libraryConfigured() && (*shown & static_cast<uint32_t>(type)) != 0) {
                *shown &= ~static_cast<uint32_t>(type);
                // The bit is already cleared here, a mask of 6 and type 4 leaving 2, so code that
                // runs while the box is open finds the inserter off.
                reportLoadFailure(error);
            }
            return;
        }
        // A result that is not negative can still carry errors, such as items left out; the bar is
        // built all the same.
        if (error.hasError() && libraryConfigured())
            reportPartialLoad(error);
        buildBar(flags);
    }
    if (toolbar)
        toolbar->show();
}

void inserterclass::reportLoadFailure(const ErrorStoreW &error)
{
    StrStoreW text(u"Failed to load inserter configuration file \"");
    text.append(configurationFile);
    text.append(u"\".\n\nMake sure that the file exists and that it is in the correct format.");
    appendErrors(text, error);
    TaskMessageBox(
        boxOwner(), text.getString(), u"Tessaline: Failed to Load Inserter Configuration",
        MB_OK | MB_ICONSTOP | MB_SETFOREGROUND, u"Error loading inserter configuration file.");
    if (MainWindowServices *window = mainWindowServices())
        window->UpdateViewButtons();
}

// A damaged file keeps the items that could be read; the user learns what was left out.
void inserterclass::reportPartialLoad(const ErrorStoreW &error)
{
    StrStoreW text(u"Parts of inserter configuration file \"");
    text.append(configurationFile);
    text.append(u"\" could not be loaded; the menus show the items that could.");
    appendErrors(text, error);
    TaskMessageBox(boxOwner(), text.getString(), u"Tessaline: Inserter Configuration Partly Loaded",
                   MB_OK | MB_ICONWARNING | MB_SETFOREGROUND,
                   u"Error in inserter configuration file.");
}

void inserterclass::buildBar(uint32_t flags)
{
    InserterBarHost *host = inserterBarHost();
    if (host == nullptr)
        throw Exception(u"inserterclass::Update2(): 2010011800: can't create toolbar");
    DockUpdateScope update(*host);
    toolbar = host->createToolbar(*this);
    if (!toolbar)
        throw Exception(u"inserterclass::Update2(): 2010011800: can't create toolbar");
    // ConstructMenu2 only borrows the tree and setMenus then takes it over, so it must be filled
    // before the move.
    auto menuBar = std::make_unique<InserterMenuNode>(InserterMenuNode::Kind::MenuBar);
    ticlass::ConstructMenu2(menuBar.get(), items);
    toolbar->setMenus(std::move(menuBar));
    if ((flags & kNoLayoutReload) == 0) {
        if (MainWindowServices *window = mainWindowServices())
            window->LoadToolbarLayout(0);
    }
}

void inserterclass::destroyBar()
{
    if (!toolbar)
        return;
    BusyScope busy;
    uint32_t *shown = textInserterFlags();
    const uint32_t remembered = shown != nullptr ? *shown : 0;
    // The layout has to be saved while the bar still exists in the window.
    if (MainWindowServices *window = mainWindowServices())
        window->SaveToolbarLayout(0);
    toolbar.reset();
    // The window may report the vanishing bar as closed by the user.
    if (shown != nullptr)
        *shown = remembered;
}

void updateInserters(PointerArrayManagerT<inserterclass> *list, uint32_t flags)
{
    if ((flags & kInsertersDefaultFiles) && list != nullptr && prg != nullptr) {
        for (uint32_t i = 0; i < list->getCount(); ++i) {
            if (inserterclass *inserter = list->getAt(i))
                inserter->applyDefaultConfigurationFile(prg->globalConfig);
        }
    }
    // Carrying on needs a list and a show or hide request; kInsertersStopAfterDefaults ends the
    // call even when one of those is set too.
    if (list == nullptr ||
        (flags & (kInsertersShow | kInsertersStopAfterDefaults | kInsertersHide)) == 0 ||
        (flags & kInsertersStopAfterDefaults))
        return;
    // Passed on unchanged, so it reaches buildBar only if kInsertersNoLayoutReload and
    // inserterclass::kNoLayoutReload are the same bit.
    const uint32_t noLayout = flags & kInsertersNoLayoutReload;
    for (uint32_t i = 0; i < list->getCount(); ++i) {
        inserterclass *inserter = list->getAt(i);
        if (inserter == nullptr)
            continue;
        // With both flags the bar is loaded first and then hidden, so it is ready for a later
        // show.
        if (flags & kInsertersShow)
            inserter->Update2(inserterclass::kLoadAndShow | noLayout);
        if (flags & kInsertersHide)
            inserter->Update2(inserterclass::kHideBar | noLayout);
    }
}

void prefetchInserterConfigurations(PointerArrayManagerT<inserterclass> *list, uint32_t shown)
{
    if (list == nullptr)
        return;
    for (uint32_t i = 0; i < list->getCount(); ++i) {
        inserterclass *inserter = list->getAt(i);
        // Only switched-on inserters are read ahead: those are the ones loadAndShow would load.
        if (inserter != nullptr && inserter->type > 0 &&
            (shown & static_cast<uint32_t>(inserter->type)) != 0)
            inserter->prefetchConfiguration();
    }
}
