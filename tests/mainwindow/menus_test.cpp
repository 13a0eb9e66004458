/*
 * Checks the main window's menus, toolbar drop-downs, shortcuts, mouse buttons and popups against
 * a real window, and the popup rules and the action registry on their own. The menu bar is
 * flattened into text lines, which one test compares with a fixed list and another uses to check
 * the shipped help pages. Menus get their items late, so the helpers ask for every menu before
 * reading any. Several tests route actions to small recording handlers and then send keys or mouse
 * events to see which commands ran. Popups are opened through the form and closed by emitting
 * aboutToHide(), because they share submenus and actions with the menu bar and must hand them
 * back.
 */
#include "mainwindowfixture.h"

#include "app/addnewfiletabparmclass.h"
#include "app/settings/interfaceclass.h"
#include "editor/editorview.h"
#include "editor/scieditdocument.h"
#include "mainwindow/actionregistry.h"
#include "mainwindow/actiontable.h"
#include "mainwindow/commandrouter.h"
#include "mainwindow/documenttabscontroller.h"
#include "mainwindow/interfacerefreshplan.h"
#include "mainwindow/popupenablement.h"
#include "model/fileinfoclass.h"
#include "testpaths.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QRegularExpression>
#include <QSet>
#include <QShortcut>
#include <QStatusBar>
#include <QTabBar>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

#include <memory>

