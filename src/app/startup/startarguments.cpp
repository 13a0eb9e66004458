/*
 * Sorts start-up arguments in two independent ways, both working on lists of UTF-16 strings. One
 * reads a batch command without changing the list, matching options against a fixed table and
 * recording where the path and each value stood. The other removes the switches it recognises, so
 * that the caller is left with the remaining arguments.
 */
#include "app/startup/startarguments.h"

#include "platform/charclass.h"

#include <algorithm>
#include <utility>

namespace {

constexpr WindowBatchOption kWindowBatchOptions[] = {
    {u"--report", BatchWizardServices::ListOption::ReportFile},
    {u"--css", BatchWizardServices::ListOption::StyleSheetFile},
    {u"--footer", BatchWizardServices::ListOption::FooterFile},
    {u"--functions", BatchWizardServices::ListOption::FunctionsFiles},
    {u"--allow-modify", std::nullopt},
};

} // namespace

// Matches the whole name, case included. The result points into the static table and stays valid;
// null means an unknown name.
const WindowBatchOption *windowBatchOption(std::u16string_view name)
{
    for (const WindowBatchOption &option : kWindowBatchOptions)
        if (name == option.name)
            return &option;
    return nullptr;
}

BatchCommand parseBatchCommand(const std::vector<std::u16string> &arguments, size_t first)
{
    BatchCommand command;
    for (size_t i = first; i < arguments.size(); ++i) {
        const std::u16string &argument = arguments[i];
        if (const WindowBatchOption *option = windowBatchOption(argument)) {
            BatchCommand::Option given{argument, {}, 0};
            // A value is taken unseen, even if it looks like an option: "--css --footer" makes
            // "--footer" the style sheet. As the last argument, the option keeps an empty value
            // and index 0.
            if (option->listOption && i + 1 < arguments.size()) {
                given.valueIndex = ++i;
                given.value = arguments[i];
            }
            // Index 0 stands for no path yet, so the first candidate wins and later ones are
            // dropped. Unknown "--" options are skipped, but a bare "--" counts as a path.
            command.options.push_back(std::move(given));
        } else if (command.pathIndex == 0 &&
                   !(argument.size() > 2 && argument.starts_with(u"--"))) {
            command.path = argument;
            command.pathIndex = i;
        }
    }
    return command;
}

StartSwitches takeStartSwitches(std::vector<std::u16string> &arguments)
{
    StartSwitches switches;
    const auto take = [&arguments](const char16_t *name) {
        const auto matches = [name](const std::u16string &argument) {
            return compareNoCase(argument.c_str(), name) == 0;
        };
        const auto kept = std::remove_if(arguments.begin(), arguments.end(), matches);
        const bool found = kept != arguments.end();
        arguments.erase(kept, arguments.end());
        return found;
    };
    // These go first, from any position, so that they cannot hide a leading option behind them.
    switches.quietStart = take(u"-quietstart");
    switches.minimize = take(u"-minimize");
    struct LeadingOption
    {
        const char16_t *name;
        std::optional<std::u16string> StartSwitches::*value;
    };
    static constexpr LeadingOption kLeadingOptions[] = {
        {u"inifile", &StartSwitches::optionsFile},
        {u"msgwindow", &StartSwitches::messageWindowCaption},
    };
    for (bool taken = true; taken && !arguments.empty();) {
        taken = false;
        for (const LeadingOption &option : kLeadingOptions) {
            const std::u16string &first = arguments.front();
            const size_t length = textLength(option.name);
            // The value may be joined on: "-inifilea.ini" has 13 characters, more than the name's
            // 7, and leaves "a.ini".
            if (first.size() <= length || first[0] != u'-' ||
                compareNoCaseN(first.c_str() + 1, option.name, length) != 0)
                continue;
            std::u16string_view value = std::u16string_view(first).substr(1 + length);
            while (!value.empty() && isSpaceChar(value.front()))
                value.remove_prefix(1);
            while (!value.empty() && isSpaceChar(value.back()))
                value.remove_suffix(1);
            size_t used = 1;
            if (value.empty() && arguments.size() > 1)
                value = arguments[used++];
            // Copied before the erase, since the view points into the list. A repeated option
            // overwrites the earlier value.
            switches.*option.value = std::u16string(value);
            arguments.erase(arguments.begin(), arguments.begin() + std::ptrdiff_t(used));
            taken = true;
            break;
        }
    }
    return switches;
}
