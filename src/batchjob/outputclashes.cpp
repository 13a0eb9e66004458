#include "batchjob/outputclashes.h"

#include "batchjob/batchwizardjobclass.h"
#include "batchjob/reportfilenames.h"
#include "batchjob/reportmanifest.h"
#include "platform/heldfolders.h"
#include "platform/pathnames.h"

#include <dirent.h>

#include <algorithm>
#include <string_view>
#include <utility>

namespace {

// An output by the file it names: its folder with links resolved, and its name; a report by
// the name its pages take (".xml" becomes ".html").
struct NamedOutput
{
    const RunFile *file = nullptr; // not owned
    std::string folder;
    std::string name;
    bool isReport = false;
};

std::vector<NamedOutput> namedFiles(const std::vector<RunFile> &outputs)
{
    std::vector<NamedOutput> named;
    for (const RunFile &output : outputs) {
        // The run's own streams write over nothing and beside nothing.
        if (isRunStream(output.path))
            continue;
        NamedOutput file{&output, {}, {}, output.what == kReportFileOutput};
        std::string real = realNamedFile(output.path);
        if (file.isReport)
            real = pathToBytes(
                BatchWizardJobClass::reportFileNamed(StrStoreW(pathToUtf16(real).c_str())).view());
        file.folder = folderOfPath(real);
        file.name = fileNameOfPath(real);
        named.push_back(std::move(file));
    }
    return named;
}

std::u16string shown(const RunFile &file)
{
    return u"the " + file.what + u" \"" + printablePath(file.path) + u"\"";
}

// What the file name is among the files output writes in its folder besides itself; empty when
// it is none of them.
std::u16string roleBeside(const NamedOutput &output, const std::string &name)
{
    if (name == output.name)
        return {};
    if (!output.isReport)
        return fileNameOfPath(ReportManifest::recordPathFor(output.name)) == name ? u"the record"
                                                                                  : u"";
    if (fileNameOfPath(ReportManifest::pathFor(".", output.name)) == name)
        return u"the list of pages";
    if (fileNameOfPath(ReportManifest::lockPathFor(output.name)) == name)
        return u"the lock file";
    return ReportFileNames::of(pathToUtf16(output.name)).roleOf(pathToUtf16(name));
}

// The reports another run keeps in folder, by their file names: each has its list of pages
// (".site.html.pages") or, while it runs or after a killed run, its lock (".site.html.lock")
// there. With the file that shows it.
std::vector<std::pair<std::string, std::string>> reportsKeptIn(const std::string &folder)
{
    std::vector<std::pair<std::string, std::string>> reports;
    DIR *listing = HeldFolders::list(folder);
    if (listing == nullptr)
        return reports;
    while (const dirent *entry = ::readdir(listing)) {
        const std::string_view name(entry->d_name);
        for (const std::string_view ending :
             {std::string_view(".pages"), std::string_view(".lock")})
            if (name.size() > ending.size() + 1 && name.front() == '.' && name.ends_with(ending))
                reports.emplace_back(name.substr(1, name.size() - ending.size() - 1), name);
    }
    ::closedir(listing);
    return reports;
}

} // namespace

std::u16string outputNamedLikeAnothersFile(const std::vector<RunFile> &outputs)
{
    const std::vector<NamedOutput> named = namedFiles(outputs);
    for (const NamedOutput &output : named)
        for (const NamedOutput &other : named) {
            if (&other == &output || other.folder != output.folder)
                continue;
            const std::u16string role = roleBeside(other, output.name);
            if (!role.empty())
                return shown(*output.file) + u" bears the name of " + role + u" of " +
                       shown(*other.file) + u"; each output needs a file of its own";
        }
    return {};
}

std::u16string outputNamedLikeAnotherReportsFile(const std::vector<RunFile> &outputs)
{
    const std::vector<NamedOutput> named = namedFiles(outputs);
    for (const NamedOutput &output : named) {
        for (const auto &kept : reportsKeptIn(output.folder)) {
            // Named, not bound: clang takes no structured binding into a lambda.
            const auto &report = kept.first;
            const auto &shownBy = kept.second;
            // This run's own report, wherever its outputs lie.
            if (std::any_of(named.begin(), named.end(), [&](const NamedOutput &file) {
                    return file.isReport && file.folder == output.folder && file.name == report;
                }))
                continue;
            const std::u16string other =
                u"the report \"" +
                printablePath((output.folder == "/" ? "" : output.folder) + "/" + report) +
                u"\" kept in the same folder (\"" + printableName(pathToUtf16(shownBy)) +
                u"\" is there)";
            const std::u16string theirs =
                ReportFileNames::of(pathToUtf16(report)).roleOf(pathToUtf16(output.name));
            if (!theirs.empty())
                return shown(*output.file) + u" bears the name of " + theirs + u" of " + other +
                       u"; give one of them another name";
            if (!output.isReport)
                continue;
            const std::u16string ours =
                ReportFileNames::of(pathToUtf16(output.name)).roleOf(pathToUtf16(report));
            if (!ours.empty())
                return shown(*output.file) + u" would write " + ours + u" as \"" +
                       printableName(pathToUtf16(report)) + u"\", the name of " + other +
                       u"; give one of them another name";
        }
    }
    return {};
}
