/*
 * Serves the context menu of the results lists: it binds the menu's commands, refreshes item
 * states each time a menu opens, and passes message and flag changes to the validator library.
 * Opening the message submenu packs the selected message into a MessageRef and stores it as data
 * on the items. A click unpacks that reference and resolves it again, so a message whose document
 * has gone or been validated anew yields null instead of a stale pointer. Library settings are
 * read and written through the handle from editorConfigHandle, while option toggles flip bits in
 * the shared interface settings, which the options submenu reads back as check marks.
 */
#include "results/resultspopup.h"

#include "app/bridge/validatorcalls.h"
#include "app/bridge/validatorfunctions.h"
#include "app/prgclass.h"
#include "app/qstringadapter.h"
#include "app/settings/interfaceclass.h"
#include "app/ui/qvtdinfo.h"
#include "app/ui/taskmessagebox.h"
#include "app/volatileclass.h"
#include "app/windows/icontheme.h"
#include "app/windows/windowstate.h"
#include "editor/editorview.h"
#include "mainwindow/actionregistry.h"
#include "mainwindow/commandrouter.h"
#include "mainwindow/tvyxqeform.h"
#include "model/fileinfoclass.h"
#include "model/msginfoclass.h"
#include "results/linkcheck.h"
#include "results/linkscommands.h"
#include "results/resultsexport.h"
#include "results/resultsnavigation.h"
#include "results/resultspane.h"
#include "results/resulttabs.h"
#include "validator/vyx_api.h"

#include <QAction>
#include <QMenu>
#include <QTreeView>

namespace {

using A = ActionId;

// The first three bits belong to Flags2V45 and the fourth to Flags5. A bit means nothing without
// its word: 0x2000 occurs in both, with a different option in each.
constexpr uint32_t kFlags2JumpToFirst = 0x2000000;
constexpr uint32_t kFlags2SelectText = 0x2000;
constexpr uint32_t kFlags2SingleClickFocus = 0x200;
constexpr uint32_t kFlags5ShowsAllMessages = 0x2000;
// These three are page numbers for OpenValidatorOptions; kFlagHelp below is instead an argument of
// VyxDisplayHelp, which gets the flag number beside it.
constexpr int32_t kFlagOptionsPage = 256;
constexpr int32_t kStyleFlagOptionsPage = 512;
constexpr int32_t kMessageIdOptionsPage = 64;
constexpr int32_t kFlagHelp = 35000;

// The type items in menu order and the type each gives.
struct TypeItem
{
    ActionId command;
    int32_t type;
};
// The type can't be computed from the position: the third item, Message, gives 4 and the fourth,
// Comment, gives 3. Routing, check marks and the click handler all read this one table, so an
// entry added here reaches all three.
constexpr TypeItem kTypeItems[] = {
    {A::ResultsPopupChangeToError, 1},   {A::ResultsPopupChangeToWarning, 2},
    {A::ResultsPopupChangeToMessage, 4}, {A::ResultsPopupChangeToComment, 3},
    {A::ResultsPopupChangeToDefault, 5},
};

constexpr const char16_t *kFlagHint =
    u"This flag normally (but not always) affects whether this message is displayed or not.";
constexpr const char16_t *kFlagFooter =
    u"For specific information about each flag and what it does, please see the "
    u"documentation. If you disable this flag, then you can reenable it later in the Validator "
    u"Engine Options.";

// Returns an owning copy, because the view refers to the local StrStoreW, which ends with the
// function.
std::u16string decimal(int32_t value)
{
    StrStoreW text;
    text.appendInt(value);
    return std::u16string(text.view());
}

// The text a message is disabled by: the library's exact-match text, else the message.
const char16_t *exactText(const msginfoclass &message)
{
    // Reading the check mark and writing the setting both go through this function, so they use
    // the same text as key. The pointer is borrowed from the message's strings and must not be
    // kept longer than the message.
    if (message.extraText != nullptr && !message.extraText->isEmpty())
        return message.extraText->getString();
    return message.text.getString();
}

// Gives -1 when there is no configuration or the library function is not loaded. Callers rely on
// -1 being neither 0, which marks a disabled message, nor one of the types 1 to 5, so a failed
// read checks no item.
int32_t configInteger2(int32_t id, int32_t index)
{
    const int32_t config = editorConfigHandle();
    return config >= 0 && vyxFn.VyxGetInteger2EZ ? vyxFn.VyxGetInteger2EZ(config, id, index) : -1;
}

} // namespace

