#pragma once

class QMainWindow;
class QvRegistryExW;

// Where the window's toolbars and panels stand, kept under Editor\Interface beside the
// settings: the window's own state blob, its version and the names of the panels it holds.
class WindowLayoutStore
{
public:
    static constexpr int kVersion = 1;

    // Writes the arrangement; false when the registry refused.
    static bool save(const QMainWindow &window, QvRegistryExW &registry);
    // Puts back a stored arrangement; which bars and panels show stays as it was. False,
    // leaving the window as it is, when none is stored or it is damaged, of another version,
    // or names a panel the window no longer has.
    static bool restore(QMainWindow &window, QvRegistryExW &registry);
};
