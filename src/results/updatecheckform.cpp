/*
 * Builds and drives the progress window of one fetch, which moves from a Cancel phase to a Close
 * phase by enabling one button or the other. The fetch is attached with attachRequest(), log lines
 * are added, and finish() ends the work; markDone() makes the switch once. In the Close phase the
 * button, Esc and the title bar all lead to CloseBtnClick(), which hides the window and queues it
 * for deletion, or waits for the request to detach. Request and window point at each other, so the
 * destructor clears the request's pointer.
 */
#include "results/updatecheckform.h"

#include "app/prgclass.h"
#include "app/qstringadapter.h"
#include "app/settings/interfaceclass.h"
#include "app/settings/interfaceflags4.h"
#include "app/startup/startup.h"
#include "app/windows/windowplacement.h"
#include "app/windows/windowstate.h"
#include "model/fileinfoextraclass.h"

#include <Qsci/qsciscintilla.h>

#include <QCheckBox>
#include <QCloseEvent>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

interfaceclass *interfaceSettings()
{
    return prg != nullptr ? prg->interfaceSettings : nullptr;
}

bool closeWhenDone()
{
    const interfaceclass *settings = interfaceSettings();
    return settings != nullptr && (settings->Flags4 & InterfaceFlags4::kCloseProgressWhenDone);
}

// One entry is one numbered line: breaks and NULs inside it become blanks.
QString oneLogLine(QString line)
{
    for (QChar &c : line)
        if (c == u'\r' || c == u'\n' || c == u'\0')
            c = u' ';
    return line;
}

} // namespace

TUpdateCheckForm::TUpdateCheckForm(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("UpdateCheckForm"));
    setWindowTitle(QStringLiteral("Tessaline: Checking for Updates"));
    setModal(false);
    buildControls();
    setMinimumSize(500, 250);
    resize(542, 371);
    // Comes after resize(), so a stored placement replaces the default 542 by 371. The resizing of
    // the still hidden window stores nothing, as savePlacement() needs a visible one; otherwise
    // the default could overwrite the saved placement before it is read.
    if (interfaceclass *settings = interfaceSettings()) {
        (void)RestoreFormPlacement(settings->OpenFromWebProgressFormPosition, this);
        m_keepOnTop = (settings->Flags4 & InterfaceFlags4::kKeepProgressOnTop) != 0;
    }
}

TUpdateCheckForm::~TUpdateCheckForm()
{
    // The request may have been given another window since, so only a pointer to this one is
    // cleared.
    if (m_request != nullptr && m_request->progressWindow == this)
        m_request->progressWindow = nullptr;
}

void TUpdateCheckForm::buildControls()
{
    auto *layout = new QVBoxLayout(this); // the controls belong to the window
    MainLabel = new QLabel(QStringLiteral("Checking for updates, please wait..."), this);
    MainLabel->setTextFormat(Qt::PlainText);
    AdvProgressBar1 = new QProgressBar(this);
    AdvProgressBar1->setRange(0, 0); // busy until done
    AdvProgressBar1->setTextVisible(false);
    ProgressEdit = new QsciScintilla(this);
    setUpLog();

    BottomPanel = new QWidget(this);
    BottomPanel->setFixedHeight(50);
    auto *bottom = new QHBoxLayout(BottomPanel);
    auto *boxes = new QVBoxLayout;
    AutoCloseCheckBox =
        new QCheckBox(QStringLiteral("&Automatically close this dialog when done"), BottomPanel);
    KeepOnTopCheckBox = new QCheckBox(QStringLiteral("&Keep window on top"), BottomPanel);
    boxes->addWidget(AutoCloseCheckBox);
    boxes->addWidget(KeepOnTopCheckBox);
    bottom->addLayout(boxes);
    bottom->addStretch();
    CloseBtn = new QPushButton(QStringLiteral("Close"), BottomPanel);
    CancelBtn = new QPushButton(QStringLiteral("Cancel"), BottomPanel);
    CloseBtn->setDefault(true);
    CloseBtn->setEnabled(false);
    bottom->addWidget(CloseBtn);
    bottom->addWidget(CancelBtn);

    layout->addWidget(MainLabel);
    layout->addWidget(AdvProgressBar1);
    layout->addWidget(ProgressEdit, 1);
    layout->addWidget(BottomPanel);

    connect(CloseBtn, &QPushButton::clicked, this, [this] { CloseBtnClick(); });
    connect(CancelBtn, &QPushButton::clicked, this, [this] { CancelBtnClick(); });
    // clicked fires for the user's action and not for setChecked(), so filling the boxes from the
    // settings does not write the settings back.
    connect(AutoCloseCheckBox, &QCheckBox::clicked, this, [this] { AutoCloseCheckBoxClick(); });
    connect(KeepOnTopCheckBox, &QCheckBox::clicked, this, [this] { KeepOnTopCheckBoxClick(); });
}

