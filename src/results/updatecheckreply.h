#pragma once

#include "foundation/strstorew.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class QvTDInfo;
class QWidget;

// Flag word of an update check, as sent in the query key "flags".
struct UpdateCheckFlags
{
    static constexpr uint32_t kForced = 0x1;
    static constexpr uint32_t kHelpMenu = 0x4;
    static constexpr uint32_t kAboutBox = 0x8;
    static constexpr uint32_t kQueuedAsk = 0x60;    // "-CheckForUpdates" after Yes
    static constexpr uint32_t kQueued = 0x40;       // "-CheckForUpdates2"
    static constexpr uint32_t kQueuedForced = 0x43; // "-CheckForUpdates3"
    static constexpr uint32_t kAlways = 0x80 | 0x200 | 0x800;
    static constexpr uint32_t kQuiet = 0x8000; // the quick reply's check
    static constexpr uint32_t kAutoUpdate = 0x10000;
};

// Who asked for a check, beyond the flags the caller passes.
enum class UpdateCheckSender { None, HelpMenu, AboutBox };

// The flag word of a check: the caller's flags, the sender's bit, the bits always sent, and
// kAutoUpdate when automatic updates may run.
uint32_t updateCheckFlagWord(uint32_t flags, UpdateCheckSender sender, bool autoUpdateAllowed);

// The request address: the server's base address, the path and the query keys in their order
// (version, configversion, flags, force).
StrStoreW updateCheckUrl(const StrStoreW &server, const StrStoreW &configVersion, uint32_t flags);

// A downloadable update the reply announced (only read with kAutoUpdate).
struct AnnouncedUpdate
{
    StrStoreW downloadUrl; // empty unless it was an https address
    int32_t version = 0;
    StrStoreW description;
};

// What a reply may do to the user; the program shows real boxes, tests record them.
class UpdateReplyHost
{
public:
    enum class Box { Information, Error, Question };
    virtual ~UpdateReplyHost() = default;
    // A box dressed by the extras (which it may update); a question answers IDYES or IDNO.
    virtual int showBox(Box kind, const StrStoreW &text, QvTDInfo &extras) = 0;
    // Opens an http or https address in the browser.
    virtual void openAddress(const StrStoreW &address) = 0;
    virtual void showStatus(const StrStoreW &text, uint32_t flags) = 0;
    // Library integer 16017 = 16 at the start of a reply; nothing without the library.
    virtual void replyStarted() = 0;
};

// A hostile reply must not queue thousands of modal boxes.
constexpr int kMaxReplyBoxes = 8;

// Reads the reply's lines: boxes, addresses to open, the extras that dress the boxes and, with
// kAutoUpdate, the announced update (filled into update, made when absent). Keys are matched
// without case, "=" included; lines of no key are ignored; a No to a question skips the next
// line. Server texts are shown as plain text; only http and https addresses are opened.
void processUpdateCheckReply(UpdateReplyHost &host, QWidget *ownerWindow,
                             const std::vector<std::u16string> &lines, uint32_t flags,
                             std::optional<AnnouncedUpdate> &update);

// The reply's bytes as UTF-8 text cut into lines at CR, LF, CR LF and LF CR.
std::vector<std::u16string> updateReplyLines(const char *bytes, int64_t count);

// The quick check's reply, read before it changes anything.
struct QuickUpdateReply
{
    bool hasNotice = false;   // the text held "::"
    StrStoreW notice;         // after the first "::"
    uint32_t statusFlags = 0; // ShowStatusText flags: 0x68 plus beep 0x10 and box 0x80
    bool freeUpdate = false;  // ":FREEUPDATEAVAIL:" among the markers
};
// Empty text: nothing (hasNotice false, and the caller does nothing at all).
QuickUpdateReply parseQuickUpdateReply(const StrStoreW &text);
