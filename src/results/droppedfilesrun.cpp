/*
 * Works through a list of dropped files one at a time, driven by a single-shot timer instead of a
 * loop. ProcessDroppedFiles checks the settings, saves the main window's caption and status text
 * and handles the first file directly; processFile then starts the timer for the next one until
 * finish puts the texts back and emits finished. The tool and validator jobs receive no path: they
 * work on the file named in the run-time state, which has to be set before either is called.
 */
#include "results/droppedfilesrun.h"

#include "app/bridge/validatorcalls.h"
#include "app/prgclass.h"
#include "app/qstringadapter.h"
#include "app/settings/optionsflags40.h"
#include "app/settings/prgconfigclass.h"
#include "app/settings/toolsclass.h"
#include "app/ui/taskmessagebox.h"
#include "app/ui/windowcontrol.h"
#include "app/volatileclass.h"
#include "mainwindow/mainstatusbar.h"
#include "mainwindow/tvyxqeform.h"
#include "model/documentjobs.h"
#include "results/dragdroptoolform.h"
#include "validator/vyx_api.h"

#include <QFileInfo>
#include <QLabel>

namespace {

// A set bit means no pause, so pausesBetweenFiles looks for zero.
constexpr uint32_t kNoPauseBit = 0x1;

QLabel *statusLabel(TVYXQEForm &form)
{
    return form.statusBarItems().StatusTextStatusBarLabel;
}

// "[2<>5] page.html"
QString countedName(int index, int count, const QString &path)
{
    // The file name is filled in last: a name containing something like %2 would otherwise be
    // changed by a later arg call.
    return QStringLiteral("[%1<>%2] %3").arg(index + 1).arg(count).arg(QFileInfo(path).fileName());
}

} // namespace

DroppedFilesRun::DroppedFilesRun(TVYXQEForm &form, QWidget *owner)
    : QObject(owner), m_form(form), m_owner(owner)
{
    // Single-shot because processFile decides each time whether there is a next file and how long
    // to wait for it.
    m_next.setSingleShot(true);
    m_next.setTimerType(Qt::PreciseTimer);
    connect(&m_next, &QTimer::timeout, this, &DroppedFilesRun::processFile);
    setJobs({}, {});
}

DroppedFilesRun::~DroppedFilesRun() = default;

void DroppedFilesRun::setJobs(FileJob tool, FileJob validator)
{
    // The default job reads m_toolId when it is called, not when it is set up, so it uses the tool
    // chosen for the current run.
    m_tool = tool ? std::move(tool) : [this](QWidget *owner) {
        return RunToolOnDocument(owner, m_toolId, kToolDropFile);
    };
    m_validator = validator ? std::move(validator) : [](QWidget *) {
        return ValidateDocument(nullptr, 0, kValidateDropFile);
    };
}

// False means the files were not taken; true also covers a drop that ended early, because no
// action was chosen or the dialog was cancelled.
bool DroppedFilesRun::ProcessDroppedFiles(const QStringList &paths)
{
    if (m_running) {
        m_form.ShowStatusText(u"The dropped files were not taken: the files dropped before are "
                              u"still being processed.",
                              MainWindowServices::kStatusError);
        return false;
    }
    if (!isProgramRunning() || prg->preferences == nullptr || prg->tools == nullptr)
        return false;
    if (m_owner) {
        m_owner->raise();
        m_owner->activateWindow();
    }
    const uint32_t actions = prg->preferences->Flags40;
    m_useTool = (actions & OptionsFlags40::kDropUseTool) != 0;
    m_useValidator = (actions & OptionsFlags40::kDropUseValidator) != 0;
    if (!m_useTool && !m_useValidator) {
        TaskMessageBox(m_owner, u"You must first choose whether you want to use the dragged and "
                                u"dropped file(s) with the validator, the default tool, or both. "
                                u"You can choose this from the Drag and Drop Menu.",
                       u"Tessaline: Drag And Drop Action Not Specified",
                       MB_ICONINFORMATION | MB_SETFOREGROUND,
                       u"Need to specify drag and drop action.");
        return true;
    }
    if (m_useTool && (prg->tools->Flags40 & toolsclass::kShowToolDialog) &&
        ShowDefaultToolDialog(this, kToolDialogOwnerDropWindow) == 2)
        return true;
    if (paths.isEmpty())
        return true;
    // Read after the dialog, which may just have changed the default tool.
    m_toolId = prg->tools->DefaultDragAndDropTool;
    m_paths = paths;
    m_index = 0;
    // Set before the first file, so that a drop arriving while a message box is open is refused
    // instead of replacing m_paths.
    m_running = true;
    m_savedCaption = m_form.windowTitle();
    m_savedStatus = statusLabel(m_form)->text();
    // Runs the first file before returning. With a single file the run is already over and
    // finished has been emitted by then, so a listener has to be connected beforehand.
    processFile();
    return true;
}

