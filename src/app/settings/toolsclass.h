#pragma once

#include "foundation/strstorew.h"

#include <cstdint>

// The drag-and-drop tool settings (key "Software\Brindlecote\Tessaline v4\Editor\Tools").
class toolsclass
{
public:
    // Flags40 bit: the default-tool dialog shows whenever files are dropped for the tool.
    static constexpr uint32_t kShowToolDialog = 0x1;

    int32_t DefaultDragAndDropTool = 1; // value "DefaultDragAndDropTool"
    uint32_t Flags40 = 0x3fff0001;      // value "Flags40"
    StrStoreW LastToolFile;             // value "LastToolFile"
    StrStoreW LastValidateToolFile;     // value "LastValidateToolFile"
};
