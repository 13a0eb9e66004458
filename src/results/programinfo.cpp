/*
 * Builds a plain-text report about the running program and puts it on the clipboard. Data passes
 * through three steps: collectProgramInfo reads the live state into a ProgramInfoValues,
 * programInfoText turns those values into text without reading any global, and
 * CopyProgramInfoToClipboardClick joins the two and then shows a box. The validator library, the
 * spell checker and the prg object are tested before use, so without them their fields keep their
 * defaults and the report is still made.
 */
#include "results/programinfo.h"

#include "app/bridge/validatorfunctions.h"
#include "app/prgclass.h"
#include "app/qstringadapter.h"
#include "app/settings/programfolders.h"
#include "app/services/mainwindowservices.h"
#include "app/spelling/spellchecker.h"
#include "app/update/autoupdateclass.h"
#include "app/volatileclass.h"
#include "app/windows/screendensity.h"
#include "netinfo/connectiontype.h"
#include "platform/utf.h"
#include "validator/vyx_api.h"

#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QSysInfo>

#include <dlfcn.h>

namespace {

// The connection the system reports, in the words of the report. Asked through the module
// that holds Qt's network library, loaded on first use; without it the answer is unknown.
const char16_t *connectionType()
{
    // The lambda runs once, on the first call, and its result is kept until the process ends, so a
    // module not found then is not looked for again. The module stays loaded because the kept
    // pointer leads into its code.
    static const ConnectionTypeFunction ask = [] {
        for (const StrStoreW &folder : programLibraryFolders()) {
            const QByteArray path = QFile::encodeName(toQString(folder) + QLatin1Char('/') +
                                                      QLatin1String(kConnectionModuleFile));
            // A folder whose module does not load, or loads without the entry, is passed over and
            // the next one is tried. RTLD_NOW makes a module with unresolved functions fail here,
            // where that can be handled, instead of at the call.
            if (void *module = dlopen(path.constData(), RTLD_NOW | RTLD_LOCAL))
                if (void *entry = dlsym(module, kConnectionModuleEntry))
                    return reinterpret_cast<ConnectionTypeFunction>(entry);
        }
        return ConnectionTypeFunction(nullptr);
    }();
    // A value that matches none of the cases also falls through to the last return, so the answer
    // is a valid text whatever the module returns.
    switch (ask != nullptr ? ConnectionType(ask()) : ConnectionType::Unknown) {
    case ConnectionType::None:
        return u"None";
    case ConnectionType::Modem:
        return u"Modem";
    case ConnectionType::Lan:
        return u"LAN";
    case ConnectionType::Unknown:
        break;
    }
    return u"Unknown";
}

void appendLine(StrStoreW &text, const char16_t *label, const StrStoreW &value)
{
    text.append(label);
    text.append(value);
    text.appendChar(u'\n');
}

} // namespace

StrStoreW programInfoText(const ProgramInfoValues &values)
{
    StrStoreW text(u"PROGRAM NAME: Tessaline Professional\n"
                   u"VERSIONSTRING: 15.04\n"
                   u"VERSIONINTERNALSTRING: 15.0401\n"
                   u"PLATFORM: ");
    text.append(values.platform);
    text.append(u"\nDLLVERSIONSTRING: ");
    text.append(values.libraryVersion);
    text.appendChar(u'\n');
    appendLine(text, u"DATE: ", values.date);
    appendLine(text, u"TIME: ", values.time);
    text.append(u"EUREKALOG: NO\n"
                u"PORTABLE MODE: NOT AVAILABLE\n");
    appendLine(text, u"TAdvTaskDialog: v", values.dialogVersion);
    if (!values.spellerVersion.isEmpty())
        appendLine(text, u"Addict: v", values.spellerVersion);
    appendLine(text, u"WebConnectionType: ", values.connection);
    appendLine(text, u"ComputerName: ", values.computerName);
    appendLine(text, u"OSName: ", values.systemName);
    text.append(u"PixelsPerInch: ");
    text.appendInt(values.pixelsPerInch);
    // The first newline ends the PixelsPerInch line and the second leaves an empty line before the
    // heading. Each label down to MESSAGEWINDOWNAME starts with the newline that ends the value
    // before it; a line added among them must keep that pattern.
    text.append(u"\n\n--- ADVANCED ---\nAPP DATA FOLDER: ");
    text.append(values.appDataFolder);
    text.append(u"\nDOC FOLDER: ");
    text.append(values.docFolder);
    text.append(u"\nINSTALL FOLDER: ");
    text.append(values.installFolder);
    text.append(u"\nWINDOWS TEMP FOLDER: ");
    text.append(values.tempFolder);
    text.append(u"\nMESSAGEWINDOWNAME: ");
    text.append(values.messageWindowName);
    text.appendChar(u'\n');
    appendLine(text, u"WB SOURCE FILENAME: ", values.browserSourceFile);
    text.append(u"ISUPDATEREADYTOINSTALL: ");
    text.append(values.updateReady ? u"true\n" : u"false\n");
    if (values.updateReady)
        appendLine(text, u"UPDATEFILENAME: ", values.updateFileName);
    return text;
}

