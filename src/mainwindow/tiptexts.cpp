#include "mainwindow/tiptexts.h"

// clang-format off
const char16_t *const kBuiltInTips[] = {
    u"Document tabs can be re-ordered.\n\n"
    u"Drag a document tab with the mouse and drop it where you want it in the row of tabs.",

    u"You can add file associations to open and validate files more easily from applications like your file manager.\n\n"
    u"Once the associations are added, HTML and CSS files can be opened in the editor, or validated at once, from the file manager's menu for a file.",

    u"The Message Window (View->Windows->Message) contains the full text of the currently selected validator message.\n\n"
    u"It is handy for long messages that do not fit in the Results Window.",

    u"In the editor, press Ctrl+M to jump to the matching tag.\n\n"
    u"Put the cursor in a start tag to jump to its end tag, or in an end tag to jump back to the start tag.",

    u"In the editor, press Shift+Ctrl+# (# is a number 0-9) to set a bookmark and Ctrl+# to go to a bookmark.\n\n"
    u"Bookmarks are shown in the gutter on the left side of the editor.",

    u"Save time with keyboard shortcuts.\n\n"
    u"Most commands show their shortcut key beside their name in the menus. "
    u"For example, F6 validates the current document and Ctrl+S saves it.",

    u"The 'Quick Lowercase Tags' tool in the Tools menu can quickly convert all tags and attributes to lowercase.\n\n"
    u"This is useful when converting HTML documents to XHTML, where tag and attribute names must be lowercase.",

    u"Tessaline is highly configurable.\n\n"
    u"Take a look at the Editor Options and the Validator Engine Options in the Options menu to make the program work the way you do.",

    u"Validator messages that you don't want to see can be disabled.\n\n"
    u"Right-click a message in the Results Window to disable that kind of message.",

    u"Press Ctrl+G to quickly go to a specific line and character location.",

    u"You can copy the validator messages to the clipboard and then paste them into another program.\n\n"
    u"Right-click in the Results Window to find the copy commands.",

    u"Automatically pretty print and fix HTML with the Pretty Print/Fix HTML Tool.\n\n"
    u"It can indent your markup neatly and repair many common mistakes at the same time.",

    u"The 'Line' tab in the Results Window shows you all the validator messages for the line that the cursor is on.",

    u"Use the integrated web browser to browse a website while checking the source HTML.\n\n"
    u"The source of the page you are viewing can be opened in the editor and validated with one click.",

    u"The editor supports block mode text selection.\n\n"
    u"Hold down the Alt key while you select text with the mouse to select a rectangular block of text.",

    u"Need more screen real estate?\n\n"
    u"Use View->Full Screen (F11) to give the editor the whole screen, and hide the toolbars and panels you do not use from the View menu.",

    u"Use the HTML Inserter to quickly insert tags or the CSS Inserter to quickly insert CSS properties.\n\n"
    u"The inserters are toolbars that you can show or hide from the View menu. The 'User' inserter can be customized with your own snippets.",

    u"Want to ignore a section of HTML?\n\n"
    u"Put the section between the comments <!-- vyxignore --> and <!-- /vyxignore --> and the validator will skip it. "
    u"In a style sheet use /* vyxignore */ and /* /vyxignore */.",

    u"Don't forget to occasionally check for updates to Tessaline.\n\n"
    u"Use Help->Check for Updates to see whether a newer version is available.",

    u"A list of links (or email addresses) can be checked by creating a text file with one link or email address per line.\n\n"
    u"Open the file and check its links as you would check the links of any document.",

    u"You can use the link checking filters in the 'Link Filters' page of the Validator Engine Options to exclude certain links from being checked.",

    u"PHP documents can be checked for syntax problems when you enable this feature and download and install PHP.\n\n"
    u"The PHP syntax messages then appear with the other validator messages.",

    u"You can check your HTML and XHTML documents with a DTD based validator for strict compliance with web standards.",

    u"Files and documents can be opened by dragging them onto the editor from your file manager.",

    u"You can use the 'Import/Export' functions in the Validator Engine Options to easily import and export the validator engine options.\n\n"
    u"This makes it easy to use the same options on several computers.",

    u"Additional dictionaries can be downloaded, as well as a dictionary editing utility from our website.",

    u"You can use Ctrl+Tab to go to the next document or Shift+Ctrl+Tab to go to the previous document.",

    u"You can middle-click on a document tab to close it.",

    u"A handy keyboard shortcut is Ctrl+D.\n\n"
    u"It duplicates the line that the cursor is on.",

    u"You can now use the mouse buttons that are typically used to go backwards and forwards in a web browser.\n\n"
    u"In the editor they switch to the previous and next document.",

    u"The validator messages can be navigated with keyboard shortcuts.\n\n"
    u"Press Alt+Down to go to the next message and Alt+Up to go to the previous one.",

    u"Press F4 to repeat the last text insertion or text selection/sort command.",

    u"Try Netloma, our free online checking service.\n\n"
    u"Check any web page from your browser at https://www.brindlecote.com/netloma/.",

    u"",
};
// clang-format on
