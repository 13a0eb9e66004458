#pragma once

#include "foundation/strstorew.h"

#include <cstdint>

class StringArrayStoreW;
class interfaceclass;

// The remembered field values of the open-from-the-web dialog. The lists belong to the
// interface settings for the program's life; user names live below Editor\ in the settings
// file, passwords only in the desktop's secret store.
struct OpenFromWebHistories
{
    explicit OpenFromWebHistories(interfaceclass &settings);

    StringArrayStoreW &addresses; // the lists are not owned
    StringArrayStoreW &agents;
    StringArrayStoreW &postData;
    StringArrayStoreW &languages;
    StringArrayStoreW &userNames;
    StringArrayStoreW &passwords;
};

// Stored list versions.
constexpr int32_t kAgentListVersion = 150209;
constexpr int32_t kPostDataListVersion = 150205;
constexpr int32_t kLanguageListVersion = 90191;

// A remembered value longer than this is not kept: a hand-edited settings file must not fill
// the drop-downs with megabytes, and a cut address or body would be a different one.
constexpr uint32_t kMaxHistoryEntryLength = 16384; // UTF-16 code units

// "(not specified)": no agent or no Accept-Language header is sent.
constexpr const char16_t *kNotSpecified = u"(not specified)";
// "(none)": no POST data; the request is a GET.
constexpr const char16_t *kNoPostData = u"(none)";

// Loads the four field histories, then the user names and passwords, each cut to its maximum
// count; what cannot be read stays empty.
void loadWebHistories(OpenFromWebHistories &lists);
// Reloads only the user names (settings file) and passwords (secret store).
void loadCredentialHistories(OpenFromWebHistories &lists);

// Saves one list to where it is kept; false when that failed. Passwords go to the secret store
// only; where none runs they are not remembered.
bool saveWebHistory(OpenFromWebHistories &lists, StringArrayStoreW &list);

// Puts the text at the front of the list, dropping an equal entry (with case) and cutting the
// list to its maximum. An empty text adds nothing and an overlong one is not remembered; both
// count as done. 0 when the list refused the text.
int addToWebHistory(StringArrayStoreW &list, const StrStoreW &text);

// The first-start entries of empty lists (not saved here): the languages, the agents (the
// program's own agent first) and "(none)" for the POST data.
void addWebHistoryDefaults(OpenFromWebHistories &lists);

// Brings an agent list stored by an older version up to date: room made at its end, the newer
// agents appended, the version set. True when it changed and must be saved.
bool upgradeAgentList(StringArrayStoreW &agents);
