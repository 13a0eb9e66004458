/*
 * Turns a FileDialogRequest into a configured QFileDialog, runs it through RunModalDialog and
 * hands the choice back through reference parameters. prepare applies what the three dialogs have
 * in common, and each method then sets its own mode. The output parameters are written only after
 * the dialog was accepted, so a cancelled call leaves the caller's values alone. fileDialogFilters
 * converts the settings' text into a filter list that a request can carry.
 */
#include "mainwindow/filedialogs.h"

#include "app/ui/modaldialog.h"

#include <QDir>
#include <QFileDialog>

namespace {

void prepare(QFileDialog &dialog, const FileDialogRequest &request)
{
    // The program's own dialog, run as the window runs each of its dialogs: a desktop's own
    // dialog is no window of the program's, and the keys typed while it came up were lost.
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setWindowTitle(request.title);
    if (!request.filters.isEmpty())
        dialog.setNameFilters(request.filters);
    // An index outside the list is ignored, so the -1 that open and save can hand back may be
    // passed in again.
    if (request.filterIndex >= 0 && request.filterIndex < request.filters.size())
        dialog.selectNameFilter(request.filters.at(request.filterIndex));
    if (!request.folder.isEmpty())
        dialog.setDirectory(request.folder);
    // Comes after the folder, because a full path here moves the dialog to that path's own folder.
    if (!request.fileName.isEmpty())
        dialog.selectFile(request.fileName);
}

} // namespace

bool QtFileDialogs::open(QWidget *owner, const FileDialogRequest &request, QStringList &files,
                         int &filterIndex)
{
    QFileDialog dialog(owner);
    prepare(dialog, request);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(request.multiple ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
    if (RunModalDialog(dialog) != QDialog::Accepted)
        return false;
    files = dialog.selectedFiles();
    // -1 when the dialog's filter is not one of the request's, as when the request has none.
    filterIndex = static_cast<int>(request.filters.indexOf(dialog.selectedNameFilter()));
    return !files.isEmpty();
}

bool QtFileDialogs::save(QWidget *owner, const FileDialogRequest &request, QString &file,
                         int &filterIndex)
{
    QFileDialog dialog(owner);
    prepare(dialog, request);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // The commands ask before overwriting, with their own words.
    dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
    if (RunModalDialog(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return false;
    file = dialog.selectedFiles().first();
    filterIndex = static_cast<int>(request.filters.indexOf(dialog.selectedNameFilter()));
    return true;
}

bool QtFileDialogs::chooseFolder(QWidget *owner, const QString &title, const QString &start,
                                 QString &folder)
{
    QFileDialog dialog(owner);
    FileDialogRequest request;
    request.title = title;
    request.folder = start;
    prepare(dialog, request);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly, true);
    if (RunModalDialog(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return false;
    folder = dialog.selectedFiles().first();
    return !folder.isEmpty();
}

QStringList fileDialogFilters(const QString &settingsFilter)
{
    QStringList filters;
    const QStringList parts = settingsFilter.split(QLatin1Char('|'));
    // Takes the parts in pairs and drops a last part without a partner: "Text
    // (*.txt)|*.txt;*.md|Extra" has three parts, so only i = 0 runs and gives "Text (*.txt *.md)".
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QString name = parts.at(i).trimmed();
        const QString patterns =
            parts.at(i + 1).trimmed().replace(QLatin1Char(';'), QLatin1Char(' '));
        // A skipped pair leaves no gap, so positions in the result count only the pairs kept.
        if (name.isEmpty() || patterns.isEmpty())
            continue;
        const int paren = static_cast<int>(name.indexOf(QLatin1Char('(')));
        // Cuts patterns already in the name, which would otherwise show twice; a name that starts
        // with the parenthesis stays whole, as nothing would remain.
        if (paren > 0)
            name = name.left(paren).trimmed();
        filters.append(name + QStringLiteral(" (") + patterns + QLatin1Char(')'));
    }
    if (filters.isEmpty())
        filters.append(QStringLiteral("All files (*)"));
    return filters;
}
