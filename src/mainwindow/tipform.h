#pragma once

#include "app/startup/startupservices.h"

#include <QDialog>
#include <QPointer>

#include <cstdint>

class QCheckBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;

// The small window of the tips and of the one-time notices. With a tip table it steps through
// the tips and keeps "Show tips at startup"; without one it shows a notice whose "Do not show
// this again" is written into the caller's flag word. It stays on top and keeps its place.
class TQvTipForm : public QDialog, public TipWindow
{
    Q_OBJECT

public:
    // Notice mode; owner becomes the parent (null: a top-level window).
    explicit TQvTipForm(QWidget *owner);
    ~TQvTipForm() override;
    TQvTipForm(const TQvTipForm &) = delete;
    TQvTipForm &operator=(const TQvTipForm &) = delete;

    // Shows text once while bit is set in *flagWord (see NoticePolicy for the flags). With an
    // owner the notice is modal and goes when it closes; otherwise it stays until the user
    // closes it or the next notice replaces it.
    static void ShowNotice(QWidget *owner, const char16_t *text, uint32_t *flagWord, uint32_t bit,
                           uint32_t flags);
    // The notice window; null when there is none.
    static TQvTipForm *currentNotice() { return s_notice; }

    // TipWindow
    QWidget *widget() override { return this; }
    bool hasTipTable() override { return tips != nullptr; }
    // Tips mode from the built-in table, on the tip after currentIndex.
    void setTips(int currentIndex, bool showAtStartup) override;
    void prepareForShow() override;

    void showText(const char16_t *text);
    void showTip(int index);
    // Writes the check box and the placement back into the settings.
    void writeBack();
    void setVisible(bool visible) override;

    void NextTipButtonClick();
    void PreviousTipButtonClick();
    void OKBtnClick();

    const char16_t *const *tips = nullptr; // the tip table, ended by an empty tip; null: notice
    int tipIndex = 0;                      // of the tip shown
    int tipCount = 0;
    bool showAtStartup = true;
    QWidget *ownerForm = nullptr; // centred on it when set; not owned
    uint32_t *flagWord = nullptr; // the caller's; not owned; null in tips mode
    uint32_t noticeBit = 0;

    QLabel *TipImage = nullptr; // the controls are owned by the window
    QPlainTextEdit *TipTextBox = nullptr;
    QCheckBox *NotAgainCheckBox = nullptr;
    QPushButton *PreviousTipButton = nullptr;
    QPushButton *NextTipButton = nullptr;
    QPushButton *OKBtn = nullptr;

public slots:
    void done(int result) override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    // The shown notice (for the tips) or the shown tips (for a notice); null when none.
    QWidget *otherWindow() const;

    static inline QPointer<TQvTipForm> s_notice;
};
