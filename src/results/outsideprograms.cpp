/*
 * Hands the current document to a viewer or editor outside the program. The three commands that
 * bind() routes wait for the start-up, find the program where one is named, settle unsaved
 * changes, and then ask savedPath() for a file. That method is the gate: it answers empty while
 * the document has unsaved changes or no file, so a refused or failed save ends the command. The
 * viewer opens through OpenDocument(), the other two through startOutsideProgram(), which takes an
 * argument list. The text editor's path, once found, stays in m_editorPath.
 */
#include "results/outsideprograms.h"

#include "app/desktop/shellopen.h"
#include "app/prgclass.h"
#include "app/qstringadapter.h"
#include "app/services/desktoplauncher.h"
#include "app/settings/optionsflags40.h"
#include "app/settings/prgconfigclass.h"
#include "app/ui/qvtdinfo.h"
#include "app/ui/taskmessagebox.h"
#include "app/volatileclass.h"
#include "foundation/qvregistryexw.h"
#include "mainwindow/tvyxqeform.h"
#include "model/editdocument.h"
#include "model/fileinfoclass.h"

#include <QFileInfo>
#include <QStandardPaths>

namespace {

constexpr std::u16string_view kOptionsKey = u"Software\\Brindlecote\\Tessaline v4\\Editor\\Options";
// getFileKind flags and the kind of an HTML page.
constexpr uint32_t kKindDetermine = 3;
constexpr int32_t kKindHtml = 1;
constexpr int kSaveButton = kFirstCustomButtonResult;
constexpr uint32_t kFooterLinks = 0x2; // SetInfoFooter: the footer's links are live

bool started()
{
    return isProgramRunning() && prg->runtime->startupCompleted;
}

bool autoSaving()
{
    return prg->preferences != nullptr &&
           (prg->preferences->Flags40 & OptionsFlags40::kSaveBeforeExternal);
}

// A document without a real file needs saving even when nothing was typed; one with a file needs
// it only while its editor reports changes. Null gives false, so callers must rule it out
// themselves, by a null check or by filePath() being empty.
bool needsSaving(const fileinfoclass *document)
{
    return document != nullptr &&
           (!document->isRealFile() ||
            (document->editDocument && document->editDocument->isModified()));
}

// The document's file, made absolute so no program reads it as an option; empty without one.
QString filePath(const fileinfoclass *document)
{
    if (document == nullptr || !document->isRealFile())
        return {};
    StrStoreW path;
    document->getFileName(path, fileinfoclass::kNamePath | fileinfoclass::kNameNoUntitled);
    return path.isEmpty() ? QString() : QFileInfo(toQString(path)).absoluteFilePath();
}

// False for a document without a file, not only for one with an extension. A file called notes has
// an empty suffix and gives true; page.html has the suffix html and gives false.
bool hasFileWithoutExtension(const fileinfoclass *document)
{
    const QString path = filePath(document);
    return !path.isEmpty() && QFileInfo(path).suffix().isEmpty();
}

QString configuredPath(const char16_t *valueName)
{
    QvRegistryExW registry(true);
    StrStoreW value;
    // A key that cannot be opened leaves value empty, which findOutsideProgram() takes as no
    // configured program.
    if (registry.openKeyReadOnly(kOptionsKey))
        registry.readString(valueName, value, 0);
    registry.closeKey();
    return toQString(value).trimmed();
}

StrStoreW quotedName(const fileinfoclass &document)
{
    StrStoreW name;
    document.getQuotedName(name, 1);
    return name;
}

// The lead, then the site as a live link, as the box's footer.
void setSiteFooter(QvTDInfo &extras, const char16_t *lead, const char16_t *site)
{
    StrStoreW footer(lead);
    footer.append(u"<a href=\"");
    footer.append(site);
    footer.append(u"\">");
    footer.append(site);
    footer.append(u"</a>.");
    extras.SetInfoFooter(footer.getString(), kFooterLinks);
}

} // namespace

QStringList styleSheetEditorArguments(bool htmlDocument, const QString &path)
{
    if (htmlDocument)
        return {QStringLiteral("/o:") + path, QStringLiteral("/v")};
    return {QStringLiteral("/v"), path};
}