void TUpdateCheckForm::setUpLog()
{
    QsciScintilla &log = *ProgressEdit;
    const QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    log.setFont(fixed);
    log.setMarginsFont(fixed);
    log.setMarginType(0, QsciScintilla::NumberMargin);
    log.setMarginLineNumbers(0, true);
    // Five digits with a little room on each side.
    log.setMarginWidth(0, QStringLiteral("_00000_"));
    for (int margin = 1; margin < 5; ++margin)
        log.setMarginWidth(margin, 0);
    log.setCaretLineVisible(true);
    log.setWrapMode(QsciScintilla::WrapNone);
    log.setUtf8(true);
    log.setReadOnly(true);
}

// True while the attached request has its waiting bit set; the window then offers no check boxes,
// closes by itself unless the fetch failed, and calls EnableMainWindows(true) on closing.
bool TUpdateCheckForm::isSynchronous() const
{
    return m_request != nullptr && (m_request->state & fileinfoextraclass::kWaiting);
}

void TUpdateCheckForm::setMainLabel(const char16_t *text)
{
    MainLabel->setText(toQString(text));
}

void TUpdateCheckForm::setCaption(const char16_t *text)
{
    setWindowTitle(toQString(text));
}

// Passing null detaches the fetch. If the window was closed in the meantime, this is the moment
// its postponed deletion goes ahead.
void TUpdateCheckForm::attachRequest(fileinfoextraclass *request)
{
    m_request = request;
    if (request == nullptr && m_closeWhenDetached)
        queueForDeletion();
}

void TUpdateCheckForm::addLogLine(const char16_t *line)
{
    addLogLineFromUnicodeString(toQString(line));
}

void TUpdateCheckForm::addLogLineFromUnicodeString(const QString &line)
{
    QsciScintilla &log = *ProgressEdit;
    // QScintilla does not change a read-only text, so the lock is lifted for the append. The break
    // goes in front of an entry when the log already holds text: a, b and c give three lines with
    // no empty one at the end, and the cursor goes to line index 2.
    log.setReadOnly(false);
    const bool first = log.length() == 0;
    log.append(first ? oneLogLine(line) : QStringLiteral("\n") + oneLogLine(line));
    log.setReadOnly(true);
    const int last = log.lines() - 1;
    log.setCursorPosition(last, 0);
    log.ensureLineVisible(last);
}

void TUpdateCheckForm::markDone()
{
    // finish() calls this too, so a second call must not add another " DONE" or take the focus
    // again.
    if (m_done)
        return;
    m_done = true;
    ProgressEdit->setReadOnly(true);
    CancelBtn->setEnabled(false);
    CloseBtn->setEnabled(true);
    CloseBtn->setVisible(true);
    CloseBtn->setFocus();
    MainLabel->setText(MainLabel->text() + QStringLiteral(" DONE"));
    AdvProgressBar1->setRange(0, 100);
    AdvProgressBar1->setValue(100);
}

void TUpdateCheckForm::finish()
{
    markDone();
    // Without a request the fetch counts as not failed. A synchronous fetch closes whatever the
    // setting says, while a negative result keeps either kind open.
    const bool failed = m_request != nullptr && m_request->result < 0;
    if ((closeWhenDone() || isSynchronous()) && !failed) {
        CloseBtnClick();
        return;
    }
    (void)SetWindowTopmost(this, m_keepOnTop, true);
}

