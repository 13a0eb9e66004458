/*
 * Shows task boxes and plain message boxes with Qt and turns the button pressed into the caller's
 * result code. The presenter builds a TaskDialog or a QMessageBox from the request, runs it
 * through RunModalDialog and reads the answer back; without a QApplication it passes the request
 * to StandardErrorPresenter. Texts with live links are rebuilt as escaped HTML in which only web
 * links can be clicked. A separate function ends the popups and modal windows that are open.
 */
#include "app/ui/taskdialog.h"

#include "app/ui/standarderrorpresenter.h"
#include "app/services/desktoplauncher.h"
#include "app/ui/modaldialog.h"
#include "app/ui/qvtdinfo.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCommandLinkButton>
#include <QDateEdit>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QStyle>
#include <QTimeEdit>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// Escaping must come first: done after the replacement, it would turn the inserted line breaks
// into visible text.
QString escapedLines(const QString &text)
{
    QString html = text.toHtmlEscaped();
    html.replace(QLatin1Char('\n'), QStringLiteral("<br>"));
    return html;
}

// With live links the text is rich text made by taskDialogLinkMarkup; otherwise it is shown
// exactly as given, with any tags visible. The label never opens a link itself: the click handler
// checks the target again and uses the desktop launcher.
QLabel *textLabel(const QString &text, bool liveLinks, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setWordWrap(true);
    label->setTextInteractionFlags(
        Qt::TextSelectableByMouse |
        (liveLinks ? Qt::LinksAccessibleByMouse : Qt::NoTextInteraction));
    if (liveLinks) {
        label->setTextFormat(Qt::RichText);
        label->setText(taskDialogLinkMarkup(text));
        label->setOpenExternalLinks(false);
        QObject::connect(label, &QLabel::linkActivated, label, [](const QString &link) {
            const QUrl url(link);
            if (isOpenableLink(url))
                (void)desktopLauncher().openUrl(url);
        });
    } else {
        label->setTextFormat(Qt::PlainText);
        label->setText(text);
    }
    return label;
}

// None would get the information picture here, so callers test for None before they ask for an
// icon.
QStyle::StandardPixmap pixmapFor(TaskDialogIcon icon)
{
    switch (icon) {
    case TaskDialogIcon::Error:
        return QStyle::SP_MessageBoxCritical;
    case TaskDialogIcon::Question:
        return QStyle::SP_MessageBoxQuestion;
    case TaskDialogIcon::Warning:
        return QStyle::SP_MessageBoxWarning;
    default:
        return QStyle::SP_MessageBoxInformation;
    }
}

// Maps the footerIcon values of QvTDInfo; a number without a meaning there, such as 2, gives no
// icon.
TaskDialogIcon footerIconKind(uint32_t footerIcon)
{
    switch (footerIcon) {
    case 1:
        return TaskDialogIcon::Warning;
    case 3:
        return TaskDialogIcon::Error;
    case 4:
        return TaskDialogIcon::Information;
    default:
        return TaskDialogIcon::None;
    }
}

QLabel *iconLabel(TaskDialogIcon icon, int size, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setPixmap(parent->style()->standardIcon(pixmapFor(icon)).pixmap(size, size));
    label->setAlignment(Qt::AlignTop);
    return label;
}

// Widgets need a QApplication. A plain QCoreApplication, or none at all, counts as no application
// here.
bool hasApplication()
{
    return qobject_cast<QApplication *>(QCoreApplication::instance()) != nullptr;
}

} // namespace

