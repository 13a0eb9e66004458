/*
 * Reads and writes the inserters' registry values through hooks that the settings code calls.
 * forEachInserter walks the inserters of the run-time state, and each registry hook gives it the
 * work for one inserter, with value names built from that inserter's settings name. The update
 * hook works on the configuration file names, so it belongs after they have been read.
 */
#include "model/insertersettings.h"

#include "app/prgclass.h"
#include "app/settings/interfaceclass.h"
#include "app/settings/settingsregistry.h"
#include "app/volatileclass.h"
#include "foundation/qvregistryexw.h"
#include "model/inserterclass.h"

#include <string>

namespace {

// A settings name of "Bar1" and the suffix "Top" give "Bar1Top".
std::u16string valueName(const inserterclass &inserter, std::u16string_view suffix)
{
    std::u16string name(inserter.settingsName.view());
    name += suffix;
    return name;
}

template <class Visit> bool forEachInserter(Visit visit)
{
    // With no run-time state there is nothing to visit, which counts as success.
    if (prg == nullptr || prg->runtime == nullptr)
        return true;
    PointerArrayManagerT<inserterclass> &list = makeInserters(*prg->runtime);
    bool ok = true;
    for (uint32_t i = 0; i < list.getCount(); ++i) {
        // The visit stands left of && so that one failure does not keep the remaining inserters
        // from being handled.
        if (inserterclass *inserter = list.getAt(i))
            ok = visit(*inserter) && ok;
    }
    return ok;
}

} // namespace

bool readWriteInserterPlacements(QvRegistryExW &registry, bool write)
{
    return forEachInserter([&](inserterclass &inserter) {
        struct Placement
        {
            std::u16string_view suffix;
            // Refers to the inserter's own field, so a value read lands there directly.
            int32_t &value;
        };
        const Placement placements[] = {{u"Top", inserter.placementTop},
                                        {u"Left", inserter.placementLeft},
                                        {u"Width", inserter.placementWidth}};
        bool ok = true;
        for (const Placement &placement : placements) {
            const std::u16string name = valueName(inserter, placement.suffix);
            ok = (write ? registry.writeInt(name, placement.value)
                        : registry.readInt(name, placement.value, QvRegistryExW::kWriteBack)) &&
                 ok;
        }
        return ok;
    });
}

bool readInserterConfigFiles(QvRegistryExW &registry)
{
    return forEachInserter([&](inserterclass &inserter) {
        return registry.readString(valueName(inserter, u"ConfigFileV150"),
                                   inserter.configurationFile, QvRegistryExW::kWriteBack);
    });
}

void installInserterSettingsHooks()
{
    SettingsHooks::inserterPlacements = readWriteInserterPlacements;
    SettingsHooks::inserterConfigFiles = readInserterConfigFiles;
    SettingsHooks::updateInserters = [] {
        if (prg == nullptr || prg->runtime == nullptr)
            return;
        PointerArrayManagerT<inserterclass> &inserters = makeInserters(*prg->runtime);
        // Defaults come before the prefetch, which needs the final file names; with this flag
        // alone no bar is shown or hidden.
        updateInserters(&inserters, kInsertersDefaultFiles);
        // The files are known now; the window that shows the bars comes much later.
        if (prg->interfaceSettings != nullptr)
            prefetchInserterConfigurations(&inserters, prg->interfaceSettings->TextInserterFlags);
    };
}
