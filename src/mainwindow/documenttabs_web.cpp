/*
 * Turns files fetched from the web, dropped on the window or named by a piece of text into open
 * tabs by way of AddNewFileTab. fetchIntoNewTab and OpenWebDocument start a fetch into a temporary
 * file of its own, and OpenDownloadedDocument handles its end: it opens the file as an untitled
 * copy and removes it. Ownership of the request moves along: the starter holds it until
 * OpenFromWeb succeeds, then the running fetch does, and at the end the new document takes it or
 * it is deleted from the event loop.
 */
#include "mainwindow/documenttabscontroller.h"

#include "app/addnewfiletabparmclass.h"
#include "app/prgclass.h"
#include "app/qstringadapter.h"
#include "app/services/resultsservices.h"
#include "app/ui/taskmessagebox.h"
#include "app/ui/windowcontrol.h"
#include "app/volatileclass.h"
#include "mainwindow/mainstatusbar.h"
#include "mainwindow/statusoutput.h"
#include "mainwindow/statustext.h"
#include "mainwindow/tvyxqeform.h"
#include "model/editdocument.h"
#include "model/fileinfoclass.h"
#include "model/fileinfoextraclass.h"
#include "platform/utf.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QRegularExpression>
#include <QTimer>

#include <cstdlib>
#include <memory>
#include <unistd.h>

namespace {

// Fetch state bits of a fetch that did not end normally.
constexpr uint32_t kAbnormalEnd = fileinfoextraclass::kCancelled |
                                  fileinfoextraclass::kRefusedBinary | fileinfoextraclass::kFailed;

// A request goes once the fetch that reported it has returned to the event loop: the report
// arrives from its own client, which the request owns.
void deleteLater(fileinfoextraclass *request)
{
    // The timer keeps a bare pointer, so nothing else may delete the request after this call.
    if (request != nullptr)
        QTimer::singleShot(0, [request] { delete request; });
}

} // namespace

bool DocumentTabsController::createFetchFile(const char16_t *prefix, StrStoreW &path)
{
    // Each fetch gets a file of its own, made exclusively in this process's temporary folder,
    // so two fetches never write into one file, and a start after this process was killed
    // finds and removes what it left.
    std::string pattern =
        utf16ToUtf8(documentTemporaryFolder().view()) + "/" + utf16ToUtf8(prefix) + "XXXXXX.txt";
    // mkstemps replaces the six X in place and keeps the last 4 characters, so pattern afterwards
    // holds the real name, with .txt still at its end. The descriptor is closed at once, which
    // leaves an empty file that holds the name.
    const int fd = ::mkstemps(pattern.data(), 4);
    if (fd < 0)
        return false;
    ::close(fd);
    assignQString(path, QFile::decodeName(pattern.c_str()));
    return true;
}

void DocumentTabsController::followOpenedWebDocument()
{
    // The quiet selection leaves the state field to the document shown before, and the
    // command states follow input only: the fetch ends with none.
    m_form.UpdateStatusBar(StatusOutput::kDocumentState);
    // The callback may be unset, and calling an empty one would fail.
    if (prg->runtime->requestIdlePass)
        prg->runtime->requestIdlePass();
}

int DocumentTabsController::fetchIntoNewTab(AddNewFileTabParmClass &request)
{
    std::unique_ptr<fileinfoextraclass> fetch;
    if (request.openFlags & kOpenWebRequest) {
        // The request changes hands at once and the caller's pointer is cleared, so a failure
        // below frees it here and the caller cannot use or free it again.
        fetch.reset(request.request);
        request.request = nullptr;
    } else {
        fetch = std::make_unique<fileinfoextraclass>();
        fetch->URL = request.fileName;
    }
    auto opening = std::make_unique<AddNewFileTabParmClass>();
    if (!createFetchFile(u"VyxAddNewHTTP", opening->fileName))
        return -9;
    opening->tabBar = request.tabBar;
    opening->openFlags = kOpenUntitledCopy | kOpenAsHtml | kOpenAttachPendingRequest |
                         kOpenNoTypeQuestions | kOpenMarkSaved;
    fetch->receiveFile = opening->fileName;
    fetch->state = fileinfoextraclass::kOpenWithParameters;
    // Only lent for now: opening still owns the parameters until the fetch has started.
    fetch->openParameters = opening.get();
    if (fetch->OpenFromWeb() != 0) {
        // No end of fetch will follow a failed start, so the empty file is removed here. The
        // pointer is cleared because opening is destroyed before fetch and would leave it
        // dangling.
        QFile::remove(toQString(opening->fileName));
        fetch->openParameters = nullptr;
        return -9;
    }
    // Both belong to the fetch now; OpenDownloadedDocument takes them back.
    opening.release();
    fetch.release();
    return 0;
}

int DocumentTabsController::OpenWebDocument(fileinfoextraclass *request, const char16_t *fileName,
                                            uint32_t flags)
{
    if (request == nullptr)
        return -1;
    std::unique_ptr<fileinfoextraclass> fetch;
    if (flags & kWebDocumentCopy) {
        fetch = std::make_unique<fileinfoextraclass>();
        *fetch = *request;
    } else {
        // From here on the caller's request is owned, so a failure below deletes it. With
        // kWebDocumentCopy only the copy goes.
        fetch.reset(request);
    }
    if (!createFetchFile(fileName, fetch->receiveFile))
        return -2;
    fetch->state = fileinfoextraclass::kOpenWhenDone;
    if (fetch->OpenFromWeb() != 0) {
        QFile::remove(toQString(fetch->receiveFile));
        return -2;
    }
    // The running fetch owns the request now; OpenDownloadedDocument gets it back when the fetch
    // ends.
    fetch.release();
    return 0;
}

