/*
 * Runs the dialog that asks for a web address and the details of its request. The constructor
 * builds the controls and loads the remembered entries, and each show adapts the dialog to
 * ModeFlags and fills the combos from those entries. OK tidies the address, stores the entries in
 * the histories and accepts; buildRequest then reads the controls again to make the request. The
 * password security setting is copied into ModeFlags on show, and the later steps go by that copy.
 * The options menu changes bits in the settings directly.
 */
#include "results/openfromwebform.h"

#include "app/bridge/validatorcalls.h"
#include "app/bridge/validatorfunctions.h"
#include "app/prgclass.h"
#include "app/productinfo.h"
#include "app/qstringadapter.h"
#include "app/services/mainwindowservices.h"
#include "app/settings/interfaceclass.h"
#include "app/settings/interfaceflags3.h"
#include "app/settings/interfaceflags4.h"
#include "app/settings/settingsregistry.h"
#include "app/ui/qvtdinfo.h"
#include "app/ui/taskmessagebox.h"
#include "app/volatileclass.h"
#include "app/windows/windowplacement.h"
#include "foundation/addresstext.h"
#include "foundation/stringarraystorew.h"
#include "mainwindow/listeditorform.h"
#include "model/fileinfoextraclass.h"
#include "results/openfromwebrequest.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Interface Flags40: the credentials check box starts checked.
constexpr uint32_t kFlags40UseCredentials = 0x80000;
// Interface Flags5: requests built here send and keep cookies.
constexpr uint32_t kFlags5EnableCookies = 0x100000;

// TipFlags bits of the password notices.
constexpr uint32_t kBatchPasswordNotice = 0x8000000;
constexpr uint32_t kPasswordSecurityNotice = 0x2000;

// Shown after OK when credentials are used for a batch target. It takes precedence over the
// password security notice below.
constexpr const char16_t *kBatchPasswordText =
    u"A password has been used.\n\nNote that passwords are not stored securely in Batch Wizard "
    u"target list files when Batch Wizard target lists are saved.";
// Shown after OK when credentials are used outside the batch mode while password security is on.
constexpr const char16_t *kPasswordSecurityText =
    u"To remember username and passwords, go to 'Options->Editor Options' and disable password "
    u"security in the 'Miscellaneous' page.\n\nNOTE: You may not want to disable password "
    u"security if you are concerned about others obtaining the usernames and passwords. If "
    u"password security is disabled, then usernames are stored in the settings file and "
    u"passwords in the desktop's secret store (where none runs, passwords are not remembered).";

constexpr const char16_t *kAgentHelpText =
    u"The 'Agent' value sets the 'User-Agent' header of the request, which tells the web server "
    u"which browser is asking. Some web servers return different pages for different agents, so "
    u"choosing an agent lets you check the page a particular browser would get.\n\n"
    u"Example agents:\n"
    u"Internet Explorer 8: Mozilla/4.0 (compatible; MSIE 8.0; Windows NT 6.0; Trident/4.0)\n"
    u"Internet Explorer 7: Mozilla/4.0 (compatible; MSIE 7.0; Windows NT 6.0)\n"
    u"Firefox 1.5: Mozilla/5.0 (Windows; U; Windows NT 5.1; en-US; rv:1.8.0.4) "
    u"Gecko/20060508 Firefox/1.5.0.4\n"
    u"Opera 9.62: Opera/9.62 (Windows NT 5.1; U; en) Presto/2.1.1";
constexpr const char16_t *kLangHelpText =
    u"The 'Lang' value sets the 'Accept-Language' header of the request, which tells the web "
    u"server which languages are preferred. Some web servers use it to choose the language of "
    u"the page they return.\n\n"
    u"Example values:\n"
    u"de - German\n"
    u"en - English\n"
    u"en-gb - English (United Kingdom)\n"
    u"en-us - English (United States)\n"
    u"en-us, en - English (United States), then English\n"
    u"es - Spanish";

// Remembered passwords are picked by position; the list never shows them.
class MaskedItemDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // Each entry shows the same eight bullets, so not even the length of a password can be seen.
    // The item itself keeps the real text, which goes into the masked edit field when the entry is
    // picked.
    QString displayText(const QVariant &, const QLocale &) const override
    {
        return QString(8, QChar(0x2022));
    }
};

