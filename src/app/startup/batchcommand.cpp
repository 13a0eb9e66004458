/*
 * Splits the arguments of a batch command into one path and a list of options. Each argument is
 * first looked up in the option table; an option that sets a list option takes the next argument
 * as its value. The first argument left over becomes the path, unless it is longer than "--" and
 * starts with it.
 */
#include "app/startup/batchcommand.h"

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
            // As the last argument, an option has no value to take; it is kept with an empty value
            // and index 0.
            if (option->listOption && i + 1 < arguments.size()) {
                given.valueIndex = ++i;
                given.value = arguments[i];
            }
            command.options.push_back(std::move(given));
        } else if (command.pathIndex == 0 &&
                   !(argument.size() > 2 && argument.starts_with(u"--"))) {
            // Index 0 stands for no path yet, so first must be at least 1 for later candidates to
            // be ignored.
            command.path = argument;
            command.pathIndex = i;
        }
    }
    return command;
}
