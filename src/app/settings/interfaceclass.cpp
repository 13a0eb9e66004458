/*
 * Sets up the default interface settings and the filter list of the file-open dialog. Defaults
 * come first, because they include the list's limit that merging trims to. With a registry, the
 * stored filters are loaded before the merge and the merged list is saved after it. Merging ends
 * by rebuilding the dialog's filter string and default index; code that changes the filters in
 * another way must call buildOpenDialogFilter itself.
 */
#include "app/settings/interfaceclass.h"

#include "app/qstringadapter.h"
#include "app/settings/programfolders.h"
#include "app/ui/windowsystemservices.h"
#include "app/volatileclass.h"
#include "foundation/qvregistryexw.h"


namespace {

// The final order of the default filters; the user's own follow them.
constexpr const char16_t *kDefaultFileFilters[] = {
    u"All Files (*.*)",
    u"C/C++ Files (*.c;*.cpp;*.h;*.hpp)",
    u"CSS Files (*.css)",
    u"Graphic Files (*.bmp;*.gif;*.jpg;*.jpeg;*.png)",
    u"HTML Files (*.htm;*.html;*.xht;*.?html;*.shtm;*.tpl)",
    u"JavaScript Files (*.js)",
    u"Pascal/Delphi Files (*.pas)",
    u"Perl Files (*.perl;*.pl;*.pls,*.plx;*.pm;*.cgi)",
    u"PHP/ASP/JSP/CFM Files (*.php;*.php?;*.asa;*.asp;*.?spx;*.jsp;*.cfm;*.cfml)",
    u"RealText Files (*.rt)",
    u"SMIL Files (*.smi;*.smil)",
    u"Text Files (*.txt)",
    u"VBScript Files (*.vb;*.vbs;*.bas)",
    u"Web Files (*.css;*.htm;*.html;*.php;*.php?;*.asp;*.xht;*.?html;*.shtm;*.asa;*.?spx;*.js;"
    u"*.jsp;*.cfm;*.cfml;*.dwt;*.smi;*.smil;*.tpl;*.wml;*.appcache;*.json;*.htaccess)",
    u"WML Files (*.wml)",
    u"XML Files (*.xml,*.xsd)",
};

void setMaximum(StringArrayStoreW &list, int32_t maximum)
{
    list.setMaximumCount(maximum);
}

} // namespace

// The empty geometry's zeros fail both size tests in setDefaults, so the fixed window bounds of
// the header stay in force.
ScreenGeometry primaryScreenGeometry()
{
    WindowSystemServices *windows = windowSystemServices();
    return windows != nullptr ? windows->primaryScreen() : ScreenGeometry();
}

interfaceclass::interfaceclass(const ScreenGeometry &screen)
{
    setDefaults(screen);
    mergeFileFilters();
}

interfaceclass::interfaceclass(QvRegistryExW *registry, volatileclass *runtime)
    : m_registry(registry), m_runtime(runtime)
{
    setDefaults(primaryScreenGeometry());
    // The merge still runs without a registry, so the dialog has the built-in filters.
    if (m_registry == nullptr) {
        mergeFileFilters();
        return;
    }
    fileFilters.loadFromRegistry(m_registry, RegistryRoot::CurrentUser, kFileFiltersKey, -1, 0);
    mergeFileFilters();
    // The save stands first in the condition, so it is tried even when there is no runtime to ask
    // to quit.
    if (!fileFilters.saveToRegistry(m_registry, RegistryRoot::CurrentUser, kFileFiltersKey, -1,
                                    0) &&
        m_runtime != nullptr)
        m_runtime->postQuit();
}

void interfaceclass::setDefaults(const ScreenGeometry &screen)
{
    // The whole screen decides, but the work area gives the size: a work area 1920 wide yields
    // 1920 - 40 = 1880. Height is tested on its own, so a 1366 by 720 screen gets the new width
    // and keeps the default top and height.
    if (screen.width > 1023) {
        MainFormLeft = 20;
        MainFormWidth = screen.workAreaWidth - 2 * MainFormLeft;
    }
    if (screen.height > 767) {
        MainFormTop = 20;
        MainFormHeight = screen.workAreaHeight - 2 * MainFormTop;
    }
    setMaximum(recentFiles, 15);
    setMaximum(openFromWebAddresses, 30);
    setMaximum(openFromWebUserAgents, 30);
    setMaximum(openFromWebAcceptLanguages, 30);
    setMaximum(openFromWebUserNames, 20);
    setMaximum(openFromWebPasswords, 20);
    setMaximum(openFromWebPostData, 30);
    setMaximum(recentFolders, 15);
    setMaximum(openInWebBrowser, 20);
    setMaximum(fileFilters, 20);
    // A drive root has no meaning here; the file browsers start at home.
    SelectedFolder = userHomeFolder();
    SelectedFolder2 = SelectedFolder;
    BatchWizardFormPosition.setString(u"1,4,40,40,650,600,");
}

// Trimming removes from the end, where the user's own filters stand. With the limit of 20 and
// sixteen defaults in front, at most four of them remain.
void interfaceclass::mergeFileFilters()
{
    constexpr int kFlags = StringArrayStoreW::kAddAtFront | StringArrayStoreW::kRemoveEqual |
                           StringArrayStoreW::kCompareToParen | StringArrayStoreW::kKeepStoredText |
                           StringArrayStoreW::kNoCut;
    // Each filter goes in at the front, so the table is walked backwards: "XML Files" is added
    // first and "All Files" last, which leaves the list in table order.
    for (auto filter = std::rbegin(kDefaultFileFilters); filter != std::rend(kDefaultFileFilters);
         ++filter)
        fileFilters.addStringEx2(*filter, StringArrayStoreW::kPtrText, nullptr, kFlags);
    // The defaults come first; what no longer fits is the oldest of the user's own.
    while (fileFilters.getMaximumCount() > 0 &&
           fileFilters.getInArray() > static_cast<uint32_t>(fileFilters.getMaximumCount()))
        fileFilters.remove(fileFilters.getInArray() - 1);
    buildOpenDialogFilter();
}

void interfaceclass::buildOpenDialogFilter()
{
    openDialogFilter.setString(u"");
    defaultFilterIndex = 1;
    // Counts accepted entries rather than list positions, because a skipped entry has no place in
    // the dialog and would shift the default index.
    int kept = 0;
    for (uint32_t i = 0; i < fileFilters.getInArray(); ++i) {
        const StrStoreW &entry = fileFilters.entry(i)->text();
        const std::u16string_view text = entry.view();
        const size_t open = text.find(u'(');
        // An entry without an opening parenthesis, or not ending in a closing one, is left out of
        // the dialog but stays in the list.
        if (open == std::u16string_view::npos || text.empty() || text.back() != u')')
            continue;
        // For "CSS Files (*.css)" open is 10 and the size 17, so 5 characters from position 11
        // give "*.css". The closing parenthesis checked above keeps the length from going below
        // zero.
        StrStoreW patterns(std::u16string_view(text.substr(open + 1, text.size() - open - 2)));
        patterns.trim(StrStoreW::kTrimBoth);
        if (kept > 0)
            openDialogFilter.append(u"|");
        openDialogFilter.append(entry);
        openDialogFilter.append(u"|");
        openDialogFilter.append(patterns);
        ++kept;
        // The last match wins, and without one the index stays 1. With the built-in filters
        // unchanged, "Web Files" is entry 14.
        if (text.find(u"Web Files") != std::u16string_view::npos)
            defaultFilterIndex = kept;
    }
}
