#include "results/programinfo.h"

#include "app/bridge/validatorfunctions.h"
#include "app/prgclass.h"
#include "app/qstringadapter.h"
#include "app/services/mainwindowservices.h"
#include "app/spelling/spellchecker.h"
#include "app/update/autoupdateclass.h"
#include "app/volatileclass.h"
#include "app/windows/screendensity.h"
#include "platform/utf.h"
#include "validator/vyx_api.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QNetworkInformation>
#include <QSysInfo>

namespace {

// The connection the system reports, in the words of the report.
const char16_t *connectionType()
{
    // Loaded on first use and kept for the run; without a backend the answer is unknown.
    static const bool loaded =
        QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability);
    QNetworkInformation *network = QNetworkInformation::instance();
    if (!loaded || network == nullptr)
        return u"Unknown";
    switch (network->reachability()) {
    case QNetworkInformation::Reachability::Disconnected:
        return u"None";
    case QNetworkInformation::Reachability::Unknown:
        return u"Unknown";
    default:
        break;
    }
    if (network->supports(QNetworkInformation::Feature::TransportMedium) &&
        network->transportMedium() == QNetworkInformation::TransportMedium::Cellular)
        return u"Modem";
    return u"LAN";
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
        if (AutoUpdateClass *update = prg->pendingUpdate.get(); update && update->checkDownload()) {
            values.updateReady = true;
            values.updateFileName = update->installerPath;
        }
    }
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
    if (MainWindowServices *window = mainWindowServices())
        window->ShowMessageBox(message, u"Tessaline: Information Copied", nullptr,
                               u"Program information has been copied.",
                               MainWindowServices::kBoxInformation);
}