QString findOutsideProgram(const QString &configured, std::initializer_list<const char *> names)
{
    if (!configured.isEmpty()) {
        // The value is first tried as it stands, so a file whose name really contains quotes is
        // found before they are stripped.
        if (QFileInfo::exists(configured))
            return QFileInfo(configured).absoluteFilePath();
        QString unquoted = configured;
        // The size test keeps a bare pair of quotes from being cut to nothing. With "/opt/x", 8
        // characters, mid(1, 6) leaves /opt/x.
        if (unquoted.size() > 2 && unquoted.startsWith(u'"') && unquoted.endsWith(u'"'))
            unquoted = unquoted.mid(1, unquoted.size() - 2);
        // A path is returned even if no such file exists, and so is a bare name not found on PATH.
        // A wrong setting is therefore not replaced by the default names, and the caller reports a
        // failed start, not a missing program.
        if (unquoted.contains(u'/'))
            return unquoted;
        const QString found = QStandardPaths::findExecutable(unquoted);
        return found.isEmpty() ? unquoted : found;
    }
    for (const char *name : names) {
        const QString found = QStandardPaths::findExecutable(QString::fromLatin1(name));
        if (!found.isEmpty())
            return found;
    }
    return {};
}

bool startOutsideProgram(const QString &program, const QStringList &arguments)
{
    const QFileInfo file(program);
    // A bare name or relative path is refused, so the file started does not depend on the current
    // folder. This also catches the unresolved values findOutsideProgram() can return.
    if (!file.isAbsolute() || !file.isFile() || !file.isExecutable())
        return false;
    return desktopLauncher().startDetached(file.absoluteFilePath(), arguments);
}

OutsidePrograms::OutsidePrograms(TVYXQEForm &form) : m_form(form) {}

void OutsidePrograms::bind()
{
    using A = ActionId;
    static constexpr CommandRouter::Route<OutsidePrograms> kRoutes[] = {
        {A::ViewExternalViewer, &OutsidePrograms::ViewExternalBtnClick},
        {A::ValidateStyleSheetWithTopStyle, &OutsidePrograms::ValidateStyleSheetwithTopStyle1Click},
        {A::ToolsEditWithUltraEdit, &OutsidePrograms::EditWithUltraEditClick}};
    m_form.router().route(*this, kRoutes);
}

// The outcome is ignored because the commands call savedPath() afterwards, which comes back empty
// if the document is still unsaved.
void OutsidePrograms::saveCurrent()
{
    (void)m_form.router().run(ActionId::FileSave);
}

QString OutsidePrograms::savedPath()
{
    fileinfoclass *document = m_form.GetCurrentFileInfo();
    return needsSaving(document) ? QString() : filePath(document);
}

// The save acts on the current document, so the argument must be that one. Nothing is returned
// about the answer: a user who declines, or a save that fails, shows only in savedPath(). The tail
// must begin with a space and have no full stop, since it is set between "must be saved" and the
// closing stop.
void OutsidePrograms::AskToSaveBeforeExternal(fileinfoclass *document, const char16_t *tail)
{
    if (!needsSaving(document))
        return;
    if (autoSaving()) {
        saveCurrent();
        return;
    }
    StrStoreW text = quotedName(*document);
    text.append(u" must be saved");
    text.append(tail);
    text.append(u".\n\nDo you want to save this document now?");
    QvTDInfo extras(&m_form);
    extras.flags |= QvTDInfo::kSaveSet | QvTDInfo::kNoCancelWithSet;
    extras.SetInfoFooter(u"Automatic saving can be enabled in the Editor Options so that this "
                         u"question is not asked.",
                         0);
    if (TaskMessageBox(&m_form, text.getString(), u"Tessaline: Save Document Now?",
                       MB_SETFOREGROUND | MB_ICONQUESTION, u"Save document now?",
                       &extras) == kSaveButton)
        saveCurrent();
}