// The form becomes the QObject parent. The other objects are held by reference and used on later
// clicks, so they must outlive this one.
ResultsPopup::ResultsPopup(TVYXQEForm &form, ResultsPane &pane, ResultTabs &tabs,
                           ResultsNavigation &navigation, LinkCheck &check, LinksCommands &links)
    : QObject(&form), m_form(form), m_pane(pane), m_tabs(tabs), m_navigation(navigation),
      m_check(check), m_links(links)
{
    setObjectName(QStringLiteral("ResultsPopup"));
    bindCommands();
    connectViews();
}

void ResultsPopup::connectViews()
{
    // The popup makes its items as it first opens.
    QMenu *popup = m_form.commands().menuObject(MenuId::ResultsPopup);
    // Without the menu object no view gets a context menu; the commands bound before this call
    // stay usable.
    if (popup == nullptr)
        return;
    const auto connectView = [this, popup](QTreeView *view) {
        if (view == nullptr)
            return;
        // Qt emits customContextMenuRequested only under this policy. For a scrolling view the
        // position is relative to the viewport, not the widget with its header, hence the mapping
        // through viewport().
        view->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(view, &QWidget::customContextMenuRequested, this, [view, popup](const QPoint &at) {
            popup->popup(view->viewport()->mapToGlobal(at));
        });
    };
    // Most sheets' views are made when first shown: each gets the menu as it comes.
    for (ResultsSheet sheet :
         {ResultsSheet::Main, ResultsSheet::Errors, ResultsSheet::Warnings, ResultsSheet::Line,
          ResultsSheet::Links, ResultsSheet::Grouped, ResultsSheet::Accessibility,
          ResultsSheet::Styles})
        connectView(m_tabs.madeView(sheet));
    // The loop above handles views that exist by now, and this signal the later ones. The lambda
    // holds its own copy of connectView, since the local one is gone when the signal arrives.
    connect(&m_tabs, &ResultTabs::sheetViewMade, this,
            [connectView](ResultsSheet, QTreeView *view) { connectView(view); });
}

