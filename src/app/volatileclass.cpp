/*
 * Sets up and tears down the program's run-time state. The constructor claims the temporary
 * folder, then a folder of this process inside it, and derives the browser source file's path from
 * the result. The destructor deletes that file, frees the lists and printing objects in a fixed
 * order and releases the validator library last. The remaining functions supply fixed texts or
 * free one list on request.
 */
#include "app/volatileclass.h"

#include "app/settings/programfolders.h"
#include "app/qstringadapter.h"
#include "app/ui/taskmessagebox.h"
#include "platform/libraryreadahead.h"
#include "platform/utf.h"

#include <QFileInfo>
#include <QWidget>

#include <unistd.h>

const InserterDefinition kInserterDefinitions[5] = {
    {u"TagInserter", u"HTML Inserter", u"TagInserterMenuSPX", 1, {100, 10, 300}},
    {u"CSSInserter", u"CSS Inserter", u"CSSInserterMenuSPX", 2, {150, 20, 300}},
    {u"UserInserter", u"User Inserter", u"UserInserterMenuSPX", 8192, {200, 30, 300}},
    {u"JavaScriptInserter",
     u"JavaScript Inserter",
     u"JavaScriptInserterMenuSPX",
     0x4000,
     {250, 40, 300}},
    {u"PHPInserter", u"PHP Inserter", u"PHPInserterMenuSPX", 4096, {300, 50, 300}},
};

volatileclass::volatileclass()
{
    StrStoreW tried;
    // The claim reports the folder it tried through its second argument, so that the message can
    // name it. The start goes on after the box.
    if (!tempFolderClaim.claim(tempFolder, &tried) || !QFileInfo(toQString(tempFolder)).isDir()) {
        StrStoreW instruction(u"The temporary folder \"");
        instruction.append(tried);
        instruction.append(u"\" does not exist.");
        TaskMessageBox(nullptr, u"This may cause miscellaneous problems and should be fixed.",
                       u"Tessaline: Temporary Folder Does Not Exist", 0x10010,
                       instruction.getString());
    }
    // Set first as the fallback: without a folder of its own the process works directly in
    // tempFolder, and both are empty when there is none.
    instanceFolder = tempFolder;
    if (!tempFolder.isEmpty()) {
        StrStoreW own;
        if (instanceFolderClaim.claim(tempFolder, own)) {
            instanceFolder = own;
            // Older versions kept the browser source here, for good.
            StrStoreW left;
            appendFileName(left, tempFolder, u"~vyx_WBSource");
            (void)::unlink(utf16ToUtf8(left.view()).c_str());
        }
        removeEndedInstanceFolders(tempFolder);
    }
    // Has to wait until instanceFolder is final, since the path is built from it.
    appendFileName(browserSourceFile, instanceFolder, u"~vyx_WBSource");
}

volatileclass::~volatileclass()
{
    // In the instance folder it goes with the folder; this is for a run without one.
    if (!browserSourceFile.isEmpty())
        (void)::unlink(utf16ToUtf8(browserSourceFile.view()).c_str());
    httpPool.reset();
    tabBars.reset();
    documents.reset();
    parserSchemes.reset();
    wizardDocuments.reset();
    inserters.reset();
    currentTargetList.reset();
    listOptions.reset();
    delete messageWindowCaption;
    messageWindowCaption = nullptr;
    // The print task works with the printer, so it is freed before it.
    flashes.reset();
    printTask.reset();
    printer.reset();
    unloadLibrary();
}

void volatileclass::deleteClosedProgressWindows()
{
    windowsToDelete.deleteAll();
}

void volatileclass::deleteAllDocuments()
{
    documents.reset();
}

const char16_t *GetPlatformName()
{
    return u"Linux";
}

const char16_t *GetEmptyResultsText(int paneType)
{
    // The texts are literals that last for the whole run: a caller may keep the pointer and must
    // not free it.
    switch (paneType) {
    case 1:
        return u"You must first validate the document (F6 or click here) to see the messages.";
    case 2:
        return u"You must first validate the document (F6 or click here) to extract the links.";
    case 3:
        return u"You must first validate the document (F6 or click here) to see the structure.";
    default:
        return u"";
    }
}