// An editable combo whose entries come from a history list. NoInsert stops Qt from adding typed
// text by itself; new entries get in through remember when OK is clicked.
QComboBox *historyCombo(QWidget *parent)
{
    auto *combo = new QComboBox(parent); // owned by the dialog
    combo->setEditable(true);
    combo->setInsertPolicy(QComboBox::NoInsert);
    combo->setMaxVisibleItems(20);
    // Long remembered entries must not stretch the dialog.
    combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    combo->setMinimumContentsLength(20);
    return combo;
}

QToolButton *sideButton(QWidget *parent, const QString &hint, const char *icon)
{
    auto *button = new QToolButton(parent); // owned by the dialog
    button->setToolTip(hint);
    button->setIcon(QIcon::fromTheme(QString::fromLatin1(icon)));
    // A tool button that shows only its icon falls back to this text when the icon theme lacks the
    // named icon.
    button->setText(QStringLiteral("?"));
    return button;
}

// Fills the combo with the list; its text is the first entry, or empty.
void fillCombo(QComboBox *combo, const StringArrayStoreW &list)
{
    combo->clear();
    combo->addItems(toQStringList(list));
    // The edit text is set explicitly so that an empty list also empties the field. The first
    // entry is read only when there is one.
    combo->setEditText(list.getInArray() > 0 ? toQString(list.entry(0)->text()) : QString());
}

StrStoreW textOf(const QComboBox *combo)
{
    return toStrStoreW(combo->currentText());
}

// Lets a field left empty be remembered as its placeholder entry, such as kNotSpecified, instead
// of as an empty string.
StrStoreW orIfEmpty(const StrStoreW &text, const char16_t *fallback)
{
    return text.isEmpty() ? StrStoreW(fallback) : text;
}

// A dialog owner registered in the program's runtime state goes before the window the caller
// passed. Each pointer on the way is tested, so the function also works before that state exists.
QWidget *ownerWindow(QWidget *owner)
{
    if (prg != nullptr && prg->runtime != nullptr && prg->runtime->dialogOwner)
        return prg->runtime->dialogOwner.data();
    return owner;
}

} // namespace

// The controls must exist before the check boxes are set, and the histories must be loaded before
// defaults are added to them. The combos stay empty until FormShow.
TOpenFromWebForm::TOpenFromWebForm(QWidget *owner, interfaceclass &settings)
    : QDialog(ownerWindow(owner)), m_settings(settings), m_lists(settings)
{
    setObjectName(QStringLiteral("OpenFromWebForm"));
    setWindowTitle(QStringLiteral("Open From the Web"));
    buildControls();

    loadWebHistories(m_lists);
    UseUPCheckBox->setChecked(m_settings.Flags40 & kFlags40UseCredentials);
    HTTP11CheckBox->setChecked(m_settings.Flags4 & InterfaceFlags4::kDefaultToHttp11);
    addWebHistoryDefaults(m_lists);
    // The agent list is written back only when the upgrade reports a change, so opening the dialog
    // does not normally save anything.
    if (upgradeAgentList(m_lists.agents))
        (void)saveWebHistory(m_lists, m_lists.agents);

    setMinimumWidth(599);
    // The height is fixed at the layout's own hint but never below 280: a hint of 250 gives 280, a
    // hint of 320 gives 320. The hint is only meaningful once the controls are laid out. The width
    // stays adjustable.
    setFixedHeight(std::max(280, sizeHint().height()));
    (void)RestoreFormPlacement(m_settings.OpenFromWebFormPosition, this);
}

// The placement is saved however the dialog was closed, so the settings must outlive it.
TOpenFromWebForm::~TOpenFromWebForm()
{
    (void)SaveFormPlacement(m_settings.OpenFromWebFormPosition, this, 0);
}