void ResultsPopup::bindCommands()
{
    CommandRouter &router = m_form.router();
    // The lambdas below capture these references by reference, which binds them to the pane and
    // the form themselves and not to the local names. They therefore stay valid after this
    // function returns, for as long as those objects exist.
    ResultsPane &pane = m_pane;
    TVYXQEForm &form = m_form;
    router.route(A::ResultsPopupValidateHTML, [&form] { form.router().run(A::ToolsValidate); });
    for (ActionId id : {A::ResultsPopupValidateWithWizard, A::EditorPopupValidateWithWizard})
        router.route(id, [&form] { form.router().run(A::ToolsValidateWithBatchWizard); });
    router.route(A::ResultsListRefresh, [&pane] { pane.ResultsListRefreshClick(); });
    router.route(A::ResultsListClear, [&pane] { pane.ResultsListClearClick(); });
    router.route(A::ResultsPopupHideResultsWindow, [&pane] { pane.HideResultsWindowClick(); });
    router.route(A::ResultsPopupMoreOptions, [&form] { form.ShowEditorOptions(2); });
    router.route(A::ResultsPopupViewMessageWindow, [&form] { form.router().run(A::ViewMessage); });
    // The XML variant is the text variant with one more bit. Each lambda copies its options value,
    // because the list it comes from is temporary and ends with the loop.
    for (const auto &[id, options] :
         {std::pair{A::ResultsPopupCopyMessagesText, ResultsExport::kMessagesAsText},
          std::pair{A::ResultsPopupCopyMessagesXml,
                    ResultsExport::kMessagesAsText | ResultsExport::kAsXml},
          std::pair{A::ResultsPopupCopySelectedMessage, ResultsExport::kSelectedMessage}})
        router.route(id, [&form, options = options] {
            if (isProgramRunning())
                CopyOrExportMessages(form, options);
        });
    // All five items share one handler and differ only in the type copied into the lambda.
    for (const TypeItem &item : kTypeItems)
        router.route(item.command, [this, type = item.type] { ResultsPopupChangeToErrorClick(type); });
    using P = ResultsPopup;
    static constexpr CommandRouter::Route<P> kRoutes[] = {
        {A::ResultsPopupDisableMessageUsingID, &P::ResultsPopupDisableMessageUsingIDClick},
        {A::ResultsPopupDisableMessageUsingExactMatch,
         &P::ResultsPopupDisableMessageUsingExactMatchClick},
        {A::ResultsPopupFlagOptions, &P::ResultsPopupFlagOptionsClick},
        {A::ResultsPopupMessageIDOptions, &P::ResultsPopupMessageIDOptionsClick},
        {A::ResultsPopupQuickHelp, &P::ResultsPopupQuickHelpClick},
    };
    router.route(*this, kRoutes);
    struct OptionRoute
    {
        ActionId command;
        // Selects the settings word the bit lives in: true for Flags5, false for Flags2V45.
        bool inFlags5;
        uint32_t bit;
    };
    static constexpr OptionRoute kOptions[] = {
        {A::ResultsPopupOptionsJumpToFirst, false, kFlags2JumpToFirst},
        {A::ResultsWindowSelectBtn, false, kFlags2SelectText},
        {A::ResultsWindowMsgSingleClickBtn, false, kFlags2SingleClickFocus},
        {A::ResultsPopupOptionsMsgWindowShowsAll, true, kFlags5ShowsAllMessages},
    };
    // The settings word is looked up at the click and not while binding, so nothing here depends
    // on the settings existing yet.
    for (const OptionRoute &option : kOptions)
        router.route(option.command, [this, option] {
            if (isProgramRunning())
                toggleOption(option.inFlags5 ? prg->interfaceSettings->Flags5
                                             : prg->interfaceSettings->Flags2V45,
                             option.bit);
        });
    // More Options stays without a route until the editor options dialog can show its page.
    const ActionRegistry &commands = m_form.commands();
    // States are computed only as each menu opens, so a change made elsewhere shows up at the next
    // opening and needs no notification.
    commands.onAboutToShow(MenuId::ResultsPopup, this, [this] { ResultsPopupMenuPopup(); });
    commands.onAboutToShow(MenuId::ResultsPopupMessageOptions, this,
                           [this] { ResultsPopupMessageOptionsPopup(); });
    commands.onAboutToShow(MenuId::ResultsPopupOptions, this,
                           [this] { ResultsPopupOptionsPopup(); });
}

// Stricter than isProgramRunning alone: the commands that open the validator options wait until
// startup is complete. The order matters, as prg is read only after the first test passes.
bool ResultsPopup::hasStarted() const
{
    return isProgramRunning() && prg->runtime->startupCompleted;
}

void ResultsPopup::toggleOption(uint32_t &word, uint32_t bit)
{
    // Flips the stored bit without looking at the item's check mark: 0x2200 with bit 0x2000
    // becomes 0x0200, and a second click restores 0x2200.
    word ^= bit;
}

// Records the document, its validation handle and the message number rather than the message
// pointer, which could not be checked later. A message without an owner gives an empty reference,
// which resolve turns into null.
MessageRef ResultsPopup::selectedMessage() const
{
    msginfoclass *message = m_navigation.GetSelectedMessage();
    if (message == nullptr || message->owner == nullptr)
        return {};
    return {message->owner, message->owner->validationHandle(), message->index};
}

