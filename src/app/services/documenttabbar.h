#pragma once

class fileinfoclass;

// A bar of document tabs as the core and the model see it: each tab carries the record of the
// document it shows. The main window wraps each of its tab controls in one.
class DocumentTabBar
{
public:
    virtual ~DocumentTabBar() = default;

    virtual int count() const = 0;
    // -1 when no tab is selected.
    virtual int currentIndex() const = 0;
    // The record the tab at index carries; null outside 0..count-1.
    virtual fileinfoclass *tabDocument(int index) const = 0;
};
