#pragma once

#include "foundation/pointerarraymanagert.h"
#include "foundation/strstorew.h"
#include "platform/fileservices.h"

#include <QString>

#include <cstdint>

class Exception;
class QFileDialog;
class QTreeWidgetItem;
class QvTDInfo;
class QWidget;
class StrStoreExW;

// InitFileDialog flags.
inline constexpr uint32_t kDialogFirstOfList = 0x1; // an open dialog takes the first of a ';' list
inline constexpr uint32_t kDialogFolderOnly = 0x2;  // the file name is left alone

// What a path sets in a file dialog.
struct FileDialogPreset
{
    bool setFileName = false;
    bool setFolder = false;
    QString fileName;
    QString folder; // empty: the dialog's own starting folder
};

// The preset of an open (openDialog true) or save dialog for a path. An empty path clears
// both the file name and the folder.
FileDialogPreset fileDialogPresetFor(const StrStoreW &path, uint32_t flags, bool openDialog);
// Sets the dialog's file name and starting folder from the path; a folder that does not exist
// (any more) gives way to its nearest existing parent.
void InitFileDialog(QFileDialog *dialog, const StrStoreW &path, uint32_t flags);

// "Error saving <file>." with the exception's message, and the footer that says what to check.
void FormatSaveError(StrStoreW &out, const char16_t *file, QvTDInfo *extras,
                     const Exception *caught);

// "Cannot open "<file>": <reason>." for a file that could not be read, the reason from the
// errno value and the step that failed (readWholeFile): no such file, it is a folder,
// permission denied, it is not a regular file, or the system's own text.
void FormatOpenError(StrStoreW &out, const char16_t *file, int errorNumber, ReadStep step);

// ShowValidatingLabel flags.
inline constexpr uint32_t kLabelMessagesPanel = 0x1; // the main window's messages panel
inline constexpr uint32_t kLabelProblem = 0x2;
// Object name of the main window's messages panel.
inline constexpr const char *kMessagesPanelName = "messagesPanel";
// Shows "Validating..." (or "A problem occurred.") in the control and repaints it at once.
void ShowValidatingLabel(QWidget *control, uint32_t flags);

// With flag 1: the item's third column; otherwise out is left alone.
void GetListItemSubText(StrStoreW &out, const QTreeWidgetItem *item, uint32_t flags);

// Adds each file (not folder) that matches the pattern ("folder/*.txt") and whose name ends in
// ".txt", in any case, to the list as its name, in case-insensitive order. The list must own
// its elements; a list that does not is left alone.
void ListTextFiles(PointerArrayManagerT<StrStoreExW> &list, const char16_t *pattern);