msginfoclass *ResultsPopup::resolve(const MessageRef &reference)
{
    PointerArrayManagerT<fileinfoclass> *documents =
        isProgramRunning() ? prg->runtime->documents.get() : nullptr;
    // The stored pointer may be stale, so it is looked up in the list of open documents before
    // anything is read through it.
    if (reference.document == nullptr || documents == nullptr ||
        !documents->containsPointer(reference.document))
        return nullptr;
    fileinfoclass &document = *reference.document;
    // A differing handle means the document's results are no longer those the reference was taken
    // from, where the same number could name another message. A negative handle stands for no
    // validation and is refused too.
    if (reference.result < 0 || document.validationHandle() != reference.result ||
        document.messages == nullptr)
        return nullptr;
    // Message numbers start at 1 and array places at 0, so number 3 is tried at place 2 first. The
    // guess counts only if the number found there matches; otherwise the whole array is searched.
    const uint32_t count = document.messages->getInArray();
    // Messages are read in result order, so the number is nearly always the place.
    if (reference.index >= 1 && uint32_t(reference.index) <= count)
        if (msginfoclass *guess = document.messages->getAt(uint32_t(reference.index - 1));
            guess != nullptr && guess->index == reference.index)
            return guess;
    for (uint32_t i = 0; i < count; ++i)
        if (msginfoclass *message = document.messages->getAt(i);
            message != nullptr && message->index == reference.index)
            return message;
    return nullptr;
}

void ResultsPopup::ResultsPopupMenuPopup()
{
    if (!isProgramRunning())
        return;
    ActionRegistry &commands = m_form.commands();
    m_check.UpdateLinkCheckButtons();
    fileinfoclass *document = m_form.GetCurrentFileInfo();
    // With no editor view the two validate items keep the state they had.
    if (m_form.editView(0) != nullptr) {
        const bool notBlank =
            document != nullptr && !isDocumentBlank(document->editDocument.get());
        commands.action(A::ResultsPopupValidateHTML)->setEnabled(notBlank);
        commands.action(A::ResultsPopupValidateWithWizard)->setEnabled(notBlank);
    }
    QMenu *popup = commands.menu(MenuId::ResultsPopup);
    QAction *messageOptions = commands.menu(MenuId::ResultsPopupMessageOptions)->menuAction();
    const QList<QAction *> items = popup->actions();
    const qsizetype at = items.indexOf(messageOptions);
    // The separator has no id of its own, so it is found as the entry right after the submenu. It
    // stays null when the submenu is absent or last.
    QAction *separator = at >= 0 && at + 1 < items.size() ? items[at + 1] : nullptr;
    // Hidden first and shown again further down, so the early return for the Links sheet leaves
    // both hidden.
    messageOptions->setVisible(false);
    if (separator != nullptr)
        separator->setVisible(false);

    // A handle of zero or more means there are results; clearing, copying and exporting depend on
    // it. The link count is asked for only in that case.
    const bool validated = document != nullptr && document->validationHandle() >= 0;
    commands.action(A::ResultsListClear)->setEnabled(validated);
    commands.menu(MenuId::ResultsPopupCopyMessages)->menuAction()->setEnabled(validated);
    const bool hasLinks = validated && document->getInteger(4) > 0;
    commands.action(A::ResultsPopupExportLinksAll)->setEnabled(hasLinks);
    commands.action(A::ResultsPopupExportLinksBad)->setEnabled(hasLinks);

    // Must come before the Links return, since the link items need preparing whichever sheet is
    // active.
    m_links.prepareLinkItems(*popup);
    if (m_pane.activeSheet() == ResultsSheet::Links)
        return;
    messageOptions->setVisible(true);
    if (separator != nullptr)
        separator->setVisible(true);
    msginfoclass *message = resolve(selectedMessage());
    messageOptions->setEnabled(message != nullptr);
    // Stays empty when no message is selected, and the empty text then wipes the hint left from an
    // earlier opening.
    std::u16string hint;
    if (message != nullptr && message->messageId > 0) {
        const int32_t config = editorConfigHandle();
        // The library function is an optional pointer and is tested before the call. Only an
        // answer of exactly 1 counts as usable, so a missing handle or function gives the problem
        // text.
        const bool usable = config >= 0 && vyxFn.VyxGetIntegerEZ &&
                            vyxFn.VyxGetIntegerEZ(config, vyx::kCfgMessageIdsUsable) == 1;
        hint = usable ? u"This message's ID is " + decimal(message->messageId) + u"."
                      : u"There is a problem with the message ID configuration so some options "
                        u"are not available.";
    } else if (message != nullptr) {
        hint = u"This message does not have a message ID so some options are not available.";
    }
    messageOptions->setStatusTip(QString::fromStdU16String(hint));
    messageOptions->setToolTip(QString::fromStdU16String(hint));
}

