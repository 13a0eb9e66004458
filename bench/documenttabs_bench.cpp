// Opening many files into tabs: 100 and 1,000 small pages named on one command line (the
// program's own command handling: each file looked for among the documents already open, each
// opened into its tab, the last one shown) into a fresh, shown main window, in alternating
// turns. Opening ten times as many files should take about ten times as long: the ratio of the
// two medians shows whether any step grows with the number of documents already open. The same
// for files opened one by one, each shown as it opens (as a command line that validates each
// does). Then the 1,000 files dropped onto the window against their command-line opening: the
// drop's progress text should cost little on top.
#include "app/addnewfiletabparmclass.h"
#include "app/prgclass.h"
#include "app/qstringadapter.h"
#include "app/startup/commandqueue.h"
#include "app/startup/startupservices.h"
#include "app/volatileclass.h"
#include "benchtiming.h"
#include "editor/editorinstallation.h"
#include "foundation/pointerarraymanagert.h"
#include "model/fileinfoclass.h"
#include "mainwindow/documenttabscontroller.h"
#include "mainwindow/tvyxqeform.h"
#include "support/sandboxenv.h"

#include <QApplication>
#include <QTemporaryDir>

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kTurns = 3;
constexpr int kFewFiles = 100;
constexpr int kManyFiles = 1000;

std::vector<std::string> writePages(const std::string &folder, int count)
{
    std::vector<std::string> paths;
    for (int i = 0; i < count; ++i) {
        paths.push_back(folder + "/page" + std::to_string(i) + ".html");
        std::ofstream out(paths.back(), std::ios::binary);
        out << "<!DOCTYPE html>\n<html><head><title>Page " << i
            << "</title></head>\n<body><p>Some text of page " << i << ".</p></body></html>\n";
    }
    return paths;
}

enum class Way { CommandLine, EachShown, Drop };

// Opens every path into a new window; the time of the opening alone.
bench::Sample openAll(const std::vector<std::string> &paths, Way way = Way::CommandLine)
{
    auto root = std::make_unique<prgclass>();
    EditorInstallation editor;
    auto form = std::make_unique<TVYXQEForm>(editor);
    CloseSplashWindow();
    prg->runtime->startupCompleted = true;
    form->show();
    QStringList names;
    std::u16string command;
    for (const std::string &path : paths) {
        names.append(QString::fromStdString(path));
        command += u"\"" + names.back().toStdU16String() + u"\" ";
    }
    const bench::Sample sample = bench::measure([&] {
        switch (way) {
        case Way::Drop:
            form->documentTabsController()->OpenDroppedFiles(names);
            break;
        case Way::CommandLine:
            prg->runtime->postCommand(command.c_str(), volatileclass::kCommandAppend);
            ProcessQueuedCommands();
            break;
        case Way::EachShown:
            for (const QString &name : names) {
                AddNewFileTabParmClass request;
                assignQString(request.fileName, name);
                request.openFlags = AddNewFileTabParmClass::kOpenFromCommand;
                form->AddNewFileTab(request);
            }
            break;
        }
    });
    const int failed = static_cast<int>(paths.size()) -
                       static_cast<int>(prg->runtime->documents.get()->getCount());
    if (failed > 0)
        std::fprintf(stderr, "%d files did not open\n", failed);
    form.reset();
    root.reset();
    return sample;
}

} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir sandbox;
    if (!useSandboxEnvironment(sandbox))
        return 1;
    QApplication application(argc, argv);

    const std::string folder = sandbox.path().toStdString();
    const std::vector<std::string> many = writePages(folder, kManyFiles);
    const std::vector<std::string> few(many.begin(), many.begin() + kFewFiles);
    openAll(few); // warm caches for both sides
    std::vector<bench::Sample> fewSamples;
    std::vector<bench::Sample> manySamples;
    std::vector<bench::Sample> fewShownSamples;
    std::vector<bench::Sample> manyShownSamples;
    std::vector<bench::Sample> dropSamples;
    for (int turn = 0; turn < kTurns; ++turn) {
        fewSamples.push_back(openAll(few));
        manySamples.push_back(openAll(many));
        fewShownSamples.push_back(openAll(few, Way::EachShown));
        manyShownSamples.push_back(openAll(many, Way::EachShown));
        dropSamples.push_back(openAll(many, Way::Drop));
    }
    bench::printMedians("command line of 100 files:      ", fewSamples);
    bench::printMedians("command line of 1000 files:     ", manySamples);
    bench::printMedians("100 files, each shown:          ", fewShownSamples);
    bench::printMedians("1000 files, each shown:         ", manyShownSamples);
    bench::printMedians("drop 1000 files:                ", dropSamples);
    std::printf("each shown, 1000 files / 100 files: %.2f\n",
                bench::medianWall(manyShownSamples) / bench::medianWall(fewShownSamples));
    std::printf("drop 1000 files / command line of 1000 files: %.2f\n",
                bench::medianWall(dropSamples) / bench::medianWall(manySamples));
    std::printf("ratio (1000 files / 100 files): %.2f (10 when the time per file stays the same)\n",
                bench::medianWall(manySamples) / bench::medianWall(fewSamples));
    return 0;
}
