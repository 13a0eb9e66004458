#pragma once

#include "app/services/documenttabbar.h"

#include <QPointer>

class CachedTabBar;
class QTabBar;

// A tab control of the main window as a bar of document tabs: each tab's data is the address of
// the record it shows (as quintptr, the form the window's document tabs read). The TColor tints
// the tab's text; the modified image is the tab's icon. Holding change reports blocks the control's
// signals (as a signal blocker would, across calls), so removing or selecting tabs meanwhile does
// not reach the window's tab-change handler.
class DocumentTabControl : public DocumentTabBar
{
public:
    explicit DocumentTabControl(QTabBar *tabs); // not owned; may go first
    DocumentTabControl(const DocumentTabControl &) = delete;
    DocumentTabControl &operator=(const DocumentTabControl &) = delete;
    ~DocumentTabControl() override;

    QTabBar *tabs() const { return m_tabs; }

    int count() const override;
    int currentIndex() const override;
    fileinfoclass *tabDocument(int index) const override;
    int addTab(const char16_t *caption, const char16_t *hint, uint32_t colour,
               fileinfoclass *document) override;
    void setTabDocument(int index, fileinfoclass *document) override;
    void setTabTexts(int index, const char16_t *caption, const char16_t *hint) override;
    void setTabModified(int index, bool modified) override;
    void setTabColour(int index, uint32_t colour) override;
    void removeTab(int index) override;
    void setCurrentIndex(int index) override;
    bool holdChangeReports(bool hold) override;

private:
    bool isTab(int index) const;
    void releaseHold();
    // The bar as one that keeps its tabs' sizes (and must hear of changes); null otherwise.
    CachedTabBar *cachedBar() const;

    QPointer<QTabBar> m_tabs;
    // While held, the control's signals are blocked; a control that goes first is not touched.
    bool m_held = false;
    bool m_wasBlocked = false; // the control's own blocking before the hold
};
