#pragma once

#include <cstdint>

class TVYXQEForm;

// CopyOrExportMessages options.
namespace ResultsExport {
inline constexpr uint32_t kLinksToDocument = 0x1; // into a new untitled document
inline constexpr uint32_t kMessagesAsText = 0x2;  // to the clipboard
inline constexpr uint32_t kAsXml = 0x4;           // with kMessagesAsText
inline constexpr uint32_t kSelectedMessage = 0x8; // the selected message only, as text
inline constexpr uint32_t kBadLinksOnly = 0x10;
inline constexpr uint32_t kLinksAsCsv = 0x20;
} // namespace ResultsExport

// The current document's links into a new document, or its messages to the clipboard.
// -1 without a current document, -2 when no new document could be opened, -3 when the new
// document went missing, else 0.
int CopyOrExportMessages(TVYXQEForm &form, uint32_t options);