namespace {

// A menu as one line per submenu: "Path: item; item ...", "/" for a separator, "Name >" for a
// submenu, the key in parentheses. Items not shown are left out.
void dumpMenu(const QMenu *menu, const QString &path, QStringList &lines)
{
    QStringList items;
    // Submenus are collected here and dumped after the menu's own line, so a parent's line comes
    // before those of its children, depth first, in the order of the items.
    QList<QPair<QMenu *, QString>> submenus;
    for (QAction *item : menu->actions()) {
        if (!item->isVisible())
            continue;
        // The mnemonic marks are dropped here; the order test checks them separately for the menu
        // bar's own entries.
        QString text = item->text().remove(u'&');
        if (item->isSeparator()) {
            items.append(QStringLiteral("/"));
        } else if (item->menu() != nullptr) {
            items.append(text + QStringLiteral(" >"));
            submenus.append({item->menu(), path + QStringLiteral(" > ") + text});
        } else {
            // shortcut() gives the first key of an action, so further keys do not show in the
            // dump. toString() uses the portable form by default, which does not change with the
            // language of the system.
            if (!item->shortcut().isEmpty())
                text += QStringLiteral(" (") + item->shortcut().toString() + u')';
            items.append(text);
        }
    }
    // A menu without visible items adds no line, though its parent still names it: "New from
    // Template >" stands in the File line of the list and has no line of its own.
    if (!items.isEmpty())
        lines.append(path + QStringLiteral(": ") + items.join(QStringLiteral("; ")));
    for (const auto &[submenu, subpath] : submenus)
        dumpMenu(submenu, subpath, lines);
}

// The menu bar as the window shows it, then as the list of its menus.
const char *const kMenuBar[] = {
    "File: New (Ctrl+N); New from Template >; /; Open... (Ctrl+O); Open with Encoding...; Open Recent File >; Open from Recent Folder... >; Open from the Web... (Ctrl+Shift+O); /; Reload (Ctrl+Shift+R); Reload All; /; Save (Ctrl+S); Save with Encoding...; Save As... (Ctrl+Shift+S); Save As to Recent Folder... >; Save All; Save Copy/Backup...; /; Close (Ctrl+W); Close Complete (Alt+W); Close All (Ctrl+Shift+W); /; Copy File Path to Clipboard; Open File Location; /; Print... (Ctrl+P); Print Preview; Print Options >; /; Exit (Alt+F4)",
    "File > Print Options: Print Hidden/Folded Text; Print Line Numbers; Print Special Symbols; /; Page Setup...; Printer Setup...",
    "Edit: Undo (Ctrl+Z); Redo (Ctrl+Y); /; Undo Last Major Change/Last Tool; Redo Last Major Change/Last Tool; /; Cut (Ctrl+X); Copy (Ctrl+C); Paste (Ctrl+V); /; Fold >; /; Selection >; Select All (Ctrl+A); /; Go to Line/Char... (Ctrl+G); /; Goto Bookmark >; Toggle Bookmark >; /; Advanced >",
    "Edit > Fold: Fold All Top Folds; Fold All Here; Fold All; Fold Current Top; Fold Tops Here; /; Unfold All Top Folds; Unfold All Here; Unfold All; Unfold Tops Here",
    "Edit > Selection: Indent; Unindent; /; Change Case >; Enclose Lines >; Remove >; Sort Lines >; /; Change All Non-ASCII to References; Change All to References; Change <> to Entities; Change References to Chars; /; End Lines in <br>; /; Spell Check; /; Open File; /; Help",
    "Edit > Selection > Change Case: Capitalize Words; Change to Lowercase; Change to Uppercase; Invert Case",
    "Edit > Selection > Enclose Lines: in <li> ... </li>; in <p> ... </p>; in a Custom Element...",
    "Edit > Selection > Remove: All Blank Lines; Double Line Breaks; Duplicate Nonempty Lines; Extra Blank Lines; Line Breaks (Join Lines); Tags; Whitespace at Line Ends; Whitespace Characters",
    "Edit > Selection > Sort Lines: Case-Sensitive (A-Z); Case-Sensitive (Z-A); /; Case-Insensitive (A-Z); Case-Insensitive (Z-A)",
    "Edit > Goto Bookmark: Bookmark 0 (Ctrl+0); Bookmark 1 (Ctrl+1); Bookmark 2 (Ctrl+2); Bookmark 3 (Ctrl+3); Bookmark 4 (Ctrl+4); Bookmark 5 (Ctrl+5); Bookmark 6 (Ctrl+6); Bookmark 7 (Ctrl+7); Bookmark 8 (Ctrl+8); Bookmark 9 (Ctrl+9)",
    "Edit > Toggle Bookmark: Bookmark 0 (Ctrl+Shift+0); Bookmark 1 (Ctrl+Shift+1); Bookmark 2 (Ctrl+Shift+2); Bookmark 3 (Ctrl+Shift+3); Bookmark 4 (Ctrl+Shift+4); Bookmark 5 (Ctrl+Shift+5); Bookmark 6 (Ctrl+Shift+6); Bookmark 7 (Ctrl+Shift+7); Bookmark 8 (Ctrl+Shift+8); Bookmark 9 (Ctrl+Shift+9)",
    "Edit > Advanced: Delete Entire Line (Ctrl+Shift+Y); Delete to End of Line (Ctrl+Shift+Del); Delete Word to Left (Ctrl+Backspace); Delete Word to Right (Ctrl+Del); Duplicate Line (Ctrl+D)",
    "Search: Find... (Ctrl+F); Find/Replace Next (F3); /; Replace... (Ctrl+R); /; Replace in All Open Documents...; Replace in All Options >; View Last Replace All Open Results; /; Find Matching Tag (Ctrl+M)",
    "Search > Replace in All Options: Display Continue Message; Exclude WB Source",
    "View: Full Screen (F11); /; Link Information Panel; Status Bar; /; Editor >; Menus >; Windows >; Toolbars >; /; View with Browser/External Viewer (Alt+F8); /; Refresh Shell Windows (F5); Refresh Main Window; /; Previous Document (Ctrl+Shift+Tab); Next Document (Ctrl+Tab); /; First Document; Last Document; /; Previous Message (Alt+Up); Next Message (Alt+Down); /; Previous Results Window Tab (Alt+Left); Next Results Window Tab (Alt+Right); /; View Validation Log",
    "View > Editor: Gutter Bars >; /; Horizontal Split View; Message Line Highlighting; Multi-line Document Tabs; Right Margin Line; Special Symbols; Split View (F10); Top Tabs; Word Wrap; Wrap at Right Margin Line; Wrap Symbol",
    "View > Editor > Gutter Bars: Bookmark; Code Folding; Line Numbers; /; All",
    "View > Menus: Drag and Drop; Dynamic Help; Tags",
    "View > Windows: Message; Document Structure; Open Documents; Shell 1 (Alt+F9); Shell 2; /; Results (F9); Results Window Tabs >; Web Browser (F8)",
    "View > Windows > Results Window Tabs: Warnings; Line; Grouped; Accessibility; Styles; /; Links; Links Tab Columns >; /; Structure; Scratch; /; All Tabs",
    "View > Windows > Results Window Tabs > Links Tab Columns: Order; Link; Absolute URL; Type; Bytes; Content-Type; Comment; /; All; Default",
    "View > Toolbars: Inserters >; /; Editor; File; Main; All; None; /; Lock Toolbars",
    "View > Toolbars > Inserters: CSS; HTML; JavaScript; PHP; User; /; All; None",
    "Tags: Insert Auto End Tag (Ctrl+.); Insert Color (Alt+I); Insert Time/Date >; Repeat Last (F4); /; Declarations >; Entities >; Forms >; Frames >; Headings >; Lists >; Media Embedding >; Meta Tags >; Tables >; Text Formatting >; /; End Tag </> (Alt+.); Start Tag <> (Alt+,); /; Bold (Ctrl+B); Italic (Ctrl+I); Underline (Ctrl+U); /; a (Ctrl+Shift+A); blockquote (Alt+Q); br (Alt+B); br+Newline (Ctrl+Return); center (Alt+C); <!-- --> (Alt+M); hr (Alt+R); p (Alt+P)",
    "Tags > Insert Time/Date: Date Only; Time Only; /; Date then Time (Ctrl+Shift+D); Time then Date (Ctrl+Shift+T); /; Customize Time/Date Formats for Above Formats...; /; Month/Day/Year; Date with Full Names; /; Month/Day/Year Time; Date (full names) Time",
    "Tags > Declarations: HTML5; /; HTML 4.01 Strict; HTML 4.01 Transitional; HTML 4.01 Frameset; /; XHTML 1.0 Strict; XHTML 1.0 Transitional; XHTML 1.0 Frameset; /; XHTML Basic 1.0 Declaration; XHTML Basic 1.1 Declaration; /; XHTML 1.1; /; XML 1.0 Declaration; XML 1.0 Declaration (UTF-8); /; WML 1.2 Prologue",
    "Tags > Entities: Non-breaking Space (Alt+Shift+N); Double Quote (Alt+Shift+'); Less Than (Alt+Shift+,); Greater Than (Alt+Shift+.); Ampersand (Alt+Shift+7); Copyright (Alt+Shift+C); Trademark (Alt+Shift+T)",
    "Tags > Forms: form; input; option; select; textarea",
    "Tags > Frames: frameset; frame; iframe; noframes (Alt+N)",
    "Tags > Headings: h1 (Alt+Shift+1); h2 (Alt+Shift+2); h3 (Alt+Shift+3); h4 (Alt+Shift+4); h5 (Alt+Shift+5); h6 (Alt+Shift+6)",
    "Tags > Lists: ol (Ctrl+Alt+Shift+O); ul (Ctrl+Alt+Shift+U); li (Ctrl+Shift+L); dd; dt; menu",
    "Tags > Media Embedding: applet; embed; img; object",
    "Tags > Meta Tags: Author; Copyright; CSS1; CSS2; Description; Keywords; RSACi Rating",
    "Tags > Tables: table; tr; th; td; caption; thead; tbody; tfoot",
    "Tags > Text Formatting: acronym; cite; code; del; dfn; em; font; ins; kbd; q; s; samp; small; strike; strong; sub; sup; tt; var",
    "Drag and Drop: View Drag and Drop Window; /; Use Selected Tool on Dropped Files; Use Validator on Dropped Files (Ctrl+F2); /; Revalidate Last Document (F12); /; Drag and Drop Options...",
    "Tools: Spell Check... (F7); Spell Check All... (Shift+F7); /; Pretty Print/Fix Dialog... (Ctrl+F11); Pretty Print/Fix (Ctrl+F12); Select Current Profile >; /; Convert Text File Format... (Ctrl+F9); Quick Lowercase Tags (Ctrl+F6); Quick Quote Attribute Values (Ctrl+F10); Quick Remove Tags/Extract Text (Ctrl+F8); Quick Uppercase Tags; Template (Ctrl+F7); /; Edit with UEStudio/UltraEdit; /; Tools Options...; /; Batch Wizard (F2); /; Help with Tools",
    "Validate: /; Validate Current Document (F6); Validate All Open Documents (Alt+F6); Validate with Batch Wizard (Shift+F2); Validate All with Batch Wizard (Alt+F2); /; Validate Style Sheet with TopStyle; /; Display 'Validate All' Results Message; Validator Engine Options >",
    "Validate > Validator Engine Options: Options... (Ctrl+F4); /; Edit Configuration Files >; /; Enable Accessibility Checking; Enable CSS Syntax Checking; Enable HTML Tidy Messages; Enable JavaScript Lint Messages; Enable JSLint Messages; Enable Nsgmls Messages; Enable PHP Syntax Messages",
    "Validate > Validator Engine Options > Edit Configuration Files: HTML Tidy Profiles; Link Checker",
    "Options: Beginner Mode; Live Spelling; Offline Mode; Syntax Highlighting; /; Word Wrap; Wrap at Right Margin Line; /; Editor Options... (Ctrl+F3); Validator Engine Options >; Configuration Editor >; /; Logging >; Inserters >",
    "Options > Validator Engine Options: Options... (Ctrl+F4); /; Edit Configuration Files >; /; Enable Accessibility Checking; Enable CSS Syntax Checking; Enable HTML Tidy Messages; Enable JavaScript Lint Messages; Enable JSLint Messages; Enable Nsgmls Messages; Enable PHP Syntax Messages",
    "Options > Validator Engine Options > Edit Configuration Files: HTML Tidy Profiles; Link Checker",
    "Options > Configuration Editor: Edit Configuration... (Ctrl+F5); /; Load... (Ctrl+Alt+Shift+L); Save; Save As...; /; Show Advanced Options; Export programs to file; Import programs from file",
    "Options > Logging: Enable Logging (Alt+F5); View Log; Delete Log",
    "Options > Inserters: CSS >; HTML >; JavaScript >; PHP >; User >",
    "Options > Inserters > CSS: Edit Configuration; Reload Configuration",
    "Options > Inserters > HTML: Edit Configuration; Reload Configuration",
    "Options > Inserters > JavaScript: Edit Configuration; Reload Configuration",
    "Options > Inserters > PHP: Edit Configuration; Reload Configuration",
    "Options > Inserters > User: Edit Configuration; Reload Configuration",
    "Help: Help Contents (Ctrl+F1); Online Help Contents; Netloma Online Checking Service; /; Getting Started; /; Startup Tips; /; Check for Updates; Copy Program Info to Clipboard; /; Links >; /; About Tessaline",
    "Help > Links: Tessaline Home Page; Support Page; Support Forum; What's New?; /; World Wide Web Consortium; Recommended Resources; /; Accessibility >; Specifications >",
    "Help > Links > Accessibility: Section 508 Accessibility; Web Content Accessibility Guidelines 1.0 (WCAG); Web Content Accessibility Guidelines 2.0 (WCAG)",
    "Help > Links > Specifications: CSS; CSS1; CSS2.1; HTML 4.01; HTML5; XHTML 1.0; XHTML 1.1",
};

// Fills the menus first, then walks the bar. A menu reachable by two paths is dumped once for
// each, as Validator Engine Options is under Validate and under Options.
QStringList dumpMenuBar(TVYXQEForm &form)
{
    // Every menu with its items, as each has when it opens.
    for (const MenuRow &row : menuTable())
        form.commands().menu(row.id);
    QStringList lines;
    for (QAction *entry : form.commands().menuBar()->actions()) {
        if (entry->menu() != nullptr)
            dumpMenu(entry->menu(), entry->text().remove(u'&'), lines);
    }
    return lines;
}

} // namespace