void DroppedFilesRun::processFile()
{
    // The program may have stopped while the timer was waiting.
    if (!isProgramRunning()) {
        finish();
        return;
    }
    WindowControl busy(WindowControl::kScreenCursor, m_owner);
    busy.setBusyCursor();
    const int count = int(m_paths.size());
    const QString path = m_paths.at(m_index);
    const bool last = m_index == count - 1;
    const QString caption = countedName(m_index, count, path);
    m_form.setWindowTitle(caption);
    statusLabel(m_form)->setText(caption);
    // This is how the jobs learn which file to work on.
    prg->runtime->dropFile = toStrStoreW(path);

    // Only a regular file goes to the library: a folder is no document, and reading a pipe
    // would never end. Such a file fails once, under its first action.
    const bool readable = QFileInfo(path).isFile();
    // After a failure the user may choose to go on, and a readable file then still goes to the
    // validator.
    if (m_useTool) {
        if (!readable || m_tool(m_owner) < 0) {
            if (!goOnAfterFailure(Step::Tool, path, last)) {
                finish();
                return;
            }
        }
    }
    // With both actions on, an unreadable file has been reported by the tool step and is skipped
    // here; with the validator alone, this is where it is reported.
    if (m_useValidator && (readable || !m_useTool)) {
        if (!readable || m_validator(m_owner) < 0) {
            if (!goOnAfterFailure(Step::Validator, path, last)) {
                finish();
                return;
            }
        }
    }
    if (last) {
        finish();
        return;
    }
    ++m_index;
    // Even a wait of 0 goes through the event loop, so the windows can paint between files. The
    // pause applies only when the validator is used.
    m_next.start(m_useValidator && pausesBetweenFiles() ? m_pauseMs : 0);
}

// For the last file there is nothing to ask, so the box only reports and false leads to finish.
// Otherwise only Yes goes on.
bool DroppedFilesRun::goOnAfterFailure(Step step, const QString &path, bool last)
{
    const bool tool = step == Step::Tool;
    const char16_t *caption = tool ? u"Tessaline: Error Using Tool On Dropped File"
                                   : u"Tessaline: Error Using Validator On Dropped File";
    StrStoreW text(tool ? u"An error occurred attempting to use the tool on the document \""
                        : u"An error occurred attempting to validate the document \"");
    text.append(toStrStoreW(path));
    text.append(u"\".");
    if (last) {
        TaskMessageBox(m_owner, text.getString(), caption, MB_ICONERROR | MB_SETFOREGROUND,
                       tool ? u"Error using tool." : u"Error validating document.");
        return false;
    }
    text.append(u"\n\nDo you want to continue processing the rest of the dropped files?");
    return TaskMessageBox(m_owner, text.getString(), caption,
                          MB_ICONERROR | MB_YESNO | MB_SETFOREGROUND,
                          u"Continue processing?") == IDYES;
}

// Without a configuration the answer is to pause.
bool DroppedFilesRun::pausesBetweenFiles() const
{
    const int32_t configuration = editorConfigHandle();
    return configuration < 0 ||
           CheckedGetFlag(configuration, vyx::kCfgFlagsDropPause, kNoPauseBit) == 0;
}

// Each way out of a started run comes through here. m_index keeps its last value while fileCount
// drops to 0.
void DroppedFilesRun::finish()
{
    m_next.stop();
    m_running = false;
    m_paths.clear();
    if (isProgramRunning()) {
        m_form.setWindowTitle(m_savedCaption);
        statusLabel(m_form)->setText(m_savedStatus);
        // A tool may have changed a file that is open.
        m_form.CheckForFileTimeChange(0);
    }
    // Comes last, with m_running already false, so a slot can start the next run.
    emit finished();
}
