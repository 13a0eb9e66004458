/*
 * Runs one dialog in two modes, told apart by whether tips is set: a browser through the tip
 * table, or a single notice tied to a bit in a caller's flag word. For tips, setTips comes first,
 * then prepareForShow, then the showing; ShowNotice does the same for a notice, filling in the
 * flag word and owner before prepareForShow. The check box, the tip buttons and done() go through
 * writeBack, which stores the state. The static s_notice holds the current notice, so that a new
 * one can replace it and the tips window can find it.
 */
#include "mainwindow/tipform.h"

#include "app/prgclass.h"
#include "app/qstringadapter.h"
#include "app/services/mainwindowservices.h"
#include "app/settings/interfaceclass.h"
#include "app/ui/modaldialog.h"
#include "app/volatileclass.h"
#include "app/windows/screendensity.h"
#include "app/windows/windowplacement.h"
#include "mainwindow/noticepolicy.h"
#include "mainwindow/tiptexts.h"

#include <QApplication>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QVBoxLayout>

namespace {

constexpr uint32_t kTipsAtStartup = 0x2;
constexpr int kMinimumWidth = 500;
constexpr int kMinimumHeight = 200;
constexpr int kHeight = 300;   // at 96 pixels per inch
constexpr int kStepAside = 16; // pixels between two such windows, besides a title bar

interfaceclass *interfaceSettings()
{
    return prg != nullptr ? prg->interfaceSettings : nullptr;
}

// False until prg and its runtime exist and start-up has completed; ShowNotice passes the answer
// to NoticePolicy::isDue.
bool programStarted()
{
    return prg != nullptr && prg->runtime != nullptr && prg->runtime->startupCompleted;
}

} // namespace

TQvTipForm::TQvTipForm(QWidget *owner)
    : QDialog(owner, Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint |
                         Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("QvTipForm"));
    setWindowTitle(QStringLiteral("Tip"));
    setMinimumSize(kMinimumWidth, kMinimumHeight);

    TipImage = new QLabel(this);
    TipImage->setObjectName(QStringLiteral("TipImage"));
    TipImage->setPixmap(QIcon::fromTheme(QStringLiteral("dialog-information")).pixmap(32, 32));
    TipImage->setFixedSize(32, 32);
    auto *tipsLabel = new QLabel(QStringLiteral("T\nI\nP\nS"), this);
    tipsLabel->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    QFont bold = tipsLabel->font();
    bold.setBold(true);
    tipsLabel->setFont(bold);
    TipTextBox = new QPlainTextEdit(this);
    TipTextBox->setObjectName(QStringLiteral("TipTextBox"));
    TipTextBox->setReadOnly(true);
    TipTextBox->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    NotAgainCheckBox = new QCheckBox(QStringLiteral("&Do not show this again"), this);
    NotAgainCheckBox->setObjectName(QStringLiteral("NotAgainCheckBox"));
    PreviousTipButton = new QPushButton(QStringLiteral("&Previous Tip"), this);
    PreviousTipButton->setObjectName(QStringLiteral("PreviousTipButton"));
    NextTipButton = new QPushButton(QStringLiteral("&Next Tip"), this);
    NextTipButton->setObjectName(QStringLiteral("NextTipButton"));
    OKBtn = new QPushButton(QStringLiteral("OK"), this);
    OKBtn->setObjectName(QStringLiteral("OKBtn"));
    OKBtn->setDefault(true);
    // Push buttons in a dialog are auto-default, so a focused one would take Enter. Turned off
    // here, Enter stays with OK.
    for (QPushButton *button : {PreviousTipButton, NextTipButton})
        button->setAutoDefault(false);

    auto *side = new QVBoxLayout;
    side->addWidget(TipImage);
    side->addWidget(tipsLabel);
    side->addStretch();
    auto *top = new QHBoxLayout;
    top->addLayout(side);
    top->addWidget(TipTextBox, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(NotAgainCheckBox);
    buttons->addStretch();
    buttons->addWidget(PreviousTipButton);
    buttons->addWidget(NextTipButton);
    buttons->addWidget(OKBtn);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top, 1);
    layout->addLayout(buttons);

    connect(PreviousTipButton, &QPushButton::clicked, this, &TQvTipForm::PreviousTipButtonClick);
    connect(NextTipButton, &QPushButton::clicked, this, &TQvTipForm::NextTipButtonClick);
    connect(OKBtn, &QPushButton::clicked, this, &TQvTipForm::OKBtnClick);
    // The settings follow the box at once, so a program closed with the window open keeps it.
    connect(NotAgainCheckBox, &QCheckBox::toggled, this, [this] { writeBack(); });

    // Default size first, so that a placement restored below can replace it. Only the height is
    // scaled.
    resize(kMinimumWidth, ScaleForDpi(kHeight));
    if (interfaceclass *settings = interfaceSettings())
        RestoreFormPlacement(settings->TipFormPosition, this);
}

