#include "model/insertermenu.h"
#include "model/ticlass.h"
#include "platform/exception.h"
#include "platform/utf.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

struct ItemRow
{
    const char16_t *menu = nullptr;
    const char16_t *submenu = nullptr;
    const char16_t *caption = nullptr;
    const char16_t *hint = nullptr;
    uint32_t flags = 0;
    int32_t image = 0;
    const char16_t *shift = nullptr;
};

StrStoreW *textOrNull(const char16_t *text)
{
    return text != nullptr ? new StrStoreW(text) : nullptr;
}

class MenuBuild
{
public:
    explicit MenuBuild(std::initializer_list<ItemRow> rows)
    {
        for (const ItemRow &row : rows) {
            auto *item = new ticlass();
            item->menu = textOrNull(row.menu);
            item->submenu = textOrNull(row.submenu);
            item->caption = textOrNull(row.caption);
            item->hint = textOrNull(row.hint);
            item->shiftprependtext = textOrNull(row.shift);
            item->flags = row.flags;
            item->image = row.image;
            items.add(item);
        }
        ticlass::ConstructMenu2(&menuBar, &items);
    }

    // Submenus as caption{...}, items by caption, separators as "-".
    static std::string dump(const InserterMenuNode &node)
    {
        std::string text;
        for (const auto &child : node.children) {
            if (!text.empty())
                text += ",";
            text += utf16ToUtf8(child->caption);
            if (child->kind == InserterMenuNode::Kind::Submenu)
                text += "{" + dump(*child) + "}";
        }
        return text;
    }
    std::string dump() const { return dump(menuBar); }
    const InserterMenuNode &at(std::initializer_list<size_t> path) const
    {
        const InserterMenuNode *node = &menuBar;
        for (size_t index : path)
            node = node->children.at(index).get();
        return *node;
    }

    PointerArrayManagerT<ticlass> items;
    InserterMenuNode menuBar{InserterMenuNode::Kind::MenuBar};
};

} // namespace

TEST(ConstructMenu2, PlacesItemsInMenusAndSubmenus)
{
    MenuBuild build({
        {u"Block", u"Headings->Level", u"H1"},
        {u"Block", u"Headings->Level", u"H2"},
        // Differs only in case from the item before: reuses its submenu without a search.
        {u"block", u"headings->level", u"H3"},
        // A search by caption is exact, so this one makes a menu of its own.
        {u"block", nullptr, u"p"},
        {u"Block", nullptr, u"-", nullptr, ticlass::kSeparator},
        {u"Block", u"->Lists->->Items->", u"li"},
        {nullptr, nullptr, u"orphan"},
        {u"Block", u"Headings", u"hx"},
    });
    EXPECT_EQ(build.dump(),
              "Block{Headings{Level{H1,H2,H3},hx},-,Lists{Items{li}}},block{p},{orphan}");
}

TEST(ConstructMenu2, CaptionsHintsAndImages)
{
    MenuBuild build({
        {u"M", u"Sub", u"A & B", u"Hint & more", 0, 3},
        {u"M", u"Sub", nullptr, u"About Sub", 0, 41},
        {u"M", nullptr, u"S", u"Shift hint", 0, 99, u"<p>"},
        {u"M", nullptr, u"T", nullptr, 0, 0, u"x"},
        {u"M", nullptr, nullptr, nullptr},
    });
    ASSERT_EQ(build.dump(), "M{Sub{A & B},\"  S,\"  T}");
    const InserterMenuNode &sub = build.at({0, 0});
    EXPECT_EQ(sub.hint, u"About Sub"); // from the item without caption
    EXPECT_EQ(sub.item, build.items.getAt(1));
    EXPECT_EQ(std::u16string(sub.imageSource), u"TagsComment");
    const InserterMenuNode &first = build.at({0, 0, 0});
    EXPECT_EQ(first.kind, InserterMenuNode::Kind::Item);
    EXPECT_EQ(first.hint, u"Hint & more");
    EXPECT_EQ(first.item, build.items.getAt(0));
    EXPECT_EQ(std::u16string(first.imageSource), u"FileReload");
    const InserterMenuNode &shifted = build.at({0, 1});
    EXPECT_EQ(shifted.hint, u"Shift hint (SHIFT prepends \"<p>\")");
    EXPECT_EQ(shifted.imageSource, nullptr);
    EXPECT_EQ(build.at({0, 2}).hint, u"(SHIFT prepends \"x\")");
}

TEST(ConstructMenu2, ImageNumbers)
{
    struct Case
    {
        int32_t image;
        const char16_t *action;
    };
    const Case cases[] = {{1, u"FileExit"},     {2, u"FileNewFromTemplate"},
                          {3, u"FileReload"},   {21, u"ViewEditorSubmenu"},
                          {41, u"TagsComment"}, {0, nullptr},
                          {4, nullptr},         {-1, nullptr}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.image);
        const char16_t *action = inserterImageSource(c.image);
        EXPECT_EQ(action == nullptr ? std::u16string(u"none") : std::u16string(action),
                  c.action == nullptr ? std::u16string(u"none") : std::u16string(c.action));
    }
}

TEST(ConstructMenu2, RebuildsAndRefusesMissingArguments)
{
    MenuBuild build({{u"A", nullptr, u"a"}});
    build.items.deleteAll();
    build.items.add(nullptr);
    auto *item = new ticlass();
    item->menu = new StrStoreW(u"B");
    item->caption = new StrStoreW(u"b");
    build.items.add(item);
    ticlass::ConstructMenu2(&build.menuBar, &build.items);
    EXPECT_EQ(build.dump(), "B{b}");

    try {
        ticlass::ConstructMenu2(&build.menuBar, nullptr);
        ADD_FAILURE() << "no exception";
    } catch (const Exception &caught) {
        EXPECT_EQ(caught.message(), u"ticlass::ConstructMenu2(): array is NULL");
    }
    try {
        ticlass::ConstructMenu2(nullptr, &build.items);
        ADD_FAILURE() << "no exception";
    } catch (const Exception &caught) {
        EXPECT_EQ(caught.message(), u"ticlass::ConstructMenu2(): toolbar is NULL");
    }
}

TEST(ConstructMenu2, SubmenuTooDeepEndsTheBuild)
{
    std::u16string path = u"1";
    for (int level = 2; level <= InserterMenuNode::kMaxSubmenuLevels + 1; ++level)
        path += u"->" + utf8ToUtf16(std::to_string(level));
    MenuBuild build(
        {{u"M", u"a->b", u"kept"}, {u"M", path.c_str(), u"deep"}, {u"M", nullptr, u"lost"}});
    EXPECT_EQ(build.dump(), "M{a{b{kept}},1{2{3{4{5{6{7{8{9{10{}}}}}}}}}}}");

    InserterMenuNode bar(InserterMenuNode::Kind::MenuBar);
    InserterMenuNode *menu = bar.addChild(InserterMenuNode::Kind::Submenu, u"M");
    EXPECT_EQ(ticlass::FindOrCreateSubmenu(menu, u"->"), menu);
    EXPECT_EQ(ticlass::FindOrCreateSubmenu(menu, u"x->"), ticlass::FindOrCreateSubmenu(menu, u"x"));
}
