/*
 * Keeps the inserters' records: settles which configuration file each one reads, loads its items
 * and fills the list held by the run-time state. applyDefaultConfigurationFile sets the two
 * candidate paths, and fileToRead chooses between them anew for each load or prefetch.
 * prefetchConfiguration can start a reading early; LoadConfiguration uses that up or reads the
 * file itself. Both ways end in takeItems, which moves the items into the inserter's own list.
 */
#include "model/inserterclass.h"

#include "app/globalconfigclass.h"
#include "app/settings/programfolders.h"
#include "app/volatileclass.h"
#include "foundation/errorstorew.h"
#include "model/inserterconfigread.h"
#include "model/inserterprefetch.h"
#include "model/insertertoolbar.h"

#include <QFileInfo>

#include <memory>

namespace {

struct DefaultFile
{
    int32_t type;
    const char16_t *name;
};

constexpr DefaultFile kDefaultFiles[] = {
    {1, u"taginsertercfg.txt"},     {2, u"cssinsertercfg.txt"},
    {8192, u"userinsertercfg.txt"}, {0x4000, u"javascriptinsertercfg.txt"},
    {4096, u"phpinsertercfg.txt"},
};

bool fileExists(const StrStoreW &path)
{
    return QFileInfo(QString::fromUtf16(path.getString(), path.getLength())).isFile();
}

} // namespace

inserterclass::~inserterclass()
{
    // The menus point at the items: they go first.
    toolbar.reset();
    delete items;
}

const char16_t *inserterclass::defaultFileName(int32_t type)
{
    // The type is compared as a whole value, so a combination of several bits finds no name.
    for (const DefaultFile &file : kDefaultFiles) {
        if (file.type == type)
            return file.name;
    }
    return nullptr;
}

void inserterclass::applyDefaultConfigurationFile(const GlobalConfigClass &config)
{
    const char16_t *name = defaultFileName(type);
    if (name == nullptr)
        return;
    StrStoreW defaultFile;
    appendFileName(defaultFile, config.userDataFolder, name);
    if (configurationFile.isEmpty() || configurationFile.equalsNoCase(u"\\"))
        configurationFile.assignFrom(defaultFile);
    // After the assignment above both paths are equal, so an inserter without a file also gets the
    // shipped one as fallback: type 1 gives taginsertercfg.txt in both folders. A file chosen
    // elsewhere has no fallback, and a shipped path left from an earlier call is cleared.
    if (configurationFile.view() == defaultFile.view())
        appendFileName(shippedConfigurationFile, config.programFolder, name);
    else
        shippedConfigurationFile.setString(u"");
}

const StrStoreW &inserterclass::fileToRead() const
{
    // The shipped file is not checked: when both are missing, its path is the one returned.
    return fileExists(configurationFile) || shippedConfigurationFile.isEmpty()
               ? configurationFile
               : shippedConfigurationFile;
}

int inserterclass::LoadConfiguration(ErrorStoreW *error)
{
    if (error != nullptr)
        error->clear();
    const StrStoreW &path = fileToRead();
    // Moving the prefetch out makes it serve one load only; a later reload reads the file again.
    const std::shared_ptr<InserterPrefetch> prefetch = std::move(m_prefetch);
    std::unique_ptr<InserterConfigurationRead> read =
        prefetch ? prefetch->take(path) : nullptr;
    if (read == nullptr) {
        read = std::make_unique<InserterConfigurationRead>();
        readInserterConfiguration(path, *read);
    }
    return takeItems(*read, error);
}

int inserterclass::takeItems(InserterConfigurationRead &read, ErrorStoreW *error)
{
    if (error != nullptr && read.readErrors.hasError())
        error->appendErrorStore(read.readErrors);
    // Leaving here keeps the items of the previous load. A missing root element goes on instead
    // and empties the list, since nothing was read into read.items.
    if (read.result == kLoadUnreadable)
        return kLoadUnreadable;
    if (items == nullptr)
        items = new (std::nothrow) PointerArrayManagerT<ticlass>();
    if (items == nullptr)
        return kLoadNoList;
    items->deleteAll();
    // The items change owner here: otherwise read would delete them at its end while this list
    // still points at them.
    read.items.setOwns(false);
    for (uint32_t i = 0; i < read.items.getCount(); ++i)
        items->add(read.items.getAt(i));
    if (error != nullptr && read.itemErrors.hasError())
        error->appendErrorStore(read.itemErrors);
    return read.result;
}

void inserterclass::prefetchConfiguration()
{
    const StrStoreW &path = fileToRead();
    if (toolbar || path.isEmpty() || (m_prefetch && m_prefetch->path().view() == path.view()))
        return;
    // A prefetch for another path is replaced, so a changed configurationFile gets its own
    // reading.
    m_prefetch = InserterPrefetch::start(path);
}

PointerArrayManagerT<inserterclass> &makeInserters(volatileclass &state)
{
    if (state.inserters)
        return *state.inserters.get();
    PointerArrayManagerT<inserterclass> &list = state.inserters.make();
    for (const InserterDefinition &definition : kInserterDefinitions) {
        auto inserter = std::make_unique<inserterclass>();
        inserter->settingsName.setString(definition.settingsName);
        inserter->caption.setString(definition.caption);
        inserter->toolbarName.setString(definition.toolbarName);
        inserter->type = static_cast<int32_t>(definition.typeBit);
        inserter->placementTop = definition.placement[0];
        inserter->placementLeft = definition.placement[1];
        inserter->placementWidth = definition.placement[2];
        list.add(inserter.release());
    }
    return list;
}

inserterclass *findInserterByType(PointerArrayManagerT<inserterclass> *list, int32_t type,
                                  uint32_t flags)
{
    if (list == nullptr || (flags & 1) == 0)
        return nullptr;
    for (uint32_t i = 0; i < list->getCount(); ++i) {
        inserterclass *inserter = list->getAt(i);
        if (inserter != nullptr && inserter->type == type)
            return inserter;
    }
    return nullptr;
}
