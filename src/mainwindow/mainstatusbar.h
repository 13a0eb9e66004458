#pragma once

#include "mainwindow/statusoutput.h"

#include <QStatusBar>

#include <functional>

class QLabel;

// The main window's status bar: the caret position, INS/OVR, the document's state and the
// status text, in this order with separators between them.
class MainStatusBar : public QStatusBar, public StatusBarPort
{
    Q_OBJECT

public:
    explicit MainStatusBar(QWidget *parent);

    void setStatusText(std::u16string_view text, StatusEmphasis emphasis) override;
    void clearStatusText() override;
    void setField(Field field, std::u16string_view text) override;
    bool isStatusBarVisible() const override { return isVisible(); }
    void setWindowCaption(std::u16string_view text) override;
    void beep() override;
    uint32_t tickCount() override;

    // Replaces the clock of tickCount (milliseconds); empty: the system's steady clock.
    void setClock(std::function<uint32_t()> clock) { m_clock = std::move(clock); }

    QLabel *DocLocationStatusBarLabel = nullptr;  // owned by the bar
    QLabel *EditorStatusBarInsOvrLabel = nullptr; // owned by the bar
    QLabel *DocModifiedStatusBarLabel = nullptr;  // owned by the bar
    QLabel *StatusTextStatusBarLabel = nullptr;   // owned by the bar

private:
    QLabel *addItem(const char *name, const QString &text, int stretch);
    void addSeparator();
    void showNow(QLabel *label);

    std::function<uint32_t()> m_clock;
};