// Keeps the anchors whose target isOpenableLink accepts and reduces the others to their text;
// everything outside an anchor is escaped. The walk copies the gap before each match and then
// moves done past it: with an anchor of 30 characters starting at 4, the gap is characters 0 to 3
// and done becomes 34. What follows the last anchor is added at the end.
QString taskDialogLinkMarkup(const QString &text)
{
    static const QRegularExpression anchor(
        QStringLiteral(R"re(<a\s[^>]*?href\s*=\s*(?:"([^"]*)"|'([^']*)')[^>]*>(.*?)</a\s*>)re"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression tag(QStringLiteral("<[^>]*>"));
    QString html;
    qsizetype done = 0;
    auto it = anchor.globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        html += escapedLines(text.mid(done, m.capturedStart() - done));
        // Group 1 holds a target in double quotes, group 2 one in single quotes; the group that
        // took no part in the match is null.
        const QString target = m.captured(1).isNull() ? m.captured(2) : m.captured(1);
        QString inner = m.captured(3);
        // Tags nested in the link text are dropped; otherwise escaping would show them as text.
        inner.remove(tag);
        const QUrl url(target.trimmed());
        if (isOpenableLink(url))
            html += QStringLiteral("<a href=\"") +
                    url.toString(QUrl::FullyEncoded).toHtmlEscaped() + QStringLiteral("\">") +
                    escapedLines(inner) + QStringLiteral("</a>");
        else
            html += escapedLines(inner);
        done = m.capturedEnd();
    }
    html += escapedLines(text.mid(done));
    return html;
}

// Accepts only http and https addresses that name a host, so a file path or another scheme can't
// be started from a box's text. Used both when the markup is made and when a link is clicked.
bool isOpenableLink(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https")) &&
           !url.host().isEmpty();
}

bool QtTaskDialogPresenter::runTaskDialog(const TaskDialogRequest &request,
                                          TaskDialogOutcome &outcome)
{
    if (!hasApplication())
        return StandardErrorPresenter().runTaskDialog(request, outcome);
    // The control of the owner that had the focus takes it back: the window itself takes no
    // keys, and typing after the box went nowhere until the user clicked.
    const QPointer<QWidget> focused =
        request.ownerWindow != nullptr ? request.ownerWindow->window()->focusWidget() : nullptr;
    // The dialog reads the request while it is built, and its check box writes through
    // request.verificationState while it is open, so that target must outlive this call.
    TaskDialog dialog(request);
    // A Return or an accelerator typed ahead would answer a question the user has not seen.
    outcome.result = RunModalDialog(dialog, request.inputBox);
    outcome.verificationChecked = dialog.verificationChecked();
    if (request.inputBox)
        outcome.inputText = dialog.inputText();
    // The window is activated before the focus is set. The guarded pointer turns null if the
    // control was destroyed while the box was open.
    if (request.focusOwnerAfter && request.ownerWindow) {
        request.ownerWindow->activateWindow();
        if (focused != nullptr && focused->isVisible())
            focused->setFocus(Qt::ActiveWindowFocusReason);
    }
    return true;
}

// Splits the type into a button set and an icon: 0x24 is 0x4, Yes and No, plus 0x20, the question
// icon. An unknown button set gives a box with only OK, an unknown icon none.
int QtTaskDialogPresenter::runPlainBox(const PlainBoxRequest &request)
{
    const uint32_t buttons = request.type & 0xF;
    if (!hasApplication())
        return StandardErrorPresenter().runPlainBox(request);
    QMessageBox box(request.ownerWindow);
    box.setWindowTitle(request.caption);
    box.setTextFormat(Qt::PlainText);
    box.setText(request.text);
    switch (request.type & 0xF0) {
    case MB_ICONHAND:
        box.setIcon(QMessageBox::Critical);
        break;
    case MB_ICONQUESTION:
        box.setIcon(QMessageBox::Question);
        break;
    case MB_ICONEXCLAMATION:
        box.setIcon(QMessageBox::Warning);
        break;
    case MB_ICONASTERISK:
        box.setIcon(QMessageBox::Information);
        break;
    default:
        break;
    }
    // Pairs each Qt button with the code the caller expects; the same list sets up the box and
    // translates the answer, so the two can't drift apart.
    struct Choice
    {
        QMessageBox::StandardButton button;
        int result;
    };
    std::vector<Choice> choices;
    switch (buttons) {
    case MB_OKCANCEL:
        choices = {{QMessageBox::Ok, IDOK}, {QMessageBox::Cancel, IDCANCEL}};
        break;
    case MB_ABORTRETRYIGNORE:
        choices = {{QMessageBox::Abort, IDABORT},
                   {QMessageBox::Retry, IDRETRY},
                   {QMessageBox::Ignore, IDIGNORE}};
        break;
    case MB_YESNOCANCEL:
        choices = {
            {QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}, {QMessageBox::Cancel, IDCANCEL}};
        break;
    case MB_YESNO:
        choices = {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}};
        break;
    case MB_RETRYCANCEL:
        choices = {{QMessageBox::Retry, IDRETRY}, {QMessageBox::Cancel, IDCANCEL}};
        break;
    default:
        choices = {{QMessageBox::Ok, IDOK}};
        break;
    }
    QMessageBox::StandardButtons set;
    for (const Choice &c : choices)
        set |= c.button;
    box.setStandardButtons(set);
    (void)RunModalDialog(box, false);
    const QMessageBox::StandardButton pressed = box.standardButton(box.clickedButton());
    for (const Choice &c : choices)
        if (c.button == pressed)
            return c.result;
    // Reached when no button was pressed, as when RunModalDialog returns without showing the box.
    return IDCANCEL;
}