void TOpenFromWebForm::buildControls()
{
    auto *grid = new QGridLayout;
    // Adds a caption, a field and an optional side button as one grid row. The label is returned
    // because some callers keep it to enable it later or need a different buddy.
    auto addRow = [&](int row, const QString &caption, QWidget *field, QWidget *side) {
        auto *label = new QLabel(caption, this);
        label->setBuddy(field);
        grid->addWidget(label, row, 0);
        grid->addWidget(field, row, 1);
        if (side != nullptr)
            grid->addWidget(side, row, 2);
        return label;
    };
    URLCombo = historyCombo(this);
    AgentCombo = historyCombo(this);
    PostDataCombo = historyCombo(this);
    LangCombo = historyCombo(this);
    UsernameCombo = historyCombo(this);
    PasswordCombo = historyCombo(this);
    // Two measures are needed to hide passwords in the combo: the echo mode covers the edit field,
    // and the delegate covers the drop-down list.
    PasswordCombo->lineEdit()->setEchoMode(QLineEdit::Password);
    PasswordCombo->setItemDelegate(new MaskedItemDelegate(PasswordCombo));
    // Stands in for the password combo when password security is on. Both sit in the same grid
    // cell, and FormShow makes just one of them visible.
    PasswordEdit = new QLineEdit(this);
    PasswordEdit->setEchoMode(QLineEdit::Password);
    NewAgentHelpButton = sideButton(this, QStringLiteral("Agent Quick Help"), "help-contextual");
    PostDataEditButton = sideButton(this, QStringLiteral("Edit"), "document-edit");
    LangHelpButton = sideButton(this, QStringLiteral("Accept-Language Quick Help"),
                                "help-contextual");

    addRow(0, QStringLiteral("U&RL:"), URLCombo, nullptr);
    addRow(1, QStringLiteral("&Agent:"), AgentCombo, NewAgentHelpButton);
    addRow(2, QStringLiteral("P&OST Data:"), PostDataCombo, PostDataEditButton);
    // The combo and its explanation share one grid cell through this container widget.
    auto *lang = new QWidget(this);
    auto *langRow = new QHBoxLayout(lang);
    langRow->setContentsMargins(0, 0, 0, 0);
    langRow->addWidget(LangCombo, 1);
    langRow->addWidget(
        new QLabel(QStringLiteral("If specified, sets the 'Accept-Language' header"), lang));
    LangCombo->setMinimumContentsLength(10);
    // addRow made the container the label's buddy. The combo is set instead, so that the label's
    // shortcut puts the focus where the user can type.
    addRow(3, QStringLiteral("&Lang:"), lang, LangHelpButton)->setBuddy(LangCombo);
    UseUPCheckBox = new QCheckBox(
        QStringLiteral("U&se username and password (required for some requests)"), this);
    grid->addWidget(UseUPCheckBox, 4, 1);
    UsernameLabel = addRow(5, QStringLiteral("&Username:"), UsernameCombo, nullptr);
    auto *password = new QWidget(this);
    auto *passwordCell = new QHBoxLayout(password);
    passwordCell->setContentsMargins(0, 0, 0, 0);
    passwordCell->addWidget(PasswordCombo);
    passwordCell->addWidget(PasswordEdit);
    PasswordLabel = addRow(6, QStringLiteral("&Password:"), password, nullptr);
    PasswordLabel->setBuddy(PasswordCombo);
    HTTP11CheckBox = new QCheckBox(QStringLiteral("HTTP/1.1 request (otherwise HTTP/1.0)"), this);
    grid->addWidget(HTTP11CheckBox, 7, 1);
    NoteLabel = new QLabel(QStringLiteral("NOTE: Passwords are remembered only in the desktop's "
                                          "secret store, and not at all where none runs."),
                           this);
    // Wrapped: the dialog keeps its own minimum width, which the line is longer than.
    NoteLabel->setWordWrap(true);
    grid->addWidget(NoteLabel, 8, 1);
    // The field column takes up the extra width when the dialog is widened; captions and side
    // buttons keep theirs.
    grid->setColumnStretch(1, 1);

    OKBtn = new QPushButton(QStringLiteral("&OK"), this);
    // As the default button, OK also answers the Enter key.
    OKBtn->setDefault(true);
    CancelBtn = new QPushButton(QStringLiteral("&Cancel"), this);
    OpenFromWebOptionsSubmenu = new QToolButton(this);
    OpenFromWebOptionsSubmenu->setText(QStringLiteral("Optio&ns"));
    OpenFromWebOptionsSubmenu->setPopupMode(QToolButton::InstantPopup);
    OpenFromWebOptionsSubmenu->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // The menu becomes a child of the Options button, so the button has to be created first.
    buildOptionsMenu();
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(OpenFromWebOptionsSubmenu);
    buttons->addStretch();
    buttons->addWidget(OKBtn);
    buttons->addWidget(CancelBtn);

    auto *layout = new QVBoxLayout(this); // the dialog owns the layouts
    layout->addLayout(grid);
    layout->addStretch();
    layout->addLayout(buttons);

    connect(OKBtn, &QPushButton::clicked, this, [this] { OKBtnClick(); });
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    // The clicked signal comes from the user only. Setting the box in the constructor does not run
    // the handler, so FormShow brings the credential controls into line itself.
    connect(UseUPCheckBox, &QCheckBox::clicked, this, [this] { UseUPCheckBoxClick(); });
    connect(HTTP11CheckBox, &QCheckBox::clicked, this, [this] { UseUPCheckBoxClick(); });
    connect(NewAgentHelpButton, &QToolButton::clicked, this, [this] { AgentHelpButtonClick(); });
    connect(LangHelpButton, &QToolButton::clicked, this, [this] { LangHelpButtonClick(); });
    connect(PostDataEditButton, &QToolButton::clicked, this,
            [this] { PostDataEditButtonClick(); });
}

