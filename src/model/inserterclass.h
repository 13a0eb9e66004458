#pragma once

#include "foundation/pointerarraymanagert.h"
#include "foundation/strstorew.h"
#include "model/insertertoolbar.h"
#include "model/ticlass.h"

#include <cstdint>
#include <memory>

class ErrorStoreW;
class GlobalConfigClass;
class InserterPrefetch;
class volatileclass;
struct InserterConfigurationRead;

// One of the five inserters: a menu bar of ready-made texts, configured by a file of
// items. The run-time state owns the list of them (makeInserters).
class inserterclass
{
public:
    // Results of LoadConfiguration.
    static constexpr int kLoadNoList = -1;
    static constexpr int kLoadUnreadable = -2;
    static constexpr int kLoadNoRoot = -3;
    // Items a file may hold; further ones are left out and reported, as are items nested
    // deeper than InserterMenuNode::kMaxSubmenuLevels.
    static constexpr uint32_t kMaxItems = 10000;

    // Update2 flags.
    static constexpr uint32_t kLoadAndShow = 0x1;
    static constexpr uint32_t kDestroyBar = 0x4;
    static constexpr uint32_t kHideBar = 0x10;
    static constexpr uint32_t kNoLayoutReload = 0x20;

    inserterclass() = default;
    inserterclass(const inserterclass &) = delete;
    inserterclass &operator=(const inserterclass &) = delete;
    ~inserterclass();

    // The default file name of an inserter type ("taginsertercfg.txt" ...); null for an
    // unknown type.
    static const char16_t *defaultFileName(int32_t type);
    // An inserter without a configuration file (empty or "\") gets the default file in the
    // per-user data folder. The file of that name shipped beside the program is read in its
    // place while the user has no copy of his own.
    void applyDefaultConfigurationFile(const GlobalConfigClass &config);

    // Reads the configuration file into the items. 0, also when parts of a damaged file had
    // to be left out (error then says which); kLoadNoList, kLoadUnreadable (a missing or
    // unreadable file, or one damaged before its root element), kLoadNoRoot. error may be null.
    int LoadConfiguration(ErrorStoreW *error);
    // Starts reading the configuration file on a helper thread, for the menu bar's first build:
    // LoadConfiguration takes what was read when the reading is done and the file has not
    // changed since, and reads the file itself otherwise, never waiting for the helper.
    void prefetchConfiguration();
    // The reading started for the next load; null when there is none (for tests).
    const InserterPrefetch *prefetch() const { return m_prefetch.get(); }

    // Loads and shows (kLoadAndShow), destroys (kDestroyBar) or hides (kHideBar) the menu
    // bar, in that order. A file that cannot be loaded switches the inserter off and is
    // reported, except during start-up before the library's configuration exists.
    void Update2(uint32_t flags);

    StrStoreW configurationFile; // full path
    StrStoreW settingsName;      // base of its registry value names ("TagInserter" ...)
    StrStoreW caption;           // of its menu bar ("HTML Inserter" ...)
    StrStoreW toolbarName;       // object name of its menu bar ("TagInserterMenuSPX" ...)
    PointerArrayManagerT<ticlass> *items = nullptr; // owned; file order; made by the first load
    std::unique_ptr<InserterToolbar> toolbar;       // null while not built
    // Kept with the settings only: the menu bar's place comes from the toolbar layout.
    int32_t placementTop = 0;
    int32_t placementLeft = 0;
    int32_t placementWidth = 200;
    int32_t type = -1; // its bit in TextInserterFlags; -1 for a new record
    // The shipped file read while configurationFile is the missing default; empty otherwise.
    StrStoreW shippedConfigurationFile;

private:
    // The user's file, or the shipped copy while the default file is missing.
    const StrStoreW &fileToRead() const;
    int takeItems(InserterConfigurationRead &read, ErrorStoreW *error);
    void loadAndShow(uint32_t flags);
    void reportLoadFailure(const ErrorStoreW &error);
    void reportPartialLoad(const ErrorStoreW &error);
    void buildBar(uint32_t flags);
    void destroyBar();

    std::shared_ptr<InserterPrefetch> m_prefetch; // null when no reading was started
};

// The five inserters of the run-time state, made on first use from kInserterDefinitions.
PointerArrayManagerT<inserterclass> &makeInserters(volatileclass &state);
// The inserter of that type; only with flags bit 1, else null.
inserterclass *findInserterByType(PointerArrayManagerT<inserterclass> *list, int32_t type,
                                  uint32_t flags);

// updateInserters flags.
constexpr uint32_t kInsertersDefaultFiles = 0x1;
constexpr uint32_t kInsertersShow = 0x2; // loads and shows those switched on, hides the others
constexpr uint32_t kInsertersStopAfterDefaults = 0x8;
constexpr uint32_t kInsertersHide = 0x10;
constexpr uint32_t kInsertersNoLayoutReload = 0x20;
void updateInserters(PointerArrayManagerT<inserterclass> *list, uint32_t flags);
// Starts reading the configuration files of the inserters whose bits are set in shown (the
// TextInserterFlags word), so their menu bars' first build finds them read.
void prefetchInserterConfigurations(PointerArrayManagerT<inserterclass> *list, uint32_t shown);
