#include "results/validatecommands.h"

#include "app/bridge/validatorfunctions.h"
#include "app/prgclass.h"
#include "foundation/strstorew.h"
#include "mainwindow/statustext.h"
#include "mainwindow/tvyxqeform.h"
#include "model/fileinfoclass.h"
#include "results/resultspane.h"
#include "results/resultswindow.h"

namespace {

void appendCount(std::u16string &text, int32_t count, const char16_t *noun)
{
    StrStoreW number;
    number.appendInt(count);
    text += number.view();
    text += u' ';
    text += StrStoreW::plural(noun, count).view();
}

int32_t resultCount(int32_t handle, int32_t id)
{
    return vyxFn.VyxGetIntegerEZ != nullptr ? vyxFn.VyxGetIntegerEZ(handle, id) : 0;
}

} // namespace

std::u16string validationSummaryText(const ValidationCounts &counts)
{
    std::u16string text;
    appendCount(text, counts.errors, u"error");
    text += u", ";
    appendCount(text, counts.warnings, u"warning");
    text += u", ";
    appendCount(text, counts.messages, u"message");
    text += u", ";
    appendCount(text, counts.comments, u"comment");
    text += u'.';
    return text;
}

ValidateCommands::ValidateCommands(TVYXQEForm &form, ResultsWindow &window)
    : m_form(form), m_window(window), m_pane(window.pane())
{
}

int ValidateCommands::ShowValidationSummary()
{
    if (!isProgramRunning())
        return 1;
    fileinfoclass *document = m_form.GetCurrentFileInfo();
    if (document == nullptr)
        return 2;
    const bool linksActive = m_pane.activeSheet() == ResultsSheet::Links;
    const int32_t handle = document->validationHandle();
    if (handle >= 0 && !linksActive) {
        const ValidationCounts counts{resultCount(handle, 6000), resultCount(handle, 6001),
                                      resultCount(handle, 6007), resultCount(handle, 6008)};
        const std::u16string text = validationSummaryText(counts);
        m_form.ShowStatusText(text.c_str(), StatusFlags::kProgress);
    } else if (linksActive) {
        m_window.resultTabs().updateLinkSummary(document, 1);
    } else {
        m_form.ShowStatusText(nullptr, StatusFlags::kClear);
    }
    return 0;
}