// The QPointer would clear itself only during the base class destruction; clearing it first keeps
// currentNotice() from returning a window half torn down.
TQvTipForm::~TQvTipForm()
{
    // No write-back here: the caller's flag word may be gone by now; closing wrote it.
    if (s_notice == this)
        s_notice = nullptr;
}

void TQvTipForm::ShowNotice(QWidget *owner, const char16_t *text, uint32_t *flagWord, uint32_t bit,
                            uint32_t flags)
{
    // Without a flag word there is nowhere to remember the answer, so nothing is shown.
    if (flagWord == nullptr || !NoticePolicy::isDue(*flagWord, bit, programStarted(), flags))
        return;
    // One notice at a time. Closing a visible one runs done(), which writes its check box to its
    // own caller's flag word before the window is deleted.
    if (TQvTipForm *previous = s_notice) {
        if (previous->isVisible())
            previous->close();
        delete previous;
    }
    if (owner != nullptr)
        flags |= NoticePolicy::kModal;
    // Without an owner the main window holds the notice, so it goes before the settings do.
    QWidget *parent = owner;
    if (parent == nullptr && mainWindowServices() != nullptr)
        parent = mainWindowServices()->window();
    auto *form = new TQvTipForm(parent);
    // With no parent to delete it, the window has to delete itself on closing.
    if (parent == nullptr)
        form->setAttribute(Qt::WA_DeleteOnClose);
    // Registered before it is shown, so that currentNotice() and the tips window find it while
    // RunModalDialog runs.
    s_notice = form;
    form->flagWord = flagWord;
    form->noticeBit = bit;
    form->showText(text);
    // Must be set before prepareForShow, which centres on it.
    form->ownerForm = owner;
    form->prepareForShow();
    if (flags & NoticePolicy::kModal) {
        // Another ShowNotice may delete this form while it runs modally; the pointer is then null
        // and the delete below is skipped.
        QPointer<TQvTipForm> shown = form;
        RunModalDialog(*form);
        if (owner != nullptr && shown)
            delete shown.data();
    } else {
        // In front with the keys, as the tips are.
        form->show();
        form->raise();
        form->activateWindow();
    }
}

// Only stores the values; prepareForShow counts the table and moves on from currentIndex.
void TQvTipForm::setTips(int currentIndex, bool atStartup)
{
    tips = kBuiltInTips;
    tipIndex = currentIndex;
    showAtStartup = atStartup;
}

void TQvTipForm::prepareForShow()
{
    const bool tipsMode = tips != nullptr;
    if (tipsMode) {
        tipCount = 0;
        while (tips[tipCount][0] != u'\0')
            ++tipCount;
        // Opens on the tip after the one shown last.
        tipIndex =
            NoticePolicy::nextTipIndex(NoticePolicy::clampedTipIndex(tipIndex, tipCount), tipCount);
        showTip(tipIndex);
        NotAgainCheckBox->setText(QStringLiteral("&Show tips at startup"));
        // Without the blocker, setting the box would emit toggled and run writeBack before the
        // window is even shown.
        const QSignalBlocker quiet(NotAgainCheckBox);
        NotAgainCheckBox->setChecked(showAtStartup);
    } else {
        const QSignalBlocker quiet(NotAgainCheckBox);
        NotAgainCheckBox->setChecked(false);
    }
    PreviousTipButton->setVisible(tipsMode);
    NextTipButton->setVisible(tipsMode);
    if (ownerForm != nullptr) {
        // Half the spare room goes on each side: an owner at left 100, 1000 wide, puts a 500 wide
        // window at 350.
        const QRect owner = ownerForm->frameGeometry();
        move(owner.left() + (owner.width() - frameGeometry().width()) / 2,
             owner.top() + (owner.height() - frameGeometry().height()) / 2);
    }
}