TEST_F(MainWindowTest, TheMenuBarShowsEveryMenuInItsOrder)
{
    // Ctrl+B and Ctrl+I with Bold and Italic, as the list has them.
    prg->interfaceSettings->Flags3 &= ~InterfaceFlags3::kStrongAndEmKeys;
    // The flag alone does not change the keys of actions that exist already; this step applies it
    // to them, so it has to come after the change and before the dump.
    form->UpdateInterface(static_cast<uint32_t>(InterfaceStep::BoldItalicKeys));
    QStringList wanted;
    for (const char *line : kMenuBar)
        wanted.append(QString::fromUtf8(line));
    const QStringList shown = dumpMenuBar(*form);
    // Runs to the longer of the two lists. value() gives an empty string past the end, so a
    // missing or extra line shows up as a difference instead of an invalid index. One line
    // inserted in the middle makes the later lines differ as well, so read the first failure
    // first.
    for (qsizetype i = 0; i < std::max(shown.size(), wanted.size()); ++i) {
        EXPECT_EQ(shown.value(i).toStdString(), wanted.value(i).toStdString()) << "line " << i;
    }
    // Here the ampersands stay in, so this also fixes the mnemonic letter of each menu and the
    // order of the bar.
    QStringList bar;
    for (QAction *entry : form->commands().menuBar()->actions()) {
        if (entry->menu() != nullptr)
            bar.append(entry->text());
    }
    EXPECT_EQ(bar.join(u' '), QStringLiteral("&File &Edit &Search &View T&ags Dra&g and Drop "
                                             "&Tools Vali&date &Options &Help"));
}

