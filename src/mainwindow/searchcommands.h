#pragma once

#include "foundation/strstorew.h"
#include "mainwindow/findreplacedialog.h"
#include "mainwindow/searchengine.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

class EditorView;
class SciEditDocument;
class TVYXQEForm;

// The Search menu: Find, Find/Replace Next, Replace and Replace in All Open Documents with its
// report, on either view of the split editor. Each view keeps the arguments of its last search
// and whether it was searching or replacing; a search in one view hands them to the other.
class SearchCommands
{
public:
    enum class State { Nothing, InSearch, InReplace };
    // The search of one view.
    struct SearchArgs
    {
        std::u16string text;
        std::u16string replaceText;
        uint32_t options = 0; // SearchDialogOptions bits
        int direction = 0;    // 0 forward
        int start = 0;        // 0 from the cursor, 1 from the start (end) of the text
        bool operator==(const SearchArgs &) const = default;
    };
    struct ViewSearch
    {
        SearchArgs args;
        State state = State::Nothing;
        int32_t lastReplacements = 0; // of its last replace all
    };
    // Dialog results.
    static constexpr int kFound = 0;
    static constexpr int kNotFound = 1;
    static constexpr int kCancelled = 2;

    explicit SearchCommands(TVYXQEForm &form) : m_form(form) {}
    SearchCommands(const SearchCommands &) = delete;
    SearchCommands &operator=(const SearchCommands &) = delete;

    void bind();

    void SearchFindClick();
    void SearchFindAgainClick();
    // The last search of the view once more against its direction; the search keeps its own.
    void SearchFindPreviousClick();
    void SearchReplaceClick();
    void SearchReplaceAllOpenClick();
    void SearchReplaceIInAllOptionsPopup();
    void SearchDisplayContinueMessageClick();
    void SearchExcludeWBSourceClick();
    void ViewLastReplaceAllOpenResultsClick();

    int ShowSearchNotFound(EditorView &view, int result);
    void CopySearchArgsToOtherView(EditorView &view);
    void LoadSearchHistories();
    void SaveSearchHistories();
    // The four dialog options from "EditorSearchDlgOptions", and back.
    void loadDialogOptions();
    void storeDialogOptions();

    // Runs the find or replace dialog on the view and does what it chose: 0 found (or
    // replaced), 1 not found, 2 cancelled or refused.
    int runSearchDialog(EditorView &view, bool replace, const QString &caption);
    // The dialog as it is shown; tests replace it with one that fills it in.
    std::function<int(FindReplaceDialog &)> runDialog;

    // Searches of a view; each shows why when the pattern or replacement is refused.
    bool searchFirst(EditorView &view, const SearchArgs &args);
    // Reversed: the other way than the search was set to go (Find Previous).
    bool searchNext(EditorView &view, bool reversed = false);
    bool replaceNext(EditorView &view);
    // Replacements made within the bounds (1 the selection); -1 when refused or stopped.
    int replaceAll(EditorView &view, const SearchArgs &args, int bounds);
    ViewSearch &viewSearch(const EditorView &view) { return m_views[&view]; }

    SearchDialogOptions searchOptions;
    bool searchHistoriesLoaded = false;
    StrStoreW lastReplaceAllOpenResults;

private:
    // Flags of the interface settings.
    static constexpr uint32_t kDisplayContinueMessage = 0x8000; // Flags3
    static constexpr uint32_t kExcludeWBSource = 0x100;         // Flags4

    // The focused control when it is an editor view and the program has started; else null.
    EditorView *commandView() const;
    SearchArgs argsFromOptions(const std::u16string &text, const std::u16string &replace) const;
    // The engine made ready for the arguments; false after telling why.
    bool prepare(const SearchArgs &args);
    bool prepareReplacement(const SearchArgs &args);
    // Finds from the offset in the arguments' direction and selects the match.
    bool findFrom(EditorView &view, const SearchArgs &args, int32_t from);
    // Replaces in the view's document as one undo step; false when the document refused.
    bool apply(EditorView &view, const std::vector<SearchReplacement> &replacements);
    // Replace All without questions, matching the document's UTF-8 bytes within from..to
    // (UTF-16 offsets); the replacements made, -1 after a refusal, the limits or Esc.
    int replaceAllInUtf8(SciEditDocument &document, const SearchArgs &args, size_t from, size_t to);
    void showLimitReached();
    void showSummary(const char16_t *instruction);

    TVYXQEForm &m_form;
    SearchEngine m_engine;
    bool m_replaceAllCancelled = false; // the last replace-all was stopped with Esc
    std::unordered_map<const EditorView *, ViewSearch> m_views;
};
