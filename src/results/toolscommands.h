#pragma once

#include <cstdint>

class TVYXQEForm;

// The Tools menu: the validator library's text tools run on the current document (its output
// replaces the text, the old text kept for Undo Last Major Change), the file converter, the
// tools' options and the Batch Wizard.
class ToolsCommands
{
public:
    explicit ToolsCommands(TVYXQEForm &form);
    ToolsCommands(const ToolsCommands &) = delete;
    ToolsCommands &operator=(const ToolsCommands &) = delete;

    void bind();

    void ToolsLowercaseClick();
    void ToolsUppercaseClick();
    void ToolsStripClick();
    void ToolsTemplateClick();
    void ToolsQuoteClick();
    void ToolsTidyClick();
    void ToolsTidyNoDialogClick();
    // Asks for a file ("Select File to Convert") and converts it on disk.
    void ToolsConvertClick();
    void ToolsToolsOptionsClick();
    void ToolsBatchWizardClick();

private:
    // Runs the tool on the current document, then the title follows its new state.
    void runTool(int32_t jobCode);
    bool hasStarted() const;

    TVYXQEForm &m_form;
};