// The shipped help named keys and menus the program does not have (F8 and Shift+F8 for the
// messages, "Tools > Validate"): every key it names is one of the window's, and every menu path
// in bold leads to an item of the menu bar.
TEST_F(MainWindowTest, TheShippedHelpNamesTheKeysAndMenusThereAre)
{
    form->FinishStartup(); // the help items join the menu bar, F1 with them
    // Holds full item paths in the form the help pages use, such as "File > Open", built from the
    // same dump that the order test compares.
    QSet<QString> paths;
    for (const QString &line : dumpMenuBar(*form)) {
        // The first ": " ends the path; the rest of the line is split at the separator dumpMenu()
        // joined it with.
        const qsizetype colon = line.indexOf(QStringLiteral(": "));
        for (QString item : line.mid(colon + 2).split(QStringLiteral("; "))) {
            // Strips the ellipsis, a closing part in parentheses and the submenu mark from the
            // end: "Open... (Ctrl+O)" becomes "Open" and "Print Options >" becomes "Print
            // Options". Parentheses that belong to the caption go too, so "Line Breaks (Join
            // Lines)" is stored as "Line Breaks" and a help page has to name it that way.
            item.remove(QRegularExpression(QStringLiteral(R"((\.\.\.)?( \(.*\))?( >)?$)")));
            paths.insert(line.left(colon) + QStringLiteral(" > ") + item);
        }
    }
    // Collects all keys of each action, not just the first one that the menu shows. Keys can also
    // belong to QShortcut objects that have no action, so these are added below.
    QSet<QString> keys;
    for (const QAction *action : form->findChildren<QAction *>())
        for (const QKeySequence &key : action->shortcuts())
            keys.insert(key.toString());
    for (const QShortcut *shortcut : form->findChildren<QShortcut *>())
        keys.insert(shortcut->key().toString());

    // The pages are searched as HTML source, where ">" is written as an entity. Bold text without
    // that entity is not taken for a menu path, and neither is bold text with a tag inside it.
    const QRegularExpression boldPath(QStringLiteral("<b>([^<]*&gt;[^<]*)</b>"));
    // Matches one or more modifiers followed by letters or digits, or a bare function key.
    // "Ctrl+F6" is taken whole by the first alternative, so its F6 is not looked up on its own. A
    // key with a symbol, such as "Ctrl+.", does not match and is not checked.
    const QRegularExpression key(
        QStringLiteral(R"(\b(?:(?:Ctrl|Shift|Alt)\+)+[A-Za-z0-9]+\b|\bF[0-9]{1,2}\b)"));
    const QDir help(QStringLiteral(TESSALINE_SOURCE_DIR "/data/Documentation"));
    const QStringList pages = help.entryList({QStringLiteral("*.htm")}, QDir::Files);
    // With no pages the loop below would check nothing and the test would still pass.
    ASSERT_FALSE(pages.isEmpty());
    for (const QString &page : pages) {
        SCOPED_TRACE(page.toStdString());
        QFile file(help.filePath(page));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(file.readAll());
        for (auto m = boldPath.globalMatch(text); m.hasNext();) {
            // simplified() turns line breaks and runs of blanks inside the bold text into single
            // spaces, so a path wrapped in the page source still equals the one from the menus.
            const QString path = m.next()
                                     .captured(1)
                                     .replace(QStringLiteral("&gt;"), QStringLiteral(">"))
                                     .simplified();
            EXPECT_TRUE(paths.contains(path)) << path.toStdString();
        }
        for (auto m = key.globalMatch(text); m.hasNext();) {
            const QString named = m.next().captured(0);
            // Passing the name through QKeySequence brings it into the same form as the collected
            // keys, so the order in which a page writes the modifiers does not matter.
            EXPECT_TRUE(keys.contains(QKeySequence(named).toString())) << named.toStdString();
        }
    }
}

TEST_F(MainWindowTest, AMenuGetsItsItemsAsItFirstOpensBeforeItsOwnHandlers)
{
    // menuObject() gives the bare menu without filling it, unlike menu(), which the other tests
    // use when they need the items. Using menu() here would leave nothing to observe.
    QMenu *logging = form->commands().menuObject(MenuId::OptionsLogging);
    ASSERT_NE(logging, nullptr);
    EXPECT_TRUE(logging->actions().isEmpty());
    // Its keys work meanwhile: the items are the window's actions.
    QAction *enable = form->commands().action(ActionId::OptionsLoggingEnable);
    ASSERT_NE(enable, nullptr);
    EXPECT_TRUE(form->actions().contains(enable));
    EXPECT_EQ(enable->shortcut(), QKeySequence(QStringLiteral("Alt+F5")));

    // No menu can have -1 actions, so the value tells a handler that did not run from one that ran
    // on an empty menu.
    qsizetype seenByHandler = -1;
    // Qt calls directly connected slots in the order of their connection. The handler is connected
    // after the menu was made, so it must find the items that the registry's own slot has put in.
    QObject::connect(logging, &QMenu::aboutToShow, form.get(),
                     [&] { seenByHandler = logging->actions().size(); });
    // Opened twice to show that the items are added once; a second filling would leave six entries
    // instead of three.
    for (int opening = 0; opening < 2; ++opening)
        emit logging->aboutToShow();
    QStringList items;
    for (QAction *item : logging->actions())
        items.append(item->text().remove(u'&'));
    EXPECT_EQ(items.join(u';'), QStringLiteral("Enable Logging;View Log;Delete Log"));
    EXPECT_EQ(seenByHandler, 3);
    // The menu holds the very action that the window had before, not a copy, so its key and
    // enabled state are the same in both places.
    EXPECT_TRUE(logging->actions().contains(enable));

    // A dynamic slot's menu is made when the slot is asked for.
    const ActionRegistry::SlotPlace templates = form->commands().dynamicSlot(DynamicSlot::Templates);
    ASSERT_NE(templates.menu, nullptr);
    EXPECT_TRUE(templates.menu->actions().contains(templates.before));
}