void TOpenFromWebForm::buildOptionsMenu()
{
    OptionsMenu = new QMenu(OpenFromWebOptionsSubmenu); // owned by its button
    // Makes a checkable item and ties it to a member function. Qt switches the check mark before
    // it sends triggered, so the handler already reads the new state from the item.
    auto checkItem = [this](const QString &caption, void (TOpenFromWebForm::*handler)()) {
        QAction *item = OptionsMenu->addAction(caption);
        item->setCheckable(true);
        connect(item, &QAction::triggered, this, [this, handler] { (this->*handler)(); });
        return item;
    };
    OpenFromWebCloseProgressWhenDone =
        checkItem(QStringLiteral("Close Progress Dialog When Done"),
                  &TOpenFromWebForm::OpenFromWebCloseProgressWhenDoneClick);
    OpenFromWebDefaultToHTTP11 = checkItem(QStringLiteral("Default to HTTP/1.1"),
                                           &TOpenFromWebForm::OpenFromWebDefaultToHTTP11Click);
    OpenFromWebEnableCookies = checkItem(QStringLiteral("Enable Cookies"),
                                         &TOpenFromWebForm::OpenFromWebEnableCookiesClick);
    OpenFromWebKeepProgressOnTop =
        checkItem(QStringLiteral("Keep Progress Dialog on Top"),
                  &TOpenFromWebForm::OpenFromWebKeepProgressOnTopClick);
    ProgressOptionsSep = OptionsMenu->addSeparator();
    OpenFromWebDelFromRegistry = OptionsMenu->addAction(
        QStringLiteral("&Delete Passwords From Registry"), this,
        [this] { DeleteFromRegistryBtnClick(); });
    OptionsMenu->addSeparator();
    OpenFromWebEditViewProxyOptions = OptionsMenu->addAction(
        QStringLiteral("Edit/View &Proxy Options"), this,
        [this] { OpenFromWebEditViewProxyOptionsClick(); });
    OptionsMenu->addSeparator();
    OpenFromWebHelp =
        OptionsMenu->addAction(QStringLiteral("&Help"), this, [this] { OpenFromWebHelpClick(); });
    // The check marks are read from the settings each time the menu opens, so they also follow
    // changes made elsewhere.
    connect(OptionsMenu, &QMenu::aboutToShow, this, [this] { OpenFromWebOptionsSubmenuPopup(); });
    OpenFromWebOptionsSubmenu->setMenu(OptionsMenu);
}

// The controls are set up before the base class handles the event. ModeFlags must therefore be set
// before the dialog is shown.
void TOpenFromWebForm::showEvent(QShowEvent *event)
{
    FormShow();
    QDialog::showEvent(event);
}