// Builds the box from top to bottom. buildInput and buildButtons append to the same layout, so the
// place of their calls decides where the input and the buttons appear.
TaskDialog::TaskDialog(const TaskDialogRequest &request)
    : QDialog(request.ownerWindow), m_cancelAllowed(request.cancelAllowed),
      m_inputType(request.inputType)
{
    setWindowTitle(request.title);
    // With an owner window only that window and its parents are blocked, without one the whole
    // program.
    setWindowModality(request.ownerWindow ? Qt::WindowModal : Qt::ApplicationModal);
    // Wide enough for the whole title beside the frame's icon and buttons: window managers cut
    // a longer one in the middle. Title bars commonly use a bold face.
    QFont titleFont = font();
    titleFont.setBold(true);
    // A title 300 pixels wide asks for at least 420, but never for more than the screen offers.
    int titleWidth = QFontMetrics(titleFont).horizontalAdvance(request.title) + 120;
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        titleWidth = std::min(titleWidth, screen->availableGeometry().width());
    setMinimumWidth(titleWidth);
    auto *layout = new QVBoxLayout(this);

    auto *top = new QHBoxLayout();
    if (request.icon != TaskDialogIcon::None)
        top->addWidget(iconLabel(request.icon, 32, this));
    auto *texts = new QVBoxLayout();
    auto *instruction = new QLabel(request.instruction, this);
    instruction->setTextFormat(Qt::PlainText);
    instruction->setWordWrap(true);
    QFont bold = instruction->font();
    bold.setBold(true);
    bold.setPointSizeF(bold.pointSizeF() * 1.2);
    instruction->setFont(bold);
    texts->addWidget(instruction);
    if (!request.content.isEmpty())
        texts->addWidget(textLabel(request.content, request.liveLinks, this));
    top->addLayout(texts, 1);
    layout->addLayout(top);

    if (!request.expandedText.isEmpty()) {
        auto *expander = new QPushButton(request.collapsedCaption, this);
        QLabel *expanded = textLabel(request.expandedText, request.liveLinks, this);
        expanded->hide();
        // The captions are copied into the click handler, which runs after the constructor has
        // returned and must not depend on the request.
        const QString shown = request.expandedCaption, hidden = request.collapsedCaption;
        connect(expander, &QPushButton::clicked, this, [expander, expanded, shown, hidden]() {
            // The visibility is switched first and then read back, so the caption matches what is
            // now shown.
            expanded->setVisible(!expanded->isVisible());
            expander->setText(expanded->isVisible() ? shown : hidden);
        });
        layout->addWidget(expander, 0, Qt::AlignLeft);
        layout->addWidget(expanded);
    }
    if (request.inputBox)
        buildInput(request);
    if (request.marqueeProgress) {
        auto *progress = new QProgressBar(this);
        // An empty range makes Qt show a moving busy bar instead of a percentage.
        progress->setRange(0, 0);
        layout->addWidget(progress);
    }
    if (!request.verificationText.isEmpty()) {
        m_verification = new QCheckBox(request.verificationText, this);
        // Set before the handler is connected, so the initial tick does not write to the caller's
        // state.
        m_verification->setChecked(request.verificationChecked);
        uint32_t *state = request.verificationState;
        connect(m_verification, &QCheckBox::toggled, this, [state](bool on) {
            // Only bit 0 changes: ticking turns 4 into 5, unticking turns it back to 4. A null
            // state is allowed; verificationChecked() still gives the answer.
            if (state)
                *state = on ? (*state | 1u) : (*state & ~1u);
        });
        layout->addWidget(m_verification);
    }
    buildButtons(request);
    if (!request.footer.isEmpty()) {
        auto *footer = new QHBoxLayout();
        const TaskDialogIcon icon = footerIconKind(request.footerIcon);
        if (icon != TaskDialogIcon::None)
            footer->addWidget(iconLabel(icon, 16, this));
        footer->addWidget(textLabel(request.footer, request.liveLinks, this), 1);
        layout->addLayout(footer);
    }
    // The size must be settled before centring. For an owner centred at (500, 400) and a box of
    // 400 by 200, whose own centre is (199, 99), the box moves to (301, 301). This owner serves
    // only for placing; the parent is ownerWindow.
    if (request.owner) {
        adjustSize();
        move(request.owner->window()->frameGeometry().center() - rect().center());
    }
}