TEST_F(MainWindowTest, ToolbarButtonsCarryTheirDropDowns)
{
    for (const ToolbarRow &row : toolbarTable()) {
        QToolBar *toolbar = form->commands().toolbar(row.id);
        for (const ToolbarEntry &entry : row.entries) {
            // Count means "none" here: entries without an action, and buttons without a drop-down,
            // have nothing to check.
            if (entry.action == ActionId::Count || entry.dropDown == MenuId::Count)
                continue;
            SCOPED_TRACE(findAction(entry.action)->objectName);
            // The toolbar makes the widget for an action itself, so the button has to be looked up
            // through the action. The cast gives null if there is no widget or it is of another
            // kind.
            auto *button = qobject_cast<QToolButton *>(
                toolbar->widgetForAction(form->commands().action(entry.action)));
            ASSERT_NE(button, nullptr);
            EXPECT_EQ(button->menu(), form->commands().menu(entry.dropDown));
            // In this mode a click on the button runs its action, and the arrow beside it opens
            // the menu.
            EXPECT_EQ(button->popupMode(), QToolButton::MenuButtonPopup);
        }
    }
    // The Print button's Print Options and the Open button's recent folders are the File
    // menu's own submenus.
    const QMenu *print = form->commands().menu(MenuId::FilePrintDropDown);
    // A submenu appears in a menu as its menuAction(). Finding the same action in both places
    // shows that one menu object is shared rather than built twice.
    EXPECT_TRUE(print->actions().contains(
        form->commands().menu(MenuId::FilePrintOptions)->menuAction()));
    const QMenu *open = form->commands().menu(MenuId::FileOpenDropDown);
    EXPECT_TRUE(open->actions().contains(
        form->commands().menu(MenuId::FileOpenFromRecentFolder)->menuAction()));
}

TEST_F(MainWindowTest, TheOpenButtonShowsTheRecentFilesToo)
{
    // The files are added in this order and expected in the opposite one, the latest first.
    form->documentTabsController()->AddToRecentFiles(StrStoreW(u"/tmp/first.html"), -1);
    form->documentTabsController()->AddToRecentFiles(StrStoreW(u"/tmp/second.html"), -1);
    // The File menu's recent list and the drop-down of the Open button must offer the same
    // entries.
    for (MenuId id : {MenuId::FileOpenRecent, MenuId::FileOpenDropDown}) {
        SCOPED_TRACE(int(id));
        QStringList texts;
        for (QAction *item : form->commands().menu(id)->actions()) {
            // Leaves out hidden entries, separators and submenus. The drop-down also holds the
            // recent folders submenu, which would otherwise make the two lists differ.
            if (item->isVisible() && !item->isSeparator() && item->menu() == nullptr)
                texts.append(item->text());
        }
        EXPECT_EQ(texts, (QStringList{QStringLiteral("/tmp/second.html"),
                                      QStringLiteral("/tmp/first.html"),
                                      QStringLiteral("Clear Recent Files List")}));
    }
}

TEST_F(MainWindowTest, ShiftedSymbolsReachTheirCommandsAsAUsKeyboardSendsThem)
{
    form->show();
    form->activateWindow();
    // Shortcuts are matched in the active window, so the keys sent before it is active might reach
    // no command.
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    form->editView(0)->setFocus();
    const Qt::KeyboardModifiers shiftAlt = Qt::ShiftModifier | Qt::AltModifier;
    // The key is the symbol the keyboard reports with Shift held, while the command is bound to
    // the unshifted one: Ampersand has Alt+Shift+7 in the menu but arrives as Key_Ampersand, and
    // h1 has Alt+Shift+1 but arrives as Key_Exclam.
    const struct
    {
        ActionId id;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
    } cases[] = {
        {ActionId::TagsEntitiesAmpersand, Qt::Key_Ampersand, shiftAlt},
        {ActionId::TagsEntitiesDoubleQuote, Qt::Key_QuoteDbl, shiftAlt},
        {ActionId::TagsEntitiesLessThan, Qt::Key_Less, shiftAlt},
        {ActionId::TagsEntitiesGreaterThan, Qt::Key_Greater, shiftAlt},
        {ActionId::TagsHeadingsH1, Qt::Key_Exclam, shiftAlt},
        {ActionId::TagsHeadingsH6, Qt::Key_AsciiCircum, shiftAlt},
        // The keys the platform reports unshifted keep working.
        {ActionId::TagsHeadingsH2, Qt::Key_2, shiftAlt},
        {ActionId::TagsEntitiesSpace, Qt::Key_N, shiftAlt},
    };
    std::map<ActionId, int> runs;
    // Each command gets a handler that counts its runs. The id is copied into the handler, because
    // the loop variable is gone by the time a key is pressed.
    for (const auto &c : cases)
        form->router().route(c.id, [&runs, id = c.id] { ++runs[id]; });
    // Comes after the routing, since it turns on the actions that have a handler by then. The
    // shortcut of a disabled action does not trigger it.
    form->commands().enableRoutedActions();
    for (const auto &c : cases) {
        SCOPED_TRACE(findAction(c.id)->objectName);
        QTest::keyClick(form->editView(0), c.key, c.modifiers);
        // Exactly one run is wanted: 0 means the key was lost, 2 that it was matched both as the
        // symbol and as the plain key.
        EXPECT_EQ(runs[c.id], 1);
    }
    // A symbol whose key no command has goes on to the editor as usual.
    QTest::keyClick(form->editView(0), Qt::Key_Asterisk, shiftAlt);
    // The asterisk must not have run any of the routed commands, so the sum stays at one run for
    // each of the eight cases. Entries that the lookup above may have created hold 0 and do not
    // change it.
    int total = 0;
    for (const auto &[id, count] : runs)
        total += count;
    EXPECT_EQ(total, int(std::size(cases)));
}