void DocumentTabsController::OpenDownloadedDocument(fileinfoextraclass *request)
{
    if (request == nullptr)
        return;
    std::unique_ptr<AddNewFileTabParmClass> opening;
    if (request->state & fileinfoextraclass::kOpenWithParameters) {
        // The parameters are taken back and the request's pointer cleared, so they have one owner
        // again before the request passes to a document.
        opening.reset(request->openParameters);
        request->openParameters = nullptr;
    }
    // The path is copied because the request may belong to a document by the time the file is
    // removed.
    const QString output = toQString(opening != nullptr ? opening->fileName : request->receiveFile);
    // No tab may be opened any more, but the file and the request still have to go.
    if (isShuttingDown()) {
        QFile::remove(output);
        deleteLater(request);
        return;
    }
    const QFileInfo file(output);
    bool taken = false;
    // A file with content is opened only after a normal end; after a cancelled, refused or failed
    // fetch it is dropped without a message here. An empty file gets the message below, and a
    // missing one gets nothing.
    if (file.exists() && file.size() > 0) {
        if (!(request->state & kAbnormalEnd)) {
            AddNewFileTabParmClass local;
            AddNewFileTabParmClass &open = opening != nullptr ? *opening : local;
            if (opening == nullptr) {
                open.fileName = request->receiveFile;
                open.openFlags = kOpenUntitledCopy | kOpenAsHtml | kOpenAttachPendingRequest |
                                 kOpenNoTypeQuestions | kOpenMarkSaved | kOpenQuiet | kOpenNoFocus;
            } else {
                open.openFlags |= kOpenNoFocus;
            }
            open.codePage = -1;
            open.request = request;
            fileinfoclass *document = nullptr;
            // Points to a local variable, so it is valid only during the AddNewFileTab call.
            open.result = &document;
            AddNewFileTab(open);
            // The document took the request when it was made; otherwise it is still ours.
            taken = open.request == nullptr;
            if (document != nullptr && document->editDocument)
                document->editDocument->setReadOnly(false);
            if (document != nullptr)
                followOpenedWebDocument();
        }
    } else if (file.exists()) {
        m_form.ShowStatusText(u"Document is empty.", StatusFlags::kNotice | StatusFlags::kBeep);
        QWidget *owner = &m_form;
        // The box belongs to the progress window when there is one, so that it opens over that
        // window and not behind it.
        if (request->progressWindow != nullptr && request->progressWindow->widget() != nullptr)
            owner = request->progressWindow->widget();
        TaskMessageBox(owner, u"Document is empty.", u"Tessaline: Document Empty",
                       MB_OK | MB_ICONINFORMATION, u"Document is empty.", nullptr);
    }
    // Removed only after AddNewFileTab has returned, since that call opens the document from this
    // file.
    QFile::remove(output);
    if (!taken)
        deleteLater(request);
}

void DocumentTabsController::OpenDroppedFiles(const QStringList &names)
{
    if (isShuttingDown())
        return;
    WindowControl wait(WindowControl::kScreenCursor, nullptr);
    wait.setBusyCursor();
    m_form.raise();
    m_form.activateWindow();
    // The status item shows the progress and gets its caption back at the end.
    QLabel *item = m_form.statusBarItems().StatusTextStatusBarLabel;
    const QString kept = item->text();
    const int count = static_cast<int>(names.size());
    // Shutdown is tested before each file, because the program may be closed while one is being
    // opened.
    for (int i = 0; i < count && !isShuttingDown(); ++i) {
        const QString &name = names[i];
        if (QFileInfo(name).isDir())
            continue;
        // For the second of five names the item reads [2<>5] index.html. Folders are skipped but
        // still count in both numbers.
        item->setText(
            QStringLiteral("[%1<>%2] %3").arg(i + 1).arg(count).arg(QFileInfo(name).fileName()));
        AddNewFileTabParmClass request;
        assignQString(request.fileName, name);
        // Of three files the first two open unselected and without a preview, and the third opens
        // with flags 0, which spares a full selection for each file.
        request.openFlags = (i + 1 < count) ? (kOpenNotSelected | kOpenNoPreview) : 0;
        AddNewFileTab(request);
    }
    if (!isShuttingDown()) {
        item->setText(kept);
        m_form.UpdateTitle(-1, nullptr);
    }
}

void DocumentTabsController::OpenFileFromSelection(const QString &selection)
{
    QString name = selection;
    // A selection of a.html followed by a line break and b.html gives a.html. One that starts with
    // a line break gives an empty name, and nothing is opened.
    const qsizetype lineEnd = name.indexOf(QRegularExpression(QStringLiteral("[\r\n]")));
    if (lineEnd >= 0)
        name.truncate(lineEnd);
    if (name.isEmpty())
        return;
    AddNewFileTabParmClass request;
    assignQString(request.fileName, name);
    fileinfoclass *current = GetCurrentFileInfo();
    // With /site/index.html current, css/a.css becomes /site/css/a.css. An absolute name, or one
    // selected in a document that is not a real file, is passed on as it stands.
    if (current != nullptr && current->isRealFile() && !name.startsWith(QLatin1Char('/'))) {
        const QString folder = QFileInfo(toQString(current->path)).absolutePath();
        assignQString(request.fileName, QDir(folder).filePath(name));
    }
    AddNewFileTab(request);
}