// Creates the one control that inputText() reads back. Dates and times come in as ISO text and
// leave in the same form. Types without a case of their own get a single line, masked for a
// password.
void TaskDialog::buildInput(const TaskDialogRequest &request)
{
    switch (request.inputType) {
    case QvTDInfo::kInputMemo: {
        auto *memo = new QPlainTextEdit(request.inputText, this);
        m_input = memo;
        break;
    }
    case QvTDInfo::kInputEditableCombo:
    case QvTDInfo::kInputDropDownList: {
        auto *combo = new QComboBox(this);
        combo->setEditable(request.inputType == QvTDInfo::kInputEditableCombo);
        combo->addItem(request.inputText);
        m_input = combo;
        break;
    }
    case QvTDInfo::kInputDate:
        m_input = new QDateEdit(QDate::fromString(request.inputText, Qt::ISODate), this);
        break;
    case QvTDInfo::kInputTime:
        m_input = new QTimeEdit(QTime::fromString(request.inputText, Qt::ISODate), this);
        break;
    default: {
        auto *edit = new QLineEdit(request.inputText, this);
        if (request.inputType == QvTDInfo::kInputPassword)
            edit->setEchoMode(QLineEdit::Password);
        m_input = edit;
        break;
    }
    }
    layout()->addWidget(m_input);
}

// Custom buttons become command links in a column above the row when the request asks for that;
// all others are push buttons in the row. Each ends the dialog with its own result, which
// RunModalDialog then returns.
void TaskDialog::buildButtons(const TaskDialogRequest &request)
{
    auto *customColumn = new QVBoxLayout();
    auto *row = new QHBoxLayout();
    row->addStretch(1);
    QPushButton *first = nullptr;
    bool hasDefault = false;
    for (const TaskDialogButton &b : request.buttons) {
        QAbstractButton *button = nullptr;
        if (b.custom && request.commandLinks) {
            button = new QCommandLinkButton(b.caption, this);
            customColumn->addWidget(button);
        } else {
            auto *push = new QPushButton(b.caption, this);
            // Qt makes push buttons in a dialog auto-default, so one with the focus would take
            // over Return. Turned off, the default stays where it is put below.
            push->setAutoDefault(false);
            // With results 6 and 7 and a defaultButton of 7 the second button is the default; if
            // no button has that number, the first one in the row is. Command links are never made
            // the default.
            if (b.result == request.defaultButton) {
                push->setDefault(true);
                hasDefault = true;
            }
            if (first == nullptr)
                first = push;
            button = push;
            row->addWidget(button);
        }
        const int result = b.result;
        connect(button, &QAbstractButton::clicked, this, [this, result]() { done(result); });
    }
    // Without a default of the caller's, the first button is: Return ends a box as its first
    // button does, even while the focus is on its check box.
    if (!hasDefault && first != nullptr)
        first->setDefault(true);
    auto *box = qobject_cast<QVBoxLayout *>(layout());
    box->addLayout(customColumn);
    box->addLayout(row);
}

bool TaskDialog::verificationChecked() const
{
    return m_verification && m_verification->isChecked();
}

// The control's class tells how to read it. A time of 14:05 comes back as 14:05:00; without an
// input control the casts all fail and the text is empty.
QString TaskDialog::inputText() const
{
    if (auto *edit = qobject_cast<QLineEdit *>(m_input))
        return edit->text();
    if (auto *memo = qobject_cast<QPlainTextEdit *>(m_input))
        return memo->toPlainText();
    if (auto *combo = qobject_cast<QComboBox *>(m_input))
        return combo->currentText();
    if (auto *time = qobject_cast<QTimeEdit *>(m_input))
        return time->time().toString(Qt::ISODate);
    if (auto *date = qobject_cast<QDateEdit *>(m_input))
        return date->date().toString(Qt::ISODate);
    return QString();
}

// Escape and the frame's close button both end here in Qt. When cancelling is not allowed the call
// does nothing and the box stays open until a button is pressed.
void TaskDialog::reject()
{
    if (m_cancelAllowed)
        done(IDCANCEL);
}

// Ends the open popups first, then each visible modal window, with a refusal as its answer.
void refuseOpenModalWindows()
{
    // A popup that refuses to close would be returned again and again, so the loop gives up on it.
    while (QWidget *popup = QApplication::activePopupWidget())
        if (!popup->close())
            break;
    // Ending one may close or open others: the list is taken first, each checked when reached.
    std::vector<QPointer<QWidget>> windows;
    for (QWidget *window : QApplication::topLevelWidgets())
        windows.emplace_back(window);
    for (const QPointer<QWidget> &window : windows) {
        if (window == nullptr || !window->isVisible() || !window->isModal())
            continue;
        // Uses done() because TaskDialog::reject() may ignore the request. A TaskDialog must end
        // with IDCANCEL, the code its callers know; other dialogs get Qt's own Rejected.
        if (auto *box = qobject_cast<TaskDialog *>(window.data()))
            box->done(IDCANCEL);
        else if (auto *dialog = qobject_cast<QDialog *>(window.data()))
            dialog->done(QDialog::Rejected);
        else
            window->close();
    }
}