// Deleting a QMenu also removes its entry from the parent menu. The QPointers turn null if a menu
// was destroyed elsewhere, so nothing is deleted twice.
void ResultsPopup::removeFlagItems()
{
    for (QPointer<QMenu> &item : m_flagItems)
        delete item.data();
    m_flagItems.clear();
    delete m_flagSeparator.data();
}

// Returns the flag menus in the order shown, which can differ from m_flagItems: each new one is
// inserted at the top, so the last one added comes first here.
std::vector<QMenu *> ResultsPopup::flagItems() const
{
    std::vector<QMenu *> items;
    QMenu *options = m_form.commands().menu(MenuId::ResultsPopupMessageOptions);
    for (QAction *entry : options->actions())
        if (QMenu *item = entry->menu(); item != nullptr)
            for (const QPointer<QMenu> &flag : m_flagItems)
                if (flag == item)
                    items.push_back(item);
    return items;
}

void ResultsPopup::ResultsPopupMessageOptionsPopup()
{
    ActionRegistry &commands = m_form.commands();
    QMenu *options = commands.menu(MenuId::ResultsPopupMessageOptions);
    // The flag items depend on the message, so those of the previous opening must go before
    // anything else, even when no message is found now.
    removeFlagItems();
    const MessageRef reference = selectedMessage();
    msginfoclass *message = resolve(reference);
    if (message == nullptr) {
        options->menuAction()->setEnabled(false);
        return;
    }
    options->menuAction()->setEnabled(true);
    options->menuAction()->setVisible(true);
    // Everything is inserted at the top, so the order is built backwards: first the separator,
    // then value15014 above it, then value15005 above that. With both present the menu starts
    // 15005, 15014, separator.
    if (message->value15005 > 0 || message->value15014 > 0)
        m_flagSeparator = options->insertSeparator(options->actions().value(0));
    if (message->value15014 > 0)
        AddFlagItem(message->value15014);
    if (message->value15005 > 0)
        AddFlagItem(message->value15005);

    // One tag goes on the items so that a click acts on the message they were prepared for, even
    // if the selection has moved since.
    const QVariant tag = reference.toVariant();
    const int32_t config = editorConfigHandle();
    QAction *exact = commands.action(A::ResultsPopupDisableMessageUsingExactMatch);
    exact->setData(tag);
    // A check mark means disabled, so it is set when the library answers 0 for this text. If the
    // library can't be asked, the item stays unchecked.
    exact->setChecked(config >= 0 && vyxFn.VyxGetInteger4EZW &&
                      vyxFn.VyxGetInteger4EZW(config, vyx::kCfgTextEnabled, exactText(*message)) ==
                          0);
    exact->setEnabled(message->canDisable);

    QAction *byId = commands.action(A::ResultsPopupDisableMessageUsingID);
    QAction *types = commands.menu(MenuId::ResultsPopupChangeMessageType)->menuAction();
    byId->setData(tag);
    // Type changes and disabling by ID are keyed by the ID and can't work without one; disabling
    // by exact text, set up above, still can.
    if (message->messageId <= 0) {
        types->setEnabled(false);
        byId->setEnabled(false);
        byId->setChecked(false);
        return;
    }
    types->setEnabled(true);
    byId->setEnabled(message->canDisable);
    byId->setChecked(configInteger2(vyx::kCfgMessageEnabled, message->messageId) == 0);
    // Exactly one type item is checked when the override is 1 to 5; for instance 4 checks Message.
    // Any other answer, including -1 for a failed read, clears all five.
    const int32_t type = configInteger2(vyx::kCfgMessageTypeOverride, message->messageId);
    for (const TypeItem &item : kTypeItems) {
        QAction *entry = commands.action(item.command);
        entry->setData(tag);
        entry->setChecked(item.type == type);
    }
}