// Adapts the titles, menu items and password field to the mode and fills the combos. The order
// matters: the security bit must be in ModeFlags before the credential combos are filled, because
// that decides whether remembered passwords are offered.
void TOpenFromWebForm::FormShow()
{
    const bool batchTarget = ModeFlags & kModeBatchTarget;
    OpenFromWebEnableCookies->setVisible(!batchTarget);
    // The batch mode is tested first and wins if both bits are set. With neither bit, the title
    // and button text from the constructor stay.
    if (batchTarget) {
        setWindowTitle(QStringLiteral("Enter URL Target to Add"));
        OKBtn->setText(QStringLiteral("Continue"));
    } else if (ModeFlags & kModeOpenFromWeb) {
        setWindowTitle(QStringLiteral("Open From the Web"));
        OKBtn->setText(QStringLiteral("OK"));
    }
    const bool progressItems = !batchTarget && (ModeFlags & kModeOpenFromWeb);
    for (QAction *item : {OpenFromWebCloseProgressWhenDone, OpenFromWebKeepProgressOnTop,
                          ProgressOptionsSep}) {
        // The separator is hidden together with the two progress items, so that the menu shows no
        // stray line.
        item->setVisible(progressItems);
        item->setEnabled(progressItems);
    }

    // Copies the setting into ModeFlags in both directions, so a bit left from an earlier show is
    // also removed. OKBtnClick and buildRequest then agree with the field that is on screen.
    if (m_settings.Flags3 & InterfaceFlags3::kPasswordSecurity)
        ModeFlags |= kModePasswordSecurity;
    else
        ModeFlags &= ~kModePasswordSecurity;
    const bool secure = ModeFlags & kModePasswordSecurity;
    // The edit gets at least the combo's width, so exchanging the two does not make the field
    // narrower.
    PasswordEdit->setMinimumWidth(PasswordCombo->width());
    PasswordEdit->setVisible(secure);
    PasswordCombo->setVisible(!secure);
    PasswordLabel->setBuddy(secure ? static_cast<QWidget *>(PasswordEdit) : PasswordCombo);

    // An empty history gets one starting address, so that the URL field has something to show.
    if (m_lists.addresses.getInArray() == 0)
        (void)addToWebHistory(m_lists.addresses, StrStoreW(kMakerWebServer));
    fillCombo(URLCombo, m_lists.addresses);
    fillCombo(AgentCombo, m_lists.agents);
    fillCombo(PostDataCombo, m_lists.postData);
    fillCombo(LangCombo, m_lists.languages);
    fillCredentialCombos();
    updateCredentialControls();
}

void TOpenFromWebForm::fillCredentialCombos()
{
    fillCombo(UsernameCombo, m_lists.userNames);
    // Both password fields are emptied first. With password security on, the combo then stays
    // empty and no remembered password is left in the hidden control.
    PasswordEdit->clear();
    PasswordCombo->clear();
    if (!(ModeFlags & kModePasswordSecurity))
        fillCombo(PasswordCombo, m_lists.passwords);
}

// The leading :: in the body is needed: inside the class this method's own name hides the free
// function that does the work.
void TOpenFromWebForm::loadCredentialHistories()
{
    ::loadCredentialHistories(m_lists);
}

// Both password fields are switched, whichever is visible. Disabled fields keep their text, and
// buildRequest still copies it; the useCredentials field tells whether it counts.
void TOpenFromWebForm::updateCredentialControls()
{
    const bool enabled = UseUPCheckBox->isChecked();
    for (QWidget *control : std::initializer_list<QWidget *>{
             UsernameCombo, PasswordCombo, PasswordEdit, UsernameLabel, PasswordLabel})
        control->setEnabled(enabled);
}

void TOpenFromWebForm::UseUPCheckBoxClick()
{
    updateCredentialControls();
}

// The list must be one of those in m_lists, because the save is given both. A failed add is
// reported, but the list is still saved and the OK handling goes on.
void TOpenFromWebForm::remember(StringArrayStoreW &list, const StrStoreW &text)
{
    if (addToWebHistory(list, text) == 0)
        TaskMessageBox(this, u"addString() Error", u"Tessaline: Error", MB_ICONERROR, u"Error!");
    (void)saveWebHistory(m_lists, list);
}