ProgramInfoValues collectProgramInfo()
{
    ProgramInfoValues values;
    values.platform.setString(GetPlatformName());
    // The table entry and the text it returns are tested separately; if either is null,
    // libraryVersion stays empty and its label is printed with nothing after it.
    if (vyxFn.VyxGetString3W != nullptr)
        if (const char16_t *version = vyxFn.VyxGetString3W(vyx::kGlobalVersionText))
            values.libraryVersion.setString(version);
    values.date.setDate(nullptr, nullptr);
    values.time.setTime(nullptr, nullptr);
    values.dialogVersion = toStrStoreW(QString::fromLatin1(qVersion()));
    if (ServiceRegistration<SpellChecker>::get() != nullptr)
        values.spellerVersion = StrStoreW(utf8ToUtf16(SpellChecker::engineVersion()));
    values.connection.setString(connectionType());
    values.computerName = toStrStoreW(QSysInfo::machineHostName());
    values.systemName = toStrStoreW(QSysInfo::prettyProductName());
    values.pixelsPerInch = GetScreenDpi();
    if (prg != nullptr) {
        values.appDataFolder = prg->globalConfig.userDataFolder;
        values.installFolder = prg->globalConfig.programFolder;
        if (const volatileclass *state = prg->runtime) {
            values.docFolder = state->documentationFolder;
            values.tempFolder = state->tempFolder;
            values.browserSourceFile = state->browserSourceFile;
            if (state->messageWindowCaption != nullptr)
                values.messageWindowName = *state->messageWindowCaption;
        }
        // installerPath is read only after checkDownload has returned true. Otherwise updateReady
        // stays false and the report has no UPDATEFILENAME line.
        if (AutoUpdateClass *update = prg->pendingUpdate.get(); update && update->checkDownload()) {
            values.updateReady = true;
            values.updateFileName = update->installerPath;
        }
    }
    // This comes after the prg block so that one test covers a missing prg, a missing runtime, a
    // null caption and an empty caption.
    if (values.messageWindowName.isEmpty())
        values.messageWindowName.setString(u"Vyx Editor Message Window");
    return values;
}

void CopyProgramInfoToClipboardClick()
{
    const StrStoreW text = programInfoText(collectProgramInfo());
    QGuiApplication::clipboard()->setText(toQString(text));
    const char16_t *message =
        u"Program information that may be helpful with troubleshooting has been copied to the "
        u"clipboard.\n\nYou can now paste this information into emails or messages that you "
        u"send to Brindlecote LLC.";
    // The text is on the clipboard by now, so without a main window the copy still happens and
    // just the box is left out.
    if (MainWindowServices *window = mainWindowServices())
        window->ShowMessageBox(message, u"Tessaline: Information Copied", nullptr,
                               u"Program information has been copied.",
                               MainWindowServices::kBoxInformation);
}