void ResultsPopup::AddFlagItem(int32_t flag)
{
    if (flag <= 0)
        return;
    QMenu *options = m_form.commands().menu(MenuId::ResultsPopupMessageOptions);
    const int32_t config = editorConfigHandle();
    // Without a configuration the flag counts as off, so the item offers to enable it.
    const bool on = config >= 0 && CheckedGetFlag(config, vyx::kCfgProgramFlags, uint32_t(flag));
    // For flag 12 switched on this reads "Disable Flag 12 (currently enabled)": the verb is what
    // the click does, the bracket is the present state.
    const std::u16string caption =
        (on ? u"Disable Flag " : u"Enable Flag ") + decimal(flag) +
        (on ? u" (currently enabled)" : u" (currently disabled)");
    auto *item = new QMenu(QString::fromStdU16String(caption), options);
    item->menuAction()->setStatusTip(QString::fromStdU16String(kFlagHint));
    item->setIcon(lazyThemeIcon(on ? QStringLiteral("process-stop")
                                      : QStringLiteral("media-playback-start")));
    QAction *change = item->addAction(QString::fromStdU16String(caption));
    change->setStatusTip(QString::fromStdU16String(kFlagHint));
    change->setData(flag);
    // The state is captured with the caption, so the click does what the caption promised; setFlag
    // checks the real state again.
    connect(change, &QAction::triggered, this,
            [this, flag, on] { on ? DisableFlagClick(flag) : EnableFlagClick(flag); });
    QAction *help = item->addAction(QStringLiteral("What Does this Flag do?"));
    help->setIcon(lazyThemeIcon(QStringLiteral("help-contents")));
    help->setData(flag);
    connect(help, &QAction::triggered, this, [this, flag] { FlagHelpClick(flag); });
    options->insertMenu(options->actions().value(0), item);
    // The options menu is the parent and owner; this list only remembers which entries to remove
    // at the next opening.
    m_flagItems.emplace_back(item);
}

void ResultsPopup::DisableFlagClick(int32_t flag)
{
    setFlag(flag, false);
}

void ResultsPopup::EnableFlagClick(int32_t flag)
{
    setFlag(flag, true);
}