// Checks the address, stores the entries in their histories, shows at most one password notice and
// accepts. Only a missing address keeps the dialog open.
void TOpenFromWebForm::OKBtnClick()
{
    const StrStoreW typed = textOf(URLCombo);
    const StrStoreW address = normalizedWebAddress(typed);
    // Blanks alone are no address either.
    if (address.isEmpty()) {
        TaskMessageBox(this, u"Please enter a URL.", u"Tessaline: Enter URL", MB_ICONERROR,
                       u"URL needed.");
        // Returning without accept leaves the dialog open, with the focus on the field to be
        // filled in.
        setResult(0);
        URLCombo->setFocus();
        return;
    }
    // The tidied address is put back into the field because buildRequest reads the field again,
    // not this local copy.
    if (address.view() != typed.view())
        URLCombo->setEditText(toQString(address));

    // A password written in the address goes to the server only, never into the history.
    remember(m_lists.addresses, StrStoreW(withAddressPasswordRemoved(address.view())));
    // Fields left empty are remembered as their placeholder entries. The fields themselves are not
    // changed.
    remember(m_lists.agents, orIfEmpty(textOf(AgentCombo), kNotSpecified));
    remember(m_lists.postData, orIfEmpty(textOf(PostDataCombo), kNoPostData));
    remember(m_lists.languages, orIfEmpty(textOf(LangCombo), kNotSpecified));
    const bool secure = ModeFlags & kModePasswordSecurity;
    if (UseUPCheckBox->isChecked()) {
        remember(m_lists.userNames, textOf(UsernameCombo));
        // With password security on, the password typed into the separate edit is not added to the
        // history.
        if (!secure)
            remember(m_lists.passwords, textOf(PasswordCombo));

        MainWindowServices *window = mainWindowServices();
        // Without main window services no notice is shown, but the dialog is still accepted. The
        // TipFlags word and a bit of its own go along with each notice.
        if (window != nullptr && (ModeFlags & kModeBatchTarget))
            window->ShowNotice(this, kBatchPasswordText, &m_settings.TipFlags,
                               kBatchPasswordNotice, 0);
        else if (window != nullptr && secure)
            window->ShowNotice(this, kPasswordSecurityText, &m_settings.TipFlags,
                               kPasswordSecurityNotice, 0);
    }
    accept();
}

// Gathers the fields as they are now and leaves the rules for a request to buildWebRequest. It is
// meant to run after OK, when the address has been tidied, and while the dialog still exists. The
// caller owns the result.
std::unique_ptr<fileinfoextraclass> TOpenFromWebForm::buildRequest() const
{
    OpenFromWebFields fields;
    fields.url = textOf(URLCombo);
    fields.agent = textOf(AgentCombo);
    fields.postData = textOf(PostDataCombo);
    fields.acceptLanguage = textOf(LangCombo);
    fields.userName = textOf(UsernameCombo);
    // The password must come from the field that FormShow made visible, so the same mode bit
    // chooses here.
    fields.password = (ModeFlags & kModePasswordSecurity) ? toStrStoreW(PasswordEdit->text())
                                                          : textOf(PasswordCombo);
    fields.useCredentials = UseUPCheckBox->isChecked();
    fields.http11 = HTTP11CheckBox->isChecked();
    // False for a batch target, where FormShow also hides the Enable Cookies item.
    fields.setsCookieBit = !(ModeFlags & kModeBatchTarget);
    fields.cookiesEnabled = m_settings.Flags5 & kFlags5EnableCookies;
    return buildWebRequest(fields);
}

// setChecked does not send triggered, so bringing the marks up to date does not run the handlers
// that write the settings.
void TOpenFromWebForm::OpenFromWebOptionsSubmenuPopup()
{
    OpenFromWebCloseProgressWhenDone->setChecked(m_settings.Flags4 &
                                                 InterfaceFlags4::kCloseProgressWhenDone);
    OpenFromWebDefaultToHTTP11->setChecked(m_settings.Flags4 & InterfaceFlags4::kDefaultToHttp11);
    OpenFromWebEnableCookies->setChecked(m_settings.Flags5 & kFlags5EnableCookies);
    OpenFromWebKeepProgressOnTop->setChecked(m_settings.Flags4 &
                                             InterfaceFlags4::kKeepProgressOnTop);
}

// Changes one bit and leaves the others in the word alone. With the bit 0x100000, a checked item
// turns 0x3 into 0x100003, and an unchecked one turns it back into 0x3.
void TOpenFromWebForm::setFlagFromItem(uint32_t &word, uint32_t bit, const QAction *item)
{
    if (item->isChecked())
        word |= bit;
    else
        word &= ~bit;
}

