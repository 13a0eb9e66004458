/*
 * Gives names to bits of one 32-bit settings word and reads them through has(). Most readers test
 * one bit, but messageWindow() passes two, so either is enough. Constants without a reader of
 * their own are tested by handing them to has().
 */
#pragma once

#include <cstdint>

// The bits of interfaceclass::Flags3 (value "Flags3" under Editor\Interface).
struct InterfaceFlags3
{
    static constexpr uint32_t kKeepTrailingBlanks = 0x1; // when Enter is pressed
    static constexpr uint32_t kLinksContentTypeColumn = 0x8;
    static constexpr uint32_t kMessageWindow = 0x20;
    static constexpr uint32_t kPasswordSecurity = 0x40; // web passwords typed, never remembered
    static constexpr uint32_t kLiveSpelling = 0x80;
    static constexpr uint32_t kWrapSymbol = 0x100;
    static constexpr uint32_t kMessageWindowForced = 0x800; // also sets kMessageWindow
    static constexpr uint32_t kFileToolbar = 0x4000;
    static constexpr uint32_t kStructurePanel = 0x02000000;
    static constexpr uint32_t kStrongAndEmKeys = 0x04000000; // Ctrl+B and Ctrl+I
    static constexpr uint32_t kOpenDocumentsPanel = 0x08000000;

    uint32_t word = 0;

    // With several bits in the mask, one match is enough; it does not ask for all of them.
    constexpr bool has(uint32_t bit) const { return (word & bit) != 0; }
    constexpr bool keepTrailingBlanks() const { return has(kKeepTrailingBlanks); }
    constexpr bool liveSpelling() const { return has(kLiveSpelling); }
    constexpr bool wrapSymbol() const { return has(kWrapSymbol); }
    // A word of 0x800 alone answers true here although 0x20 is clear: the mask is 0x820, and 0x800
    // & 0x820 is not zero.
    constexpr bool messageWindow() const { return has(kMessageWindow | kMessageWindowForced); }
    constexpr bool fileToolbar() const { return has(kFileToolbar); }
    constexpr bool structurePanel() const { return has(kStructurePanel); }
    constexpr bool strongAndEmKeys() const { return has(kStrongAndEmKeys); }
    constexpr bool openDocumentsPanel() const { return has(kOpenDocumentsPanel); }
};
