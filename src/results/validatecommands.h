#pragma once

#include <cstdint>
#include <functional>
#include <string>

class ResultsPane;
class ResultsWindow;
class TVYXQEForm;
class fileinfoclass;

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

// What Validate All counted, for its totals box.
struct ValidateAllTotals
{
    int32_t validated = 0;
    int32_t notValidated = 0; // not checkable, or the check failed
    int32_t withErrors = 0;
    int32_t withWarnings = 0;
    int64_t errors = 0;
    int64_t warnings = 0;
};
// The six lines of the totals box, joined by "\n".
std::u16string validateAllTotalsText(const ValidateAllTotals &totals);

// The validate commands of the main window: Validate, Validate All, the Batch Wizard
// hand-over, Revalidate Last, the validation modes of the Validate drop-down, and the status
// summary of a document's counts.
class ValidateCommands
{
public:
    // ValidateIt options.
    static constexpr uint32_t kCurrentDocument = 0x1; // with the full interactive handling
    static constexpr uint32_t kGivenDocument = 0x2;
    static constexpr uint32_t kFromValidateAll = 0x4;
    static constexpr uint32_t kQuietly = 0x8; // with kGivenDocument, even the current one
    static constexpr uint32_t kKeepFocus = 0x40;
    // ValidateWithBatchWizard's choice.
    static constexpr int kWizardCurrent = 1;
    static constexpr int kWizardAll = 2;

    // The document check: ValidateDocument's arguments and result.
    using DocumentValidator = std::function<int(fileinfoclass *, int32_t mode, uint32_t options)>;

    ValidateCommands(TVYXQEForm &form, ResultsWindow &window);
    ValidateCommands(const ValidateCommands &) = delete;
    ValidateCommands &operator=(const ValidateCommands &) = delete;

    // Replaces the document check (tests); an empty one puts the library's back.
    void setDocumentValidator(DocumentValidator validator);

    void ToolsValidateClick();
    // -2 while the program ends, 1 when the current document was empty, else 0. Throws
    // std::logic_error for kGivenDocument without a document.
    int ValidateIt(fileinfoclass *document, uint32_t options, int32_t mode);
    void ToolsValidateAllClick();
    void ValidateAll();
    void ToolsValidateWithBatchWizardClick();
    void ToolsValidateAllWithBatchWizardClick();
    void ValidateWithBatchWizard(int which);
    void RevalidateLastDocument1Click();
    void ValidateModeClick(int32_t mode);
    // 1 while the program ends, 2 without a current document, else 0.
    int ShowValidationSummary();
    void ShowBeginnerValidateNotice();
    // Stops a running Validate All after the document being checked (the Esc key does).
    void stopValidateAll() { m_stopRequested = true; }

private:
    bool hasStarted() const;
    // ValidateIt's part for the current document: 1 when it is empty, else 0.
    int validateCurrent(uint32_t options, uint32_t jobOptions, int32_t mode);
    void showValidateAllTotals(const ValidateAllTotals &totals);
    // Between two documents of Validate All: paints and takes the Esc key; false to stop.
    bool keepGoing();

    TVYXQEForm &m_form;
    ResultsWindow &m_window;
    ResultsPane &m_pane;
    DocumentValidator m_validator;
    int m_validateCommands = 0; // Validate and Validate All commands given in this run
    bool m_fullNoticeShown = false;
    int m_lastJobResult = 0;      // of the last document check ValidateIt ran
    bool m_validatingAll = false; // Validate All is running: no second one
    bool m_stopRequested = false;
};