void TOpenFromWebForm::OpenFromWebCloseProgressWhenDoneClick()
{
    setFlagFromItem(m_settings.Flags4, InterfaceFlags4::kCloseProgressWhenDone,
                    OpenFromWebCloseProgressWhenDone);
}

// Changes the default only. The check box of the open dialog stays as it is, since the constructor
// alone sets it from this bit.
void TOpenFromWebForm::OpenFromWebDefaultToHTTP11Click()
{
    setFlagFromItem(m_settings.Flags4, InterfaceFlags4::kDefaultToHttp11,
                    OpenFromWebDefaultToHTTP11);
}

// Takes effect for the current dialog too, because buildRequest reads this bit when it is called.
void TOpenFromWebForm::OpenFromWebEnableCookiesClick()
{
    setFlagFromItem(m_settings.Flags5, kFlags5EnableCookies, OpenFromWebEnableCookies);
}

void TOpenFromWebForm::OpenFromWebKeepProgressOnTopClick()
{
    setFlagFromItem(m_settings.Flags4, InterfaceFlags4::kKeepProgressOnTop,
                    OpenFromWebKeepProgressOnTop);
}

// Asks first, and any answer other than Yes leaves everything as it was.
void TOpenFromWebForm::DeleteFromRegistryBtnClick()
{
    const int answer = TaskMessageBox(
        this,
        u"Usernames are stored in the settings file and passwords in the desktop's secret store "
        u"unless the enhanced password security option is used.\n\nDo you want to delete these "
        u"entries (if they exist)? If deleted, then the usernames and passwords will no longer "
        u"appear as selections in the dialog box.",
        u"Tessaline: Delete Registry Entries?", MB_YESNO | MB_ICONQUESTION,
        u"Delete usernames and passwords from registry?");
    if (answer != IDYES)
        return;
    (void)DeleteStoredWebCredentials(this, 1, 1);
    // The lists in memory are loaded again before the combos are filled from them; otherwise the
    // deleted entries would still be offered. Refilling also drops a user name or password typed
    // so far.
    loadCredentialHistories();
    fillCredentialCombos();
}

void TOpenFromWebForm::OpenFromWebEditViewProxyOptionsClick()
{
    (void)OpenValidatorOptions(this, 2);
}

void TOpenFromWebForm::OpenFromWebHelpClick()
{
    // The help function is reached through a pointer that may be null, and in that case the
    // command does nothing.
    if (vyxFn.VyxDisplayHelpW != nullptr)
        (void)vyxFn.VyxDisplayHelpW(static_cast<intptr_t>(winId()), vyx::kHelpTopic,
                                    u"validate_a_url.htm", 0);
}

void TOpenFromWebForm::AgentHelpButtonClick()
{
    // The footer is handed over by address, so this object has to live until the message box
    // returns.
    QvTDInfo extras;
    extras.SetInfoFooter(u"If the web server doesn't care which agent is used (this is common), "
                         u"then the 'Agent' value should not matter. Use \"(not specified)\" to "
                         u"NOT set an agent.",
                         0);
    TaskMessageBox(this, kAgentHelpText, u"Tessaline: Agent Quick Help", MB_ICONINFORMATION,
                   u"About the 'Agent' header...", &extras);
}

void TOpenFromWebForm::LangHelpButtonClick()
{
    QvTDInfo extras;
    extras.SetInfoFooter(u"If the web server doesn't care which language is accepted/requested "
                         u"(this is common), then the 'Accept-Language' value should not matter. "
                         u"Use \"(not specified)\" to NOT set a language.",
                         0);
    TaskMessageBox(this, kLangHelpText, u"Tessaline: Accept-Language Quick Help",
                   MB_ICONINFORMATION, u"About the 'Accept-Language' header...", &extras);
}

void TOpenFromWebForm::PostDataEditButtonClick()
{
    // The editor works on a copy of the field's text. Only a result of 1 puts it back, so with
    // another result the field keeps what it had.
    StrStoreW value = textOf(PostDataCombo);
    if (editStoreValue(this, m_postDataEditor, value) == 1)
        PostDataCombo->setEditText(toQString(value));
}