void OutsidePrograms::ViewExternalBtnClick()
{
    if (!started())
        return;
    fileinfoclass *document = m_form.GetCurrentFileInfo();
    if (document == nullptr)
        return;
    // A changed file without an extension is not asked about, because the extension notice below
    // ends the command anyway; automatic saving still saves it first.
    if (needsSaving(document)) {
        if (autoSaving()) {
            saveCurrent();
        } else if (!hasFileWithoutExtension(document)) {
            StrStoreW text = quotedName(*document);
            text.append(u" must be saved before viewing.\n\nDo you want to save this document "
                        u"now?");
            QvTDInfo extras(&m_form);
            extras.flags |= QvTDInfo::kSaveSet | QvTDInfo::kNoCancelWithSet;
            extras.verification().setString(u"Enable automatic saving and don't ask again");
            const int answer =
                TaskMessageBox(&m_form, text.getString(), u"Tessaline: Save Document Now?",
                               MB_SETFOREGROUND | MB_ICONQUESTION, u"Save document now?", &extras);
            // The check box counts whatever button was pressed: declining to save now still turns
            // automatic saving on for later.
            if ((extras.verificationState & 1) && prg->preferences != nullptr)
                prg->preferences->Flags40 |= OptionsFlags40::kSaveBeforeExternal;
            if (answer == kSaveButton)
                saveCurrent();
        }
        document = m_form.GetCurrentFileInfo();
    }
    if (hasFileWithoutExtension(document)) {
        m_form.ShowMessageBox(u"This file must have a file extension before Windows knows how "
                              u"to view it with an external viewer.",
                              u"Tessaline: File Extension Required", nullptr,
                              u"A file extension is required.",
                              MainWindowServices::kBoxInformation);
        return;
    }
    const QString path = savedPath();
    if (!path.isEmpty())
        (void)OpenDocument(&m_form, toStrStoreW(path).getString(), kOpenLocalFile);
}

void OutsidePrograms::ValidateStyleSheetwithTopStyle1Click()
{
    if (!started())
        return;
    // With no names to try, only the configured value can name this program. The search comes
    // before the save question, so no one is asked to save for a program that is missing.
    const QString program = findOutsideProgram(configuredPath(kStyleSheetEditorPathValue), {});
    if (program.isEmpty()) {
        QvTDInfo extras(&m_form);
        setSiteFooter(extras, u"TopStyle is available from ", kStyleSheetEditorSite);
        m_form.ShowMessageBox(u"This feature requires TopStyle Pro 2.0 or greater. A compatible "
                              u"version of TopStyle was not found on this system.",
                              u"Tessaline: TopStyle Not Found", &extras,
                              u"Can't find a compatible version of TopStyle.",
                              MainWindowServices::kBoxInformation);
        return;
    }
    fileinfoclass *document = m_form.GetCurrentFileInfo();
    if (document == nullptr)
        return;
    AskToSaveBeforeExternal(document, u" before validating in TopStyle");
    const QString path = savedPath();
    if (path.isEmpty())
        return;
    // A non-empty path came from the current document, so this pointer needs no null test. The
    // kind, read after the save, decides the arguments: an HTML page at /w/a.html gives
    // /o:/w/a.html and /v.
    document = m_form.GetCurrentFileInfo();
    const bool html = document->getFileKind(kKindDetermine) == kKindHtml;
    if (!startOutsideProgram(program, styleSheetEditorArguments(html, path)))
        m_form.ShowMessageBox(u"An error occurred validating this document with TopStyle.",
                              u"Tessaline: Could Not Validate Document", nullptr,
                              u"Can't check document.", MainWindowServices::kBoxError);
}

void OutsidePrograms::EditWithUltraEditClick()
{
    if (!started())
        return;
    // Only a successful search is kept: an empty result is tried again at the next click, while a
    // found path serves the rest of the run even if the setting changes. uestudio is looked for
    // before uex.
    if (m_editorPath.isEmpty())
        m_editorPath = findOutsideProgram(configuredPath(kUltraEditPathValue),
                                          {"uestudio", "uex"});
    if (m_editorPath.isEmpty()) {
        QvTDInfo extras(&m_form);
        setSiteFooter(extras, u"UltraEdit and UEStudio are available from ", kUltraEditSite);
        m_form.ShowMessageBox(
            u"This feature requires UltraEdit or UEStudio. Neither were found on this "
            u"system.\n\nUltraEdit is a text, HEX, HTML, and programmer's editor with integrated "
            u"support for Tessaline. UEStudio includes all the features of UltraEdit plus more.",
            u"Tessaline: UltraEdit/UEStudio Not Found", &extras,
            u"A required program was not found.", MainWindowServices::kBoxInformation);
        return;
    }
    fileinfoclass *document = m_form.GetCurrentFileInfo();
    if (document == nullptr)
        return;
    AskToSaveBeforeExternal(document, u" before editing in UltraEdit");
    const QString path = savedPath();
    if (path.isEmpty())
        return;
    // The path is one list element, so blanks in it do not split it into several arguments.
    if (startOutsideProgram(m_editorPath, {path}))
        return;
    StrStoreW text(u"An error occurred opening this document with \"");
    text.append(toStrStoreW(m_editorPath));
    text.append(u"\".");
    m_form.ShowMessageBox(text.getString(), u"Tessaline: Could Not Open With UltraEdit/UEStudio",
                          nullptr, u"Can't open document.", MainWindowServices::kBoxError);
}
