#pragma once

#include "foundation/strstorew.h"

#include <cstdint>

class QWidget;

// The maker's web site; help and question pages live under it.
inline constexpr const char16_t *kMakerWebSite = u"https://www.brindlecote.example";
// The MakerWebSite setting, else kMakerWebSite; never ends with "/".
StrStoreW makerWebSite();
// The version and edition that help and question pages are asked for.
inline constexpr const char16_t *kHelpVersionText = u"15.0401 Pro";

// OpenDocument flags.
inline constexpr uint32_t kOpenLocalFile = 0x1;

// Opens a document or address with the desktop's program for it; a failure shows the plain
// error box naming the text as given. Local paths and file, http, https, ftp and mailto
// addresses are opened; anything else is refused with the same box.
bool OpenDocument(QWidget *window, const char16_t *text, uint32_t flags);
// Opens the help page of a topic: the documentation folder's page for it when there is one,
// else the maker's online help page (through the validator library while it is loaded).
// 1 when an attempt was made; 0 for a negative id or an empty topic.
int OpenHelpPage(int id, const char16_t *topic);
// Opens the maker's question form.
void OpenAskQuestionPage();