void TQvTipForm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // The tips and a notice keep one placement: shown together (a restart with the browser
    // panel open), one stood exactly over the other. The later one opens a step lower and to the
    // right, both in front: the browser's making had put the main window over the earlier one.
    QWidget *other = otherWindow();
    if (other == nullptr)
        return;
    // Horizontal and vertical distance are added: at 96 pixels per inch, 10 and 5 make 15, below
    // 16, so the window moves; 10 and 6 leave it in place.
    if ((other->pos() - pos()).manhattanLength() < ScaleForDpi(kStepAside)) {
        const int step = ScaleForDpi(kStepAside) + style()->pixelMetric(QStyle::PM_TitleBarHeight);
        SetFormBoundsOnDesktop(this, other->x() + step, other->y() + step, std::nullopt,
                               std::nullopt);
    }
    // The order matters: the window raised last, this one, ends on top.
    other->raise();
    raise();
}

void TQvTipForm::showText(const char16_t *text)
{
    // The text gets one empty line above it, unless it already starts with a line break.
    QString shown = toQString(text);
    if (!shown.startsWith(u'\n'))
        shown.prepend(u'\n');
    TipTextBox->setPlainText(shown);
    QTextCursor cursor = TipTextBox->textCursor();
    cursor.movePosition(QTextCursor::Start);
    TipTextBox->setTextCursor(cursor);
    TipTextBox->verticalScrollBar()->setValue(0);
}

void TQvTipForm::showTip(int index)
{
    // In notice mode or with an index outside the table, text and title stay as they are.
    if (tips == nullptr || index < 0 || index >= tipCount)
        return;
    showText(tips[index]);
    // Index 0 of the 33 built-in tips reads "Tip #1 of 33".
    setWindowTitle(QStringLiteral("Tip #%1 of %2").arg(index + 1).arg(tipCount));
}

void TQvTipForm::NextTipButtonClick()
{
    tipIndex = NoticePolicy::nextTipIndex(tipIndex, tipCount);
    showTip(tipIndex);
    // Saved at each step, so the next opening continues after this tip even if the window is never
    // closed properly.
    writeBack();
}

void TQvTipForm::PreviousTipButtonClick()
{
    tipIndex = NoticePolicy::previousTipIndex(tipIndex, tipCount);
    showTip(tipIndex);
    writeBack();
}

void TQvTipForm::OKBtnClick()
{
    accept();
}

// OK, Escape and the close button all end here. The state is written before the base class hides
// the window.
void TQvTipForm::done(int result)
{
    writeBack();
    QDialog::done(result);
}

QWidget *TQvTipForm::otherWindow() const
{
    QWidget *other = tips != nullptr ? static_cast<QWidget *>(s_notice.data())
                                     : (tipWindow() != nullptr ? tipWindow()->widget() : nullptr);
    // A hidden window, or this one itself, counts as none.
    return other != nullptr && other != this && other->isVisible() ? other : nullptr;
}

void TQvTipForm::setVisible(bool visible)
{
    // The other tips or notice window, or else the window under it, takes the keys back;
    // without a window manager to do it, typing went nowhere until the user clicked.
    QWidget *handBack = nullptr;
    // Chosen before hiding, since afterwards this window is no longer the active one. If another
    // window has the keys, they stay there.
    if (!visible && isVisible() && QApplication::activeWindow() == this)
        handBack = otherWindow() != nullptr    ? otherWindow()
                   : parentWidget() != nullptr ? parentWidget()->window()
                                               : nullptr;
    QDialog::setVisible(visible);
    if (handBack != nullptr)
        handBack->activateWindow();
}

void TQvTipForm::writeBack()
{
    const bool checked = NotAgainCheckBox->isChecked();
    // The caller's word must outlive the open notice, as each toggle and the closing write to it.
    // This happens even without settings.
    if (flagWord != nullptr)
        *flagWord = NoticePolicy::afterClose(*flagWord, noticeBit, checked);
    interfaceclass *settings = interfaceSettings();
    if (settings == nullptr)
        return;
    // With an owner the position came from centring, so only the size is kept.
    SaveFormPlacement(settings->TipFormPosition, this, ownerForm ? kPlacementSizeOnly : 0);
    if (tips != nullptr) {
        showAtStartup = checked;
        settings->TipCurrentIndex = tipIndex;
        // Other bits survive: 0x5 becomes 0x7 when checked, and 0x7 becomes 0x5 when unchecked.
        settings->TipFlags = checked ? (settings->TipFlags | kTipsAtStartup)
                                     : (settings->TipFlags & ~kTipsAtStartup);
    }
}