void ResultsPopup::setFlag(int32_t flag, bool enable)
{
    if (!isProgramRunning() || flag <= 0)
        return;
    const int32_t config = editorConfigHandle();
    const std::u16string n = decimal(flag);
    // Read again because the state may have changed since the menu was built. If it is already as
    // wanted, the user is told so and nothing is written.
    const bool on = config >= 0 && CheckedGetFlag(config, vyx::kCfgProgramFlags, uint32_t(flag));
    if (on == enable) {
        TaskMessageBoxStr(
            &m_form,
            StrStoreW(enable ? u"Tag name program flag " + n + u" is already enabled."
                             : u"Tag name program flag " + n + u" has already been disabled."),
            enable ? u"Tessaline: Flag Already Enabled" : u"Tessaline: Flag Already Disabled",
            MB_ICONINFORMATION,
            enable ? u"This flag is already enabled." : u"This flag has already been disabled.");
        return;
    }
    // The library's text is copied into a string at once, before any further library call. Null
    // and empty both become "(not available)".
    const char16_t *described =
        config >= 0 && vyxFn.VyxGetString2W
            ? vyxFn.VyxGetString2W(config, vyx::kCfgProgramFlagText, flag)
            : nullptr;
    const std::u16string description =
        described != nullptr && described[0] != 0 ? described : u"(not available)";
    const std::u16string verb = enable ? u"enable" : u"disable";
    const std::u16string text = u"Are you sure that you want to " + verb +
                                u" tag name program flag " + n +
                                u"? This will affect all messages and functionality tied to this "
                                u"flag.\n\nFlag description: " +
                                description + u"\n\n" + (enable ? u"Enable" : u"Disable") +
                                u" this flag?";
    const std::u16string instruction = (enable ? u"Enable flag " : u"Disable flag ") + n + u"?";
    QvTDInfo extras(&m_form);
    extras.SetInfoFooter(kFlagFooter, 0);
    const int answer = TaskMessageBoxStr(
        &m_form, StrStoreW(text), enable ? u"Tessaline: Enable Flag?" : u"Tessaline: Disable Flag?",
        MB_YESNO | MB_ICONQUESTION | MB_SETFOREGROUND, instruction.c_str(), &extras);
    // The order of the conditions is the sequence of steps: the flag is written only after Yes,
    // and revalidation is offered only if the library accepted the write.
    if (answer == IDYES && changed(CheckedSetFlag(config, vyx::kCfgProgramFlags, uint32_t(flag),
                                                  enable)))
        offerRevalidation(flag, enable);
    // Returns focus to the editor after No or a refused write as well, but not after the early
    // returns above.
    SafeFocusControl(m_form.editView(0));
}

void ResultsPopup::offerRevalidation(int32_t flag, bool enabled)
{
    const std::u16string head =
        u"Flag " + decimal(flag) + (enabled ? u" has been enabled." : u" has been disabled.");
    const int answer = TaskMessageBoxStr(
        &m_form,
        StrStoreW(head + u" The change will take effect at the next validation.\n\nDo you want "
                         u"to revalidate this document now?"),
        enabled ? u"Tessaline: Flag Enabled" : u"Tessaline: Flag Disabled",
        MB_YESNO | MB_ICONQUESTION, head.c_str());
    // Runs the ordinary validate command, the same one the popup's own validate item uses. After
    // No, the existing results stay as they are.
    if (answer == IDYES)
        m_form.router().run(A::ToolsValidate);
}

void ResultsPopup::FlagHelpClick(int32_t flag)
{
    if (isProgramRunning() && flag > 0 && vyxFn.VyxDisplayHelp)
        vyxFn.VyxDisplayHelp(static_cast<intptr_t>(m_form.winId()), kFlagHelp, flag, 0);
}

// Common end of the setting changes: zero or more is success, anything below zero puts an error in
// the status bar. Callers pass -1 themselves when the handle or function is missing, so that case
// is reported the same way.
bool ResultsPopup::changed(int32_t result)
{
    if (result >= 0)
        return true;
    m_form.ShowStatusText(u"The validator library did not take the change: nothing changed.",
                          MainWindowServices::kStatusError);
    return false;
}

void ResultsPopup::ResultsPopupChangeToErrorClick(int32_t type)
{
    for (const TypeItem &item : kTypeItems) {
        if (item.type != type)
            continue;
        // Takes the message from the item's tag, not from the current selection. A reference that
        // no longer resolves ends the command silently.
        msginfoclass *message =
            resolve(MessageRef::fromVariant(m_form.commands().action(item.command)->data()));
        const int32_t config = editorConfigHandle();
        if (message == nullptr || message->messageId <= 0)
            return;
        changed(config >= 0 && vyxFn.VyxSetInteger2
                    ? vyxFn.VyxSetInteger2(config, vyx::kCfgMessageTypeOverride,
                                           message->messageId, type)
                    : -1);
    }
}

