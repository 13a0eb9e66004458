#pragma once

#include "app/services/resultsservices.h"
#include "foundation/pointerarraymanagert.h"

#include <QDialog>

class QCheckBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QsciScintilla;

// The small window that follows one web fetch: a title line, a busy bar, the numbered log of
// the exchange, Cancel while it runs and Close when it is done. It closes itself when done if
// the user asked for that (never after a failure) and can stay above other windows without
// taking the focus. Closed windows are only hidden and queued on the closed-window list; the
// main window's idle pass deletes them, never while a fetch still points at the window.
class TUpdateCheckForm : public QDialog, public FetchProgressWindow
{
    Q_OBJECT

public:
    // owner becomes the parent; the placement comes back from the settings.
    explicit TUpdateCheckForm(QWidget *owner);
    // Tells an attached request that its window is gone.
    ~TUpdateCheckForm() override;
    TUpdateCheckForm(const TUpdateCheckForm &) = delete;
    TUpdateCheckForm &operator=(const TUpdateCheckForm &) = delete;

    // Where a closed window is queued (it then owns the window); not owned; null: it is only
    // hidden.
    void setClosedWindowList(PointerArrayManagerT<QWidget> *list) { m_closedWindows = list; }

    // FetchProgressWindow
    void setMainLabel(const char16_t *text) override;
    void setCaption(const char16_t *text) override;
    void attachRequest(fileinfoextraclass *request) override;
    void addLogLine(const char16_t *line) override;
    // End of work, once: the log read-only, Close enabled and focused, " DONE" in the title
    // line, the bar full.
    void markDone() override;
    // markDone, then closes by the settings or stays shown (on top when asked).
    void finish() override;
    // Shows the window without taking the focus.
    void show() override;
    QWidget *widget() override { return this; }

    void addLogLineFromUnicodeString(const QString &line);
    bool isDone() const { return m_done; }
    bool keepsOnTop() const { return m_keepOnTop; }
    fileinfoextraclass *request() const { return m_request; }

    void CloseBtnClick();
    void CancelBtnClick();
    void AutoCloseCheckBoxClick();
    void KeepOnTopCheckBoxClick();
    // The check box from the close-when-done setting.
    void syncAutoCloseBox();
    // Stores the placement while the window shows.
    void savePlacement();

    QLabel *MainLabel = nullptr; // the controls are owned by the window
    QProgressBar *AdvProgressBar1 = nullptr;
    QsciScintilla *ProgressEdit = nullptr;
    QWidget *BottomPanel = nullptr;
    QCheckBox *AutoCloseCheckBox = nullptr;
    QCheckBox *KeepOnTopCheckBox = nullptr;
    QPushButton *CloseBtn = nullptr;
    QPushButton *CancelBtn = nullptr;

public slots:
    // Esc: Cancel while the fetch runs, Close once it is done.
    void reject() override;

protected:
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void buildControls();
    void setUpLog();
    bool isSynchronous() const;
    // Hands the hidden window to the closed-window list.
    void queueForDeletion();

    fileinfoextraclass *m_request = nullptr;                  // not owned; null: none
    PointerArrayManagerT<QWidget> *m_closedWindows = nullptr; // not owned
    bool m_done = false;
    bool m_keepOnTop = false;
    bool m_shown = false;           // the first show has set the buttons up
    bool m_closeWhenDetached = false; // closed while a fetch still pointed at it
};
