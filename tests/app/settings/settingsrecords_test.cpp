/*
 * Checks the defaults that the interface and editor settings objects build in memory, without any
 * registry. The interface tests cover the start bounds worked out from the screen and the merging
 * of a user's file filters with the built-in ones, which also rebuilds the dialog filter string
 * and the starting index. The last test covers assignment and defaults of the editor preferences.
 */
#include "app/settings/interfaceclass.h"
#include "app/settings/prgconfigclass.h"

#include <gtest/gtest.h>

namespace {

std::u16string entryText(const StringArrayStoreW &list, uint32_t index)
{
    return std::u16string(list.entry(index)->text().view());
}

void addFilter(StringArrayStoreW &list, const char16_t *text)
{
    list.addStringEx2(text, StringArrayStoreW::kPtrText, nullptr, StringArrayStoreW::kAppend);
}

} // namespace

TEST(InterfaceSettings, WindowBoundsFollowTheScreen)
{
    struct Case
    {
        ScreenGeometry screen;
        int left, top, width, height;
    };
    // The two directions are judged apart. From a screen width of 1024 the left edge is 20 and the
    // width is the third number less 40 (1900 - 40 = 1860); below that they are 10 and 780. The
    // height switches at 768 in the same way: 740 - 40 = 700, otherwise 580. An empty geometry
    // takes the small values.
    const Case cases[] = {
        {{1024, 768, 1024, 740}, 20, 20, 984, 700},
        {{1023, 768, 1023, 740}, 10, 20, 780, 700},
        {{1920, 767, 1900, 767}, 20, 10, 1860, 580},
        {{}, 10, 10, 780, 580},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.screen.width);
        interfaceclass settings(c.screen);
        EXPECT_EQ(settings.MainFormLeft, c.left);
        EXPECT_EQ(settings.MainFormTop, c.top);
        EXPECT_EQ(settings.MainFormWidth, c.width);
        EXPECT_EQ(settings.MainFormHeight, c.height);
    }
}

TEST(InterfaceSettings, DefaultFiltersComeFirstInTheirOrder)
{
    interfaceclass settings(ScreenGeometry{});
    ASSERT_EQ(settings.fileFilters.getInArray(), 16u);
    EXPECT_EQ(entryText(settings.fileFilters, 0), u"All Files (*.*)");
    EXPECT_EQ(entryText(settings.fileFilters, 15), u"XML Files (*.xml,*.xsd)");
    // "Web Files" is the 14th entry, so the open dialog starts on it.
    EXPECT_EQ(settings.defaultFilterIndex, 14);
    EXPECT_TRUE(settings.openDialogFilter.view().starts_with(
        u"All Files (*.*)|*.*|C/C++ Files (*.c;*.cpp;*.h;*.hpp)|*.c;*.cpp;*.h;*.hpp|"));
    EXPECT_EQ(settings.BatchWizardFormPosition.view(), u"1,4,40,40,650,600,");
}

TEST(InterfaceSettings, UserFiltersSurviveTheMerge)
{
    interfaceclass settings(ScreenGeometry{});
    // Emptying the list first means that the merge has to supply the 16 defaults itself around the
    // user's three entries.
    settings.fileFilters.deleteAll();
    addFilter(settings.fileFilters, u"Templates (*.tmpl)");
    addFilter(settings.fileFilters, u"WEB FILES (*.html;*.mine)");
    addFilter(settings.fileFilters, u"No patterns here");
    settings.mergeFileFilters();

    // 16 defaults plus 3 user entries less 1: "WEB FILES" matches the default "Web Files" by the
    // name before the parentheses, whatever its case, and takes its place instead of adding an
    // entry.
    ASSERT_EQ(settings.fileFilters.getInArray(), 18u);
    // The edited pattern list keeps its text, moved to the default position.
    EXPECT_EQ(entryText(settings.fileFilters, 13), u"WEB FILES (*.html;*.mine)");
    EXPECT_EQ(entryText(settings.fileFilters, 16), u"Templates (*.tmpl)");
    EXPECT_EQ(entryText(settings.fileFilters, 17), u"No patterns here");
    // A filter without parentheses stays in the list but not in the dialog filter.
    EXPECT_EQ(settings.openDialogFilter.view().find(u"No patterns"), std::u16string_view::npos);
    // The entry without patterns comes last in the list, yet it leaves no trailing bar behind.
    EXPECT_TRUE(settings.openDialogFilter.view().ends_with(u"Templates (*.tmpl)|*.tmpl"));
    // The edited entry no longer reads "Web Files", so the dialog starts on the first.
    EXPECT_EQ(settings.defaultFilterIndex, 1);
}

TEST(EditorPreferences, AssignmentCopiesEveryField)
{
    prgconfigclass source;
    source.TabWidth = 8;
    source.editorFont.name.setString(u"DejaVu Sans Mono");
    source.editorFont.size = 12;
    source.editorFont.style = EditorFontSettings::kBold | EditorFontSettings::kItalic;
    source.DefaultFileExtension.setString(u"xhtml");
    source.EditorFocusLineBgColor = 0x123456;

    prgconfigclass copy;
    copy = source;
    EXPECT_EQ(copy.TabWidth, 8);
    EXPECT_EQ(copy.editorFont.name.view(), u"DejaVu Sans Mono");
    EXPECT_EQ(copy.editorFont.size, 12);
    EXPECT_EQ(copy.editorFont.style, 3);
    EXPECT_EQ(copy.DefaultFileExtension.view(), u"xhtml");
    EXPECT_EQ(copy.EditorFocusLineBgColor, 0x123456u);

    // Self-assignment must not empty the texts before they are copied.
    copy = copy;
    EXPECT_EQ(copy.editorFont.name.view(), u"DejaVu Sans Mono");
    EXPECT_EQ(prgconfigclass().BrowserPreviewExtensions.view(),
              u"htm,html,cfm,cfml,php,php3,php4,shtm,shtml,txt,xhtml");
}
