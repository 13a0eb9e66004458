#pragma once

#include <cstdint>
#include <string>

class ResultsPane;
class ResultsWindow;
class TVYXQEForm;

// The four counts of a validation, as the status bar sums them up.
struct ValidationCounts
{
    int32_t errors = 0;
    int32_t warnings = 0;
    int32_t messages = 0;
    int32_t comments = 0;
};
// "1 error, 2 warnings, 0 messages, 1 comment."
std::u16string validationSummaryText(const ValidationCounts &counts);

// The validate commands of the main window: Validate, Validate All, the Batch Wizard
// hand-over, Revalidate Last, the validation modes of the Validate drop-down, and the status
// summary of a document's counts.
class ValidateCommands
{
public:
    ValidateCommands(TVYXQEForm &form, ResultsWindow &window);
    ValidateCommands(const ValidateCommands &) = delete;
    ValidateCommands &operator=(const ValidateCommands &) = delete;

    // 1 while the program ends, 2 without a current document, else 0.
    int ShowValidationSummary();

private:
    TVYXQEForm &m_form;
    ResultsWindow &m_window;
    ResultsPane &m_pane;
};