// QWidget::show() is not virtual: a call through a QWidget or QDialog pointer goes there and
// passes this version by.
void TUpdateCheckForm::show()
{
    (void)SetWindowTopmost(this, m_keepOnTop, true);
}

void TUpdateCheckForm::CloseBtnClick()
{
    if (isSynchronous())
        EnableMainWindows(true);
    // Must come before hide(), because savePlacement() stores nothing once the window is
    // invisible.
    savePlacement();
    hide();
    // A fetch still holding the window would find it deleted under it.
    if (m_request != nullptr)
        m_closeWhenDetached = true;
    else
        queueForDeletion();
}

void TUpdateCheckForm::queueForDeletion()
{
    m_closeWhenDetached = false;
    // Without a list the window just stays hidden with its owner as parent. The second test keeps
    // a repeated close from queuing the window twice.
    if (m_closedWindows == nullptr || m_closedWindows->containsPointer(this))
        return;
    // The list owns it from now on, so the owner window must not delete it as well.
    setParent(nullptr, windowFlags());
    m_closedWindows->add(this);
}

void TUpdateCheckForm::CancelBtnClick()
{
    if (m_request != nullptr)
        m_request->Cancel();
    // Both buttons stay off until markDone() enables Close, so Esc and the title bar do nothing
    // while the cancelled fetch winds down.
    CancelBtn->setEnabled(false);
    CloseBtn->setEnabled(false);
}

// QDialog::reject() is not called, as it would hide the window without storing its placement or
// queuing it for deletion.
void TUpdateCheckForm::reject()
{
    if (CancelBtn->isEnabled())
        CancelBtnClick();
    else if (CloseBtn->isEnabled())
        CloseBtnClick();
}

void TUpdateCheckForm::closeEvent(QCloseEvent *event)
{
    // The window is never closed by the system; its buttons decide.
    event->ignore();
    reject();
}

void TUpdateCheckForm::AutoCloseCheckBoxClick()
{
    interfaceclass *settings = interfaceSettings();
    if (settings == nullptr)
        return;
    if (AutoCloseCheckBox->isChecked())
        settings->Flags4 |= InterfaceFlags4::kCloseProgressWhenDone;
    else
        settings->Flags4 &= ~InterfaceFlags4::kCloseProgressWhenDone;
}

void TUpdateCheckForm::KeepOnTopCheckBoxClick()
{
    // Only this window changes; the setting stays for the next one.
    m_keepOnTop = KeepOnTopCheckBox->isChecked();
    (void)SetWindowTopmost(this, m_keepOnTop, false);
}

void TUpdateCheckForm::syncAutoCloseBox()
{
    AutoCloseCheckBox->setChecked(closeWhenDone());
}

void TUpdateCheckForm::savePlacement()
{
    interfaceclass *settings = interfaceSettings();
    if (settings != nullptr && isVisible())
        (void)SaveFormPlacement(settings->OpenFromWebProgressFormPosition, this, 0);
}

void TUpdateCheckForm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Shown again (a keep-on-top change re-creates the window) it keeps its buttons.
    if (!m_shown && !m_done) {
        // Only the first show sets the buttons, and not if markDone() came earlier, as that would
        // turn Cancel back on for a finished fetch.
        CancelBtn->setEnabled(true);
        CloseBtn->setEnabled(false);
    }
    m_shown = true;
    const bool synchronous = isSynchronous();
    AutoCloseCheckBox->setVisible(!synchronous);
    KeepOnTopCheckBox->setVisible(!synchronous);
    AutoCloseCheckBox->setEnabled(!synchronous);
    KeepOnTopCheckBox->setEnabled(!synchronous);
    if (!synchronous)
        KeepOnTopCheckBox->setChecked(m_keepOnTop);
    syncAutoCloseBox();
}

void TUpdateCheckForm::changeEvent(QEvent *event)
{
    QDialog::changeEvent(event);
    // The setting may have changed while this window was inactive, so the box is read anew each
    // time it becomes active.
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        syncAutoCloseBox();
}

void TUpdateCheckForm::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    // A plain move is not stored here; it is saved with the next resize or on closing.
    savePlacement();
}