// The setting is keyed by message ID, so it covers every message with that ID and not just the
// selected one.
void ResultsPopup::ResultsPopupDisableMessageUsingIDClick()
{
    QAction *item = m_form.commands().action(A::ResultsPopupDisableMessageUsingID);
    msginfoclass *message = resolve(MessageRef::fromVariant(item->data()));
    if (message == nullptr || message->messageId <= 0)
        return;
    // The click has already turned the mark: it was checked (disabled) when it is clear now.
    const int32_t enable = item->isChecked() ? 0 : 1;
    const int32_t config = editorConfigHandle();
    changed(config >= 0 && vyxFn.VyxSetInteger2
                ? vyxFn.VyxSetInteger2(config, vyx::kCfgMessageEnabled, message->messageId, enable)
                : -1);
}

// The key is the message text, so unlike the command by ID this one also works for messages
// without an ID.
void ResultsPopup::ResultsPopupDisableMessageUsingExactMatchClick()
{
    QAction *item = m_form.commands().action(A::ResultsPopupDisableMessageUsingExactMatch);
    msginfoclass *message = resolve(MessageRef::fromVariant(item->data()));
    if (message == nullptr)
        return;
    // The mark has already turned here too: checked now means the user asked to disable, which is
    // written as 0.
    const int32_t enable = item->isChecked() ? 0 : 1;
    const int32_t config = editorConfigHandle();
    changed(config >= 0 && vyxFn.VyxSetInteger4W
                ? vyxFn.VyxSetInteger4W(config, vyx::kCfgTextEnabled, exactText(*message), enable)
                : -1);
}

void ResultsPopup::ResultsPopupFlagOptionsClick()
{
    // The flags page follows the active sheet: 512 from the Styles sheet, 256 from any other.
    if (hasStarted())
        OpenValidatorOptions(&m_form, m_pane.activeSheet() == ResultsSheet::Styles
                                          ? kStyleFlagOptionsPage
                                          : kFlagOptionsPage);
}

void ResultsPopup::ResultsPopupMessageIDOptionsClick()
{
    if (hasStarted())
        OpenValidatorOptions(&m_form, kMessageIdOptionsPage);
}

void ResultsPopup::ResultsPopupQuickHelpClick()
{
    if (isProgramRunning() && vyxFn.VyxDisplayMessage)
        vyxFn.VyxDisplayMessage(static_cast<intptr_t>(m_form.winId()), vyx::kMessageQuickHelp, 0);
}

// Sets the marks from the stored bits at each opening, which also picks up changes made outside
// this menu.
void ResultsPopup::ResultsPopupOptionsPopup()
{
    if (!isProgramRunning())
        return;
    const interfaceclass &settings = *prg->interfaceSettings;
    ActionRegistry &commands = m_form.commands();
    commands.action(A::ResultsPopupOptionsJumpToFirst)
        ->setChecked(settings.Flags2V45 & kFlags2JumpToFirst);
    commands.action(A::ResultsWindowSelectBtn)->setChecked(settings.Flags2V45 & kFlags2SelectText);
    commands.action(A::ResultsWindowMsgSingleClickBtn)
        ->setChecked(settings.Flags2V45 & kFlags2SingleClickFocus);
    commands.action(A::ResultsPopupOptionsMsgWindowShowsAll)
        ->setChecked(settings.Flags5 & kFlags5ShowsAllMessages);
    // This mark mirrors a Flags3 bit that the toggles here do not touch; clicking the item runs
    // the ViewMessage command instead.
    commands.action(A::ResultsPopupViewMessageWindow)->setChecked(settings.Flags3 & 0x20);
}