TEST_F(MainWindowTest, AMiddleClickClosesTheTabUnderItAndNothingElse)
{
    // Three tabs, so that the middle one can be closed with a neighbour left on either side.
    for (int i = 0; i < 3; ++i) {
        AddNewFileTabParmClass request;
        ASSERT_EQ(form->AddNewFileTab(request), 0);
    }
    // The window has to be wide enough to leave an empty stretch of the tab bar beyond the third
    // tab for the first click.
    form->resize(900, 600);
    form->show();
    QTabBar *bar = form->tabControl(0);
    ASSERT_EQ(bar->count(), 3);
    const QPoint beyond = bar->tabRect(bar->count() - 1).topRight() + QPoint(40, 5);
    // tabAt() gives -1 where there is no tab. Without this check a narrow bar could put the click
    // on a tab, or outside the bar, and the test would no longer be about the empty part.
    ASSERT_LT(bar->tabAt(beyond), 0) << "room right of the last tab";
    QTest::mouseClick(bar, Qt::MiddleButton, {}, beyond);
    EXPECT_EQ(bar->count(), 3);
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(1).center());
    QTest::mouseClick(bar, Qt::RightButton, {}, bar->tabRect(1).center());
    EXPECT_EQ(bar->count(), 3);
    // The tab's data serves as its identity, since indexes shift: once tab 1 is closed, the third
    // tab takes its place. The count alone would not show which tab went.
    const QVariant second = bar->tabData(1);
    QTest::mouseClick(bar, Qt::MiddleButton, {}, bar->tabRect(1).center());
    ASSERT_EQ(bar->count(), 2);
    EXPECT_NE(bar->tabData(0), second);
    EXPECT_NE(bar->tabData(1), second);
}

TEST_F(MainWindowTest, TheMouseButtonsStepThroughMessagesAndWithCtrlThroughDocuments)
{
    form->show();
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    form->editView(0)->setFocus();
    // Keeps the commands in the order they ran, so one comparison at the end covers a wrong
    // command, a missing one and an extra one.
    std::vector<ActionId> ran;
    for (ActionId id : {ActionId::ViewPreviousDocument, ActionId::ViewNextDocument,
                        ActionId::ViewPreviousMessage, ActionId::ViewNextMessage})
        form->router().route(id, [&ran, id] { ran.push_back(id); });
    // Sends the release straight to the viewport, the child widget that gets the mouse events of a
    // scrolling view. sendEvent() returns after the event is handled, so the event can live on the
    // stack and the recorded order is the order of the calls.
    auto release = [&](Qt::MouseButton button, Qt::KeyboardModifiers modifiers) {
        QMouseEvent event(QEvent::MouseButtonRelease, QPointF(5, 5), QPointF(5, 5), button,
                          Qt::NoButton, modifiers);
        QApplication::sendEvent(form->editView(0)->viewport(), &event);
    };
    release(Qt::BackButton, {});
    release(Qt::ForwardButton, {});
    release(Qt::BackButton, Qt::ControlModifier);
    release(Qt::ForwardButton, Qt::ControlModifier);
    release(Qt::LeftButton, {});
    // The directions differ between the two uses: Back alone goes to the next message and Forward
    // to the previous one, but with Ctrl Back goes to the previous document and Forward to the
    // next. The left button adds nothing, so four entries remain from five releases.
    EXPECT_EQ(ran, (std::vector<ActionId>{ActionId::ViewNextMessage, ActionId::ViewPreviousMessage,
                                          ActionId::ViewPreviousDocument,
                                          ActionId::ViewNextDocument}));
}

