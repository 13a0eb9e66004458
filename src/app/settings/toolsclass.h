#pragma once

#include "foundation/strstorew.h"

#include <cstdint>

// The drag-and-drop tool settings (key "Software\Brindlecote\Tessaline v4\Editor\Tools").
class toolsclass
{
public:
    int32_t DefaultDragAndDropTool = 1; // value "DefaultDragAndDropTool"
    uint32_t Flags40 = 0x3fff0001;      // value "Flags40"
    StrStoreW LastToolFile;             // value "LastToolFile"
    StrStoreW LastValidateToolFile;     // value "LastValidateToolFile"
};
