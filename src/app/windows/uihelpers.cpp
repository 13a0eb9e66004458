/*
 * Presets file dialogs, shows a status caption on a control, copies a list item's text and
 * collects the .txt files matching a pattern. For dialogs, fileDialogPresetFor only takes the path
 * text apart; InitFileDialog then looks at the disk and applies the result.
 */
#include "app/windows/uihelpers.h"

#include "app/services/mainwindowservices.h"
#include "app/qstringadapter.h"
#include "app/ui/qvtdinfo.h"
#include "foundation/strstoreexw.h"
#include "platform/charclass.h"
#include "platform/exception.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QTreeWidgetItem>
#include <QVariant>

#include <cerrno>
#include <memory>

namespace {

// Climbs until a folder exists: "/a/b/c" gives "/a" when only that is there. At the top path()
// returns its own argument, and without the comparison with the parent the loop would never end.
QString nearestExistingFolder(QString folder)
{
    while (!folder.isEmpty() && !QFileInfo(folder).isDir()) {
        const QString parent = QFileInfo(folder).path();
        if (parent == folder)
            return {};
        folder = parent;
    }
    return folder;
}

int compareNamesNoCase(const StrStoreExW *a, const StrStoreExW *b)
{
    return compareNoCase(a->getString(), b->getString());
}

} // namespace

FileDialogPreset fileDialogPresetFor(const StrStoreW &path, uint32_t flags, bool openDialog)
{
    FileDialogPreset preset;
    // Both parts are set but empty: the dialog gets no file name and opens in the current
    // directory.
    if (path.isEmpty()) {
        preset.setFileName = true;
        preset.setFolder = true;
        return preset;
    }
    QString text = toQString(path);
    // When opening, "/d/a.txt;/d/b.txt" is cut to "/d/a.txt"; when saving, the semicolon stays
    // part of the name.
    if (openDialog && (flags & kDialogFirstOfList)) {
        const qsizetype semicolon = text.indexOf(u';');
        if (semicolon >= 0)
            text.truncate(semicolon);
    }
    // ':' is an ordinary character in names here; only '/' separates.
    const qsizetype slash = text.lastIndexOf(u'/');
    // "/d/a.txt" splits into "/d" and "a.txt". Without a slash the index is -1, so the whole text
    // is the name and the folder stays empty.
    if (!(flags & kDialogFolderOnly)) {
        preset.setFileName = true;
        preset.fileName = text.mid(slash + 1);
    }
    preset.setFolder = true;
    // For "/a.txt" the text left of the slash is empty, which would mean the current directory
    // instead of the root.
    if (slash == 0)
        preset.folder = QStringLiteral("/");
    else if (slash > 0)
        preset.folder = text.left(slash);
    return preset;
}

void InitFileDialog(QFileDialog *dialog, const StrStoreW &path, uint32_t flags)
{
    if (!dialog)
        return;
    const bool openDialog = dialog->acceptMode() == QFileDialog::AcceptOpen;
    const FileDialogPreset preset = fileDialogPresetFor(path, flags, openDialog);
    // The folder goes first because the bare file name is selected within the dialog's directory.
    if (preset.setFolder) {
        const QString folder = nearestExistingFolder(preset.folder);
        dialog->setDirectory(folder.isEmpty() ? QDir::currentPath() : folder);
    }
    if (preset.setFileName)
        dialog->selectFile(preset.fileName);
}

void ShowValidatingLabel(QWidget *control, uint32_t flags)
{
    // This flag replaces the control passed in, which may therefore be null.
    if (flags & kLabelMessagesPanel) {
        MainWindowServices *services = mainWindowServices();
        QWidget *window = services ? services->window() : nullptr;
        control =
            window ? window->findChild<QWidget *>(QLatin1String(kMessagesPanelName)) : nullptr;
    }
    if (!control)
        return;
    const QString caption = (flags & kLabelProblem) ? QStringLiteral("A problem occurred.")
                                                    : QStringLiteral("Validating...");
    // An invalid property value means the widget has no text of its own, so its window title
    // carries the caption.
    if (control->property("text").isValid())
        control->setProperty("text", caption);
    else
        control->setWindowTitle(caption);
    // Paints at once, so the caption shows even if the caller works on without returning to the
    // event loop.
    control->repaint();
}

void GetListItemSubText(StrStoreW &out, const QTreeWidgetItem *item, uint32_t flags)
{
    // Otherwise out keeps what it held.
    if (item && (flags & 1))
        assignQString(out, item->text(2));
}

void ListTextFiles(PointerArrayManagerT<StrStoreExW> &list, const char16_t *pattern)
{
    // Entries are handed over to the list, so one that does not own its elements is refused.
    if (!pattern || !*pattern || !list.ownsElements())
        return;
    const QFileInfo where(toQString(pattern));
    const QDir folder = where.dir();
    const QStringList names =
        folder.entryList(QStringList{where.fileName()},
                         QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString &name : names) {
        // The suffix is checked whatever the pattern: "*" still lists only .txt files, "A.TXT"
        // among them.
        if (name.isEmpty() || !name.endsWith(QStringLiteral(".txt"), Qt::CaseInsensitive) ||
            QFileInfo(folder.filePath(name)).isDir())
            continue;
        auto entry = std::make_unique<StrStoreExW>();
        assignQString(*entry, name);
        // After a negative result the entry is still owned here and freed; otherwise release()
        // prevents a second delete.
        if (list.addPointer(entry.get(), compareNamesNoCase) >= 0)
            entry.release();
    }
}
