/*
 * Turns an inserter item's program and parameters into a launch and starts it. buildInserterLaunch
 * splits the parameter text, and expandArgument fills each piece through putValue, which also
 * records problems. startInserterLaunch then decides between opening an address, opening a
 * document or folder, and running a program.
 */
#include "model/insertercommand.h"

#include "app/qstringadapter.h"
#include "app/services/desktoplauncher.h"
#include "foundation/pathprocessorw.h"

#include <QFileInfo>
#include <QProcess>
#include <QUrl>

namespace {

// Puts the value in, or records why it cannot be had; the last problem is the one kept.
void putValue(QString &argument, const InserterPlaceholder &placeholder, bool mustExist,
              StrStoreW &problem)
{
    if (placeholder.value == nullptr) {
        problem.setString(placeholder.missing);
        return;
    }
    const QString value = toQString(*placeholder.value);
    argument += value;
    // A null value replaces an earlier problem, while a file that does not exist is recorded only
    // when no problem is set yet. The value is checked alone, without the text around it in the
    // argument.
    if (mustExist && problem.isEmpty() && !QFileInfo(value).isFile()) {
        StrStoreW shown(*placeholder.value);
        shown.shortenWithEllipsis(-60);
        problem.setString(u"file does not exist: ");
        problem.append(shown);
    }
}

// One pass from left to right, so inserted values are not searched for placeholders again. "%%1"
// gives the plain text "%1", because the second "%" is skipped before the "1" is read; "%3" and a
// "%" at the end stay as they are.
QString expandArgument(const QString &token, const InserterPlaceholder &document,
                       const InserterPlaceholder &selection, bool mustExist, StrStoreW &problem)
{
    QString argument;
    for (qsizetype i = 0; i < token.size(); ++i) {
        const QChar next = i + 1 < token.size() ? token[i + 1] : QChar();
        if (token[i] != u'%' || (next != u'%' && next != u'1' && next != u'2')) {
            argument += token[i];
            continue;
        }
        ++i;
        if (next == u'%')
            argument += u'%';
        else
            putValue(argument, next == u'1' ? document : selection, mustExist, problem);
    }
    return argument;
}

} // namespace

bool buildInserterLaunch(const ticlass::tiextraclass &extra, const InserterPlaceholder &document,
                         const InserterPlaceholder &selection, InserterLaunch &launch,
                         StrStoreW &problem)
{
    problem.setString(u"");
    launch.target = extra.shellexecute != nullptr ? toQString(*extra.shellexecute) : QString();
    launch.arguments.clear();
    if (extra.shellparams == nullptr)
        return true;
    const bool mustExist = (extra.shellflags & ticlass::tiextraclass::kPathsMustExist) != 0;
    for (const QString &token : QProcess::splitCommand(toQString(*extra.shellparams)))
        launch.arguments += expandArgument(token, document, selection, mustExist, problem);
    return problem.isEmpty();
}

bool startInserterLaunch(const InserterLaunch &launch)
{
    if (launch.target.isEmpty())
        return false;
    DesktopLauncher &launcher = desktopLauncher();
    const QFileInfo file(launch.target);
    // An existing file wins over an address, even when its name looks like one with a scheme.
    if (launch.arguments.isEmpty() && !file.exists() &&
        PathProcessorW::hasScheme(reinterpret_cast<const char16_t *>(launch.target.utf16())))
        return launcher.openUrl(QUrl(launch.target));
    // Folders are tested apart because they can carry the executable permission too. Any argument
    // rules out opening as a document, so the target is then started as a program.
    if (launch.arguments.isEmpty() && file.exists() && (file.isDir() || !file.isExecutable()))
        return launcher.openUrl(QUrl::fromLocalFile(file.absoluteFilePath()));
    return launcher.startDetached(launch.target, launch.arguments);
}
