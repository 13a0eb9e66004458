#pragma once

#include "foundation/strstorew.h"

#include <cstdint>

// Functions on texts that are local paths or URLs, both with '/': resolving a
// relative reference against a base, collapsing dot segments and cutting paths
// and URLs into parts. Nothing here touches the file system.
class PathProcessorW
{
public:
    // Flags of resolveRelativePath.
    static constexpr uint32_t kLocalPath = 0x1;       // local path; wins over kUrl
    static constexpr uint32_t kUrl = 0x2;             // URL
    static constexpr uint32_t kDropBaseFile = 0x4;    // drop the base's last component
    static constexpr uint32_t kReferenceLocal = 0x8;  // a reference without scheme is local
    static constexpr uint32_t kKeepBase = 0x10;       // a reference without scheme gives the base
    static constexpr uint32_t kFragmentOnFile = 0x20; // with 4: "#x" keeps the base's file
    static constexpr uint32_t kDetectSeparator = 0x80;

    // Returns 0, -1 (a ".." above the root) or -3 (dot segments that cannot be
    // collapsed); out is empty on failure. Throws without flag 1 or 2.
    static int resolveRelativePath(StrStoreW &out, const char16_t *base, const char16_t *relative,
                                   uint32_t flags);
    // A reference beginning "//" against a local path or a URL base; out stays
    // empty for any other base.
    static void resolveNetworkPath(StrStoreW &out, const StrStoreW &base,
                                   const StrStoreW &reference, int *status);
    // Mode 1 local path, 2 URL (any other mode throws). *status is -2 when a ".."
    // has nothing to remove (out is then empty), else 0.
    static void collapseDotSegments(StrStoreW &out, const char16_t *text, int mode, int *status);
    // The text after the last '/' (with slash: after the last '/' or ':') and true;
    // the whole path and false when there is none.
    static bool getFileNamePart(StrStoreW &out, const char16_t *path, bool slash);
    // The last path segment of a URL before its query (a final '/' included); flag 2
    // also cuts a fragment.
    static void getLastUrlSegment(StrStoreW &out, const char16_t *url, uint32_t flags);
    // out may hold url itself in these two.
    static void stripFragment(StrStoreW &out, const char16_t *url);
    static void stripQuery(StrStoreW &out, const char16_t *url);
    // A ':' before any '/', '\' and the end, after trimming.
    static bool hasScheme(const char16_t *text);
    // The path, without its query, ends with the local separator.
    static bool endsWithSeparator(const char16_t *path);
    // An absolute local path that does not end with the separator.
    static bool isLocalFilePath(const char16_t *text);
    // An absolute local path: "/..." but not "//...". Flag 1 or 2 asks for it.
    static bool isDrivePath(const char16_t *text, uint32_t flags);
    // "file:/..." becomes the local path after it, keeping one leading '/'; no
    // percent-decoding. False and unchanged for other texts.
    static bool fileUrlToPath(StrStoreW &text);
};
