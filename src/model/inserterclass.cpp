#include "model/inserterclass.h"

#include "app/globalconfigclass.h"
#include "app/settings/programfolders.h"
#include "app/volatileclass.h"
#include "foundation/errorstorew.h"
#include "foundation/filestorew.h"
#include "foundation/qvnodeclassw.h"
#include "foundation/qvnodereadcursor.h"
#include "model/insertermenu.h"
#include "model/insertertoolbar.h"

#include <QFileInfo>

#include <memory>

namespace {

constexpr const char16_t *kRootElement = u"vyxtaginserterconfiguration";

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

// A file the reader gave up on is read again node by node up to its root element, which
// then holds the items read before the damage. Null when the root was not reached.
std::unique_ptr<QvNodeClassW> readDamagedRoot(const StrStoreW &path)
{
    FileStoreW file;
    if (file.loadFileEx(path.getString(), u"rb", -1, FileStoreW::kLoadDetectCharset) != 1)
        return nullptr;
    QvNodeReadCursor cursor(file);
    int flags = QvNodeClassW::kReadDocumentStart;
    while (true) {
        auto node = std::make_unique<QvNodeClassW>();
        const int result = node->loadNodeTree(cursor, flags);
        flags = 0;
        if (node->type() == QvNodeClassW::NodeType::Tag && node->tagName()->view() == kRootElement)
            return node;
        if (result != 0)
            return nullptr;
    }
}

bool isItemElement(const QvNodeClassW *node)
{
    return node != nullptr && node->type() == QvNodeClassW::NodeType::Tag &&
           node->tagName()->view() == u"tag";
}

// Drops the last item when it nests deeper than the menus allow; returns whether it did.
bool dropTooDeep(PointerArrayManagerT<ticlass> &items, StrStoreW &firstDropped)
{
    const uint32_t last = items.getInArray() - 1;
    const ticlass *item = items.getAt(last);
    if (item->submenu == nullptr || submenuLevels(item->submenu->view()).size() <=
                                        static_cast<size_t>(InserterMenuNode::kMaxSubmenuLevels))
        return false;
    if (firstDropped.isEmpty())
        firstDropped.assignFrom(*item->caption);
    return items.remove(last);
}

void loadItems(PointerArrayManagerT<ticlass> &items, QvNodeClassW &root, ErrorStoreW *error)
{
    uint32_t elements = 0;
    uint32_t tooDeep = 0;
    StrStoreW firstTooDeep;
    for (uint32_t i = 0; i < root.childCount(); ++i) {
        QvNodeClassW *child = root.child(i);
        if (!isItemElement(child))
            continue;
        if (++elements > inserterclass::kMaxItems)
            continue;
        ticlass::LoadFromTag(items, *child);
        if (dropTooDeep(items, firstTooDeep))
            ++tooDeep;
    }
    if (error == nullptr)
        return;
    if (elements > inserterclass::kMaxItems) {
        StrStoreW message(u"the file holds ");
        message.appendUnsigned(elements);
        message.append(u" items; only the first ");
        message.appendUnsigned(inserterclass::kMaxItems);
        message.append(u" were loaded");
        error->appendError(2026121301, message.getString());
    }
    if (tooDeep > 0) {
        StrStoreW message(StrStoreW::plural(u"left out item", static_cast<int>(tooDeep)));
        message.append(u" nested deeper than ");
        message.appendInt(InserterMenuNode::kMaxSubmenuLevels);
        message.append(u" submenu levels: ");
        message.appendUnsigned(tooDeep);
        message.append(u", the first \"");
        message.append(firstTooDeep);
        message.append(u"\"");
        error->appendError(2026121302, message.getString());
    }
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
    if (configurationFile.view() == defaultFile.view())
        appendFileName(shippedConfigurationFile, config.programFolder, name);
    else
        shippedConfigurationFile.setString(u"");
}

int inserterclass::LoadConfiguration(ErrorStoreW *error)
{
    if (error != nullptr)
        error->clear();
    const StrStoreW &path = fileExists(configurationFile) || shippedConfigurationFile.isEmpty()
                                ? configurationFile
                                : shippedConfigurationFile;
    QvNodeClassW tree;
    std::unique_ptr<QvNodeClassW> damagedRoot;
    const int read = tree.loadNodeTreeFromFile(path, QvNodeClassW::kReadDocumentStart |
                                                         QvNodeClassW::kReadToEnd);
    if (read < 0) {
        damagedRoot = readDamagedRoot(path);
        if (error != nullptr && tree.errors() != nullptr && tree.errors()->hasError())
            error->appendErrorStore(*tree.errors());
        if (damagedRoot == nullptr)
            return kLoadUnreadable;
    }
    if (items == nullptr)
        items = new (std::nothrow) PointerArrayManagerT<ticlass>();
    if (items == nullptr)
        return kLoadNoList;
    items->deleteAll();
    QvNodeClassW *root = damagedRoot ? damagedRoot.get() : tree.findChildTag(kRootElement, 1);
    if (root == nullptr) {
        if (error != nullptr)
            error->appendError(2004120701, u"can't find \"vyxtaginserterconfiguration\" tag");
        return kLoadNoRoot;
    }
    loadItems(*items, *root, error);
    if (damagedRoot && error != nullptr)
        error->appendError(2026121303, u"the items before the damage were loaded");
    return 0;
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