TEST_F(MainWindowTest, TheEditorPopupEnablesByTheDocumentAndGivesItsSubmenusBack)
{
    AddNewFileTabParmClass request;
    ASSERT_EQ(form->AddNewFileTab(request), 0);
    QMenu *popup = form->commands().menu(MenuId::EditorPopup);
    // The popup shows the same Tags and Fold menus as the menu bar. Disabling their menu actions
    // for the popup therefore disables them in the bar too, until the popup closes.
    QAction *tags = form->commands().menu(MenuId::Tags)->menuAction();
    QAction *fold = form->commands().menu(MenuId::EditFold)->menuAction();
    // With text on the clipboard, whether Paste is enabled depends on the document alone in both
    // halves of the test.
    QApplication::clipboard()->setText(QStringLiteral("pasted"));
    // A blank document: nothing to validate, fold or select.
    form->EditorPopupMenuPopup();
    EXPECT_FALSE(fold->isEnabled());
    EXPECT_FALSE(form->commands().action(ActionId::EditSelectAll)->isEnabled());
    EXPECT_TRUE(form->commands().action(ActionId::EditPaste)->isEnabled());
    EXPECT_TRUE(tags->isEnabled());
    // Commands nobody carries out yet stay off whatever the popup says.
    EXPECT_FALSE(form->commands().action(ActionId::EditorPopupValidateWithWizard)->isEnabled());
    // The popup restores the shared menu actions on this signal, so the test emits it after each
    // opening. Without it the state set for the blank document would carry over into the next
    // part.
    emit popup->aboutToHide();
    EXPECT_TRUE(fold->isEnabled()) << "the Edit menu's Fold is as it was";

    form->editView(0)->setText(QStringLiteral("<p>text</p>"));
    // The text goes in first and the document is made read-only afterwards. The popup then meets a
    // document with something to fold and select that cannot be changed.
    form->GetCurrentFileInfo()->editDocument->setReadOnly(true);
    form->EditorPopupMenuPopup();
    EXPECT_TRUE(fold->isEnabled());
    EXPECT_TRUE(form->commands().action(ActionId::EditSelectAll)->isEnabled());
    // Paste and Tags would alter the document, so they are off here although the clipboard still
    // has text, while Select All and Fold stay on.
    EXPECT_FALSE(form->commands().action(ActionId::EditPaste)->isEnabled());
    EXPECT_FALSE(tags->isEnabled());
    emit popup->aboutToHide();
    EXPECT_TRUE(tags->isEnabled()) << "the menu bar's Tags menu is as it was";
}

TEST_F(MainWindowTest, TheEditMenuSetsFoldAndSelectionAndLeavesTheMajorChangesWithoutADocument)
{
    QAction *undoMajor = form->commands().action(ActionId::EditUndoLastMajorChange);
    // A caption that the menu code does not produce itself, so the check after the popup can tell
    // "left alone" from "set to its default again".
    undoMajor->setText(QStringLiteral("Undo something"));
    form->Edit1Popup();
    EXPECT_EQ(undoMajor->text(), QStringLiteral("Undo something"));
    EXPECT_FALSE(form->commands().menu(MenuId::EditFold)->menuAction()->isEnabled());
    EXPECT_FALSE(form->commands().menu(MenuId::EditorPopupSelection)->menuAction()->isEnabled());

    AddNewFileTabParmClass request;
    ASSERT_EQ(form->AddNewFileTab(request), 0);
    form->editView(0)->setText(QStringLiteral("<p>text</p>"));
    // Selection is enabled by a selection in the document; Fold needs just the text.
    form->editView(0)->selectAll();
    form->Edit1Popup();
    // With a document but no major change to undo, the default caption comes back in place of the
    // test's own and the command is disabled.
    EXPECT_EQ(undoMajor->text(), QStringLiteral("Undo Last &Major Change/Last Tool"));
    EXPECT_FALSE(undoMajor->isEnabled());
    EXPECT_TRUE(form->commands().menu(MenuId::EditFold)->menuAction()->isEnabled());
    EXPECT_TRUE(form->commands().menu(MenuId::EditorPopupSelection)->menuAction()->isEnabled());
}

TEST_F(MainWindowTest, HideStatusBarClearsItsSettingAndTheDocksPopupShowsTheViewSubmenus)
{
    // A child of a hidden window is not visible either, so without this the check on the status
    // bar below would pass even if the command did nothing.
    form->show();
    // The setting has to be on beforehand, or the check after the trigger would not show that the
    // command cleared it.
    ASSERT_TRUE(prg->interfaceSettings->Flags40 & InterfaceFlags40::kStatusBar);
    form->commands().action(ActionId::HideStatusBar)->trigger();
    EXPECT_FALSE(prg->interfaceSettings->Flags40 & InterfaceFlags40::kStatusBar);
    EXPECT_FALSE(form->statusBar()->isVisible());

    // createPopupMenu() hands the menu over to its caller, so the test owns and deletes it.
    std::unique_ptr<QMenu> popup(form->createPopupMenu());
    QStringList captions;
    for (QAction *item : popup->actions())
        captions.append(item->text());
    EXPECT_EQ(captions, (QStringList{QStringLiteral("&Editor"), QStringLiteral("&Menus"),
                                     QStringLiteral("&Windows"), QStringLiteral("&Toolbars")}));
    // The popup shows the View menu's own submenus. Deleting it must leave them alive and filled,
    // which the two checks below confirm.
    popup.reset();
    EXPECT_NE(form->commands().menu(MenuId::ViewWindows), nullptr);
    EXPECT_FALSE(form->commands().menu(MenuId::ViewWindows)->actions().isEmpty());
}

// The pure rules of the popups.

TEST(PopupEnablement, EditorPopupFollowsTheDocument)
{
    // Describes a document that can be edited but has no content; facts that are not set here keep
    // their defaults.
    EditorPopupFacts blank;
    blank.hasDocument = true;
    blank.editable = true;
    blank.readOnly = false;
    blank.clipboardHasText = true;
    const std::vector<PopupItemState> states = editorPopupStates(blank);
    // Looks up one row by its pair of action and menu, with Count in the place that does not
    // apply: an action's row has no menu and a submenu's row has no action. A pair that is not in
    // the list is reported as a failure, so an EXPECT_FALSE cannot pass just because the row is
    // missing.
    auto enabledOf = [&](const std::vector<PopupItemState> &list, ActionId action, MenuId menu) {
        for (const PopupItemState &state : list) {
            if (state.action == action && state.menu == menu)
                return state.enabled;
        }
        ADD_FAILURE() << "not set";
        return false;
    };
    EXPECT_TRUE(enabledOf(states, ActionId::FileSave, MenuId::Count));
    EXPECT_TRUE(enabledOf(states, ActionId::EditPaste, MenuId::Count));
    EXPECT_TRUE(enabledOf(states, ActionId::Count, MenuId::Tags));
    // Validating and going to a bookmark are off for a document that has nothing in it, while
    // saving, pasting and the tags stay on.
    EXPECT_FALSE(enabledOf(states, ActionId::Count, MenuId::Validate));
    EXPECT_FALSE(enabledOf(states, ActionId::Count, MenuId::EditGotoBookmark));

    EditorPopupFacts none; // no document: read-only, nothing to save
    // The clipboard has text here as well, so Paste is off because of the missing document and not
    // for want of something to paste.
    none.clipboardHasText = true;
    const std::vector<PopupItemState> bare = editorPopupStates(none);
    EXPECT_FALSE(enabledOf(bare, ActionId::FileSave, MenuId::Count));
    EXPECT_FALSE(enabledOf(bare, ActionId::EditPaste, MenuId::Count));
    EXPECT_FALSE(enabledOf(bare, ActionId::Count, MenuId::Tags));

    // Selection, content and clipboard text are all there, which leaves read-only as the one
    // reason for Cut and Paste to be off. Copy and Print change nothing and stay on.
    TextViewPopupFacts view;
    view.hasDocument = true;
    view.readOnly = true;
    view.hasSelection = true;
    view.notBlank = true;
    view.clipboardHasText = true;
    const std::vector<PopupItemState> text = textViewPopupStates(view);
    EXPECT_FALSE(enabledOf(text, ActionId::EditCut, MenuId::Count));
    EXPECT_FALSE(enabledOf(text, ActionId::EditPaste, MenuId::Count));
    EXPECT_TRUE(enabledOf(text, ActionId::EditCopy, MenuId::Count));
    EXPECT_TRUE(enabledOf(text, ActionId::GenericEditViewPrint, MenuId::Count));
}

TEST(PopupEnablement, MajorChangeCaptionsComeFromTheSnapshots)
{
    EditMenuFacts facts;
    facts.hasDocument = true;
    facts.hasUndoSnapshot = true;
    // The single ampersand must come out doubled in the caption, because Qt takes one in an
    // action's text as the mark of a mnemonic and shows two as a plain "&".
    facts.undoDescription = u"Pretty Print & Fix";
    // No description goes with the redo snapshot, so its caption falls back to the general
    // wording.
    facts.hasRedoSnapshot = true;
    const EditMenuState state = editMenuState(facts);
    EXPECT_EQ(state.undoCaption, std::u16string(u"Undo Pretty Print && Fix"));
    EXPECT_EQ(state.redoCaption, std::u16string(u"Redo Major Change Or Tool"));
    // The undo item comes first in the list, and it is enabled because there is a snapshot for it.
    EXPECT_EQ(state.items.front(),
              (PopupItemState{ActionId::EditUndoLastMajorChange, MenuId::Count, true}));

    // Without a document the captions stay unset, which tells the menu to leave the texts as they
    // are, and the items for the major changes are left out instead of being disabled.
    EditMenuFacts nothing;
    const EditMenuState left = editMenuState(nothing);
    EXPECT_FALSE(left.undoCaption);
    EXPECT_EQ(left.items.size(), 2u) << "only Fold and Selection";
}

// A handler given for a menu nobody has made yet waits for it: the menu is not made for the
// handler, and once made it runs each handler after the menu has its items, in the order they
// were given; a handler whose receiver went first never runs.
TEST(ActionRegistry, HandlersWaitForTheirMenuAndKeepTheirOrder)
{
    // A plain window and router are enough here: the registry builds its actions and menus from
    // its tables, with no main form behind it.
    QMainWindow window;
    CommandRouter router;
    const ActionRegistry registry(window, router);
    const QString menuName = QStringLiteral("OptionsLoggingMenu");
    // Menus are found by object name below the window. The check shows that creating the registry
    // did not make this one already.
    ASSERT_EQ(window.findChild<QMenu *>(menuName), nullptr);

    QStringList seen;
    // The receivers decide how long the handlers live. This one outlasts the signals below, while
    // the other is destroyed before its menu is made.
    QObject receiver;
    auto gone = std::make_unique<QObject>();
    registry.onAboutToShow(MenuId::OptionsLogging, &receiver, [&] {
        // The menu is looked up when the handler runs, because it does not exist yet when the
        // handler is given. Its size at that moment shows whether the items came first.
        const QMenu *menu = window.findChild<QMenu *>(menuName);
        seen.append(QStringLiteral("first %1").arg(menu->actions().size()));
    });
    registry.onAboutToShow(MenuId::OptionsLogging, gone.get(), [&] { seen.append("gone"); });
    registry.onAboutToHide(MenuId::OptionsLogging, &receiver, [&] { seen.append("hidden"); });
    registry.onAboutToShow(MenuId::OptionsLogging, &receiver, [&] { seen.append("second"); });
    EXPECT_EQ(window.findChild<QMenu *>(menuName), nullptr) << "made for its handlers";
    // Its handler is still waiting at this point and not yet connected to any signal, so the
    // registry has to notice by itself that the receiver has gone.
    gone.reset();

    QMenu *logging = registry.menuObject(MenuId::OptionsLogging);
    ASSERT_NE(logging, nullptr);
    // Given once the menu exists: connected at once, after the others.
    registry.onAboutToShow(MenuId::OptionsLogging, &receiver, [&] { seen.append("late"); });
    emit logging->aboutToShow();
    emit logging->aboutToHide();
    // "first 3" means the three logging items were there before the first handler ran. "second"
    // and "late" follow in the order they were given, "hidden" comes from the other signal, and
    // "gone" is absent because its receiver was deleted before the menu was made.
    EXPECT_EQ(seen.join(u';'), QStringLiteral("first 3;second;late;hidden"));
}
