/*
 * Puts text into the editor on command: tags, dates and times, a picked colour, and the repeat of
 * whichever came last. Menu actions arrive through m_router, and the handlers work out a start and
 * an end text and pass them to InsertText, which writes into the view that has the window's focus.
 * Afterwards the command is left in m_repeatLast, from which TagsRepeatLastClick either runs the
 * command again or executes an inserter item. The date and time pictures are read from the
 * validator library whenever they are needed and are not cached here.
 */
#include "mainwindow/tvyxqeform.h"

#include "app/bridge/validatorcalls.h"
#include "app/bridge/validatorfunctions.h"
#include "app/prgclass.h"
#include "app/qstringadapter.h"
#include "app/settings/interfaceclass.h"
#include "app/settings/prgconfigclass.h"
#include "app/ui/modaldialog.h"
#include "app/volatileclass.h"
#include "foundation/datetime.h"
#include "editor/editorview.h"
#include "mainwindow/actionregistry.h"
#include "mainwindow/datetimecommands.h"
#include "mainwindow/menutables.h"
#include "mainwindow/noticepolicy.h"
#include "mainwindow/scintillaviewport.h"
#include "mainwindow/statusoutput.h"
#include "mainwindow/tagcommands.h"
#include "mainwindow/textinsertion.h"
#include "model/fileinfoclass.h"
#include "model/inserterclass.h"
#include "model/ticlass.h"
#include "platform/formatter.h"
#include "validator/vyx_api.h"

#include <QAction>
#include <QColorDialog>
#include <QMenu>

namespace {

constexpr uint32_t kInsertTagsUpperCase = 0x400; // Editor\Options Flags40
constexpr uint32_t kF4Notice = 0x4000000;        // TipFlags
constexpr uint32_t kDateTimeFormatNotice = 0x8;  // TipFlags
constexpr int32_t kDateTimeOptionsPage = 8;

std::u16string textOf(const StrStoreW &text)
{
    return std::u16string(text.getString(), text.getLength());
}

// The user's date and time pictures from the library's template tool settings.
DateTimePictures userDateTimePictures()
{
    DateTimePictures pictures;
    const int32_t handle = editorConfigHandle();
    // With a negative handle or an unbound library function, both pictures keep the values
    // DateTimePictures starts with.
    if (handle < 0 || vyxFn.VyxGetStringW == nullptr)
        return pictures;
    // Each picture is replaced on its own, so a null for the date still lets the time picture
    // through, and the other way round.
    if (const char16_t *date = vyxFn.VyxGetStringW(handle, vyx::kCfgDateFormat))
        pictures.date = date;
    if (const char16_t *time = vyxFn.VyxGetStringW(handle, vyx::kCfgTimeFormat))
        pictures.time = time;
    return pictures;
}

} // namespace

void TVYXQEForm::bindInsertionCommands()
{
    // The lambda takes id by value: each route keeps its own command after the loop has moved on.
    for (ActionId id : tagInsertionCommands())
        m_router.route(id, [this, id] { TagsCommandClick(id); });
    for (ActionId id : dateTimeCommands())
        m_router.route(id, [this, id] { TagsDateTimeClick(id); });
    m_router.route(ActionId::TagsDateTimeSetFormat, [this] { TagsDateTimeSetFormatClick(); });
    m_router.route(ActionId::TagsRepeatLast, [this] { TagsRepeatLastClick(); });
    m_router.route(ActionId::TagsColor, [this] { TagsColorClick(); });
    // The captions show the time itself, so they are rebuilt whenever the submenu opens rather
    // than once at startup.
    m_actions->onAboutToShow(MenuId::TagsInsertTimeDate, this,
                             [this] { TagsInsertTimeDateSubmenuPopup(); });
}

bool TVYXQEForm::isCurrentDocumentXhtml()
{
    const fileinfoclass *document = GetCurrentFileInfo();
    return document != nullptr && isXhtmlDocument(document->editDocument.get());
}

void TVYXQEForm::InsertText(std::u16string_view startText, std::u16string_view endText,
                            uint32_t options, const ticlass *item)
{
    if (!isProgramRunning())
        return;
    // This is the window's own focusWidget(), the child that last had the focus inside this
    // window, and not the application-wide one that the popup handlers ask for. A focused child
    // that is no EditorView ends the insertion without a message.
    auto *view = qobject_cast<EditorView *>(focusWidget());
    if (view == nullptr)
        return;
    ScintillaViewPort port(*view);
    if (port.isReadOnly()) {
        ShowMessageBox(u"Document is read only. Cannot insert text.", u"Tessaline: Read Only",
                       nullptr, u"Can't insert text.", StatusOutput::kBoxError);
        return;
    }
    TextInsertRequest request;
    request.startText = startText;
    request.endText = endText;
    request.options = options;
    // Only inserter items bring texts for each line. Commands pass a null item, and their request
    // leaves both of these as they were constructed.
    if (item != nullptr && item->extra != nullptr) {
        request.prependEachLine = textOf(item->extra->prependeachline);
        request.appendEachLine = textOf(item->extra->appendeachline);
    }
    const bool upperCase =
        prg->preferences != nullptr && (prg->preferences->Flags40 & kInsertTagsUpperCase);
    insertText(port, std::move(request), upperCase);
}

void TVYXQEForm::InsertCommandText(std::optional<ActionId> sender, std::u16string_view startText,
                                   std::u16string_view endText, uint32_t options)
{
    InsertText(startText, endText, options, nullptr);
    RecordRepeatableCommand(sender);
}

// Kind 1 marks a command and kind 0 an inserter item. A missing sender leaves the record alone, so
// the previous command stays repeatable. InsertText reports no result, so a command is recorded
// whether or not text was written.
void TVYXQEForm::RecordRepeatableCommand(std::optional<ActionId> sender)
{
    if (!sender)
        return;
    // Compared before the record is reset. Two runs of the same command in a row, for instance
    // TagsColor and then TagsColor again, make this true at the second run and offer the notice
    // about F4.
    const bool sameAsLast = m_repeatLast.kind == 1 && m_repeatLast.command == *sender;
    // Starting from a fresh record drops the item, index and inserter type that an earlier
    // inserter item may have left behind.
    m_repeatLast = RepeatLastRecord{};
    m_repeatLast.kind = 1;
    m_repeatLast.command = *sender;
    if (sameAsLast)
        offerF4Notice();
}

void TVYXQEForm::offerF4Notice()
{
    if (m_f4NoticeConsidered || prg == nullptr || prg->interfaceSettings == nullptr)
        return;
    // Set before the notice is shown, so it is offered at most once for this window. The return
    // above comes first: with the settings not there yet, a later repeat can still offer it.
    m_f4NoticeConsidered = true;
    ShowNotice(nullptr,
               u"Did you know? You could have used F4.\n\nUse F4 to repeat the last text "
               u"insertion, text selection, or text sort command.",
               &prg->interfaceSettings->TipFlags, kF4Notice, 0);
}

void TVYXQEForm::TagsRepeatLastClick()
{
    if (!isProgramRunning())
        return;
    // A copy, because the command run at the end records itself and rewrites m_repeatLast while
    // this record is still in use.
    const RepeatLastRecord record = m_repeatLast;
    ticlass *item = nullptr;
    inserterclass *inserter = nullptr;
    if (record.kind == 0) {
        // The item only while its inserter's list still holds it where it was.
        inserter = findInserterByType(&makeInserters(*prg->runtime), record.inserterType, 1);
        // The stored pointer is only compared here, not followed, since the item may be gone. If
        // the item was recorded at index 3 and another has since been put before it, index 3 holds
        // a different pointer, item stays null and the command reports itself as unavailable.
        if (inserter != nullptr && inserter->items != nullptr && record.itemIndex >= 0 &&
            inserter->items->getAt(uint32_t(record.itemIndex)) == record.item)
            item = inserter->items->getAt(uint32_t(record.itemIndex));
    }
    if (record.kind < 0 || (record.kind == 0 && item == nullptr)) {
        ShowStatusText(u"The repeat last text insertion command is not currently available.",
                       24);
        return;
    }
    // Cleared before the command runs: the run leads back to RecordRepeatableCommand, which sees
    // the same command twice and calls offerF4Notice with these very flags.
    if (prg->interfaceSettings != nullptr)
        prg->interfaceSettings->TipFlags &= ~kF4Notice;
    if (record.kind == 0)
        ExecuteInserterItem(*inserter, *item);
    else
        m_router.run(record.command);
}

void TVYXQEForm::TagsColorClick()
{
    // Created at first use and kept for later ones; as a child of the window it is deleted
    // together with it.
    if (m_colorDialog == nullptr) {
        m_colorDialog = new QColorDialog(this);
        // The program's own, which takes the keys typed while it comes up as the window's
        // other dialogs do.
        m_colorDialog->setOption(QColorDialog::DontUseNativeDialog, true);
    }
    if (RunModalDialog(*m_colorDialog) == QDialog::Accepted)
        insertColor(m_colorDialog->selectedColor());
}

void TVYXQEForm::insertColor(const QColor &color)
{
    // Each channel takes two hexadecimal digits, zero-padded: red 255, green 128 and blue 0 give
    // #ff8000. The alpha of the colour is not written.
    const std::u16string text =
        formatText(u"#%.2x%.2x%.2x", {uint32_t(color.red()), uint32_t(color.green()),
                                      uint32_t(color.blue())});
    InsertCommandText(ActionId::TagsColor, text, u"", 0);
}

void TVYXQEForm::TagsCommandClick(ActionId id)
{
    const std::vector<TagInsertion> insertions = tagCommandInsertions(id, isCurrentDocumentXhtml());
    if (insertions.empty())
        return;
    // A declaration of several lines is one command: one undo step, recorded once.
    auto *view = qobject_cast<EditorView *>(focusWidget());
    // The same two conditions guard the end of the undo action below, and neither changes in
    // between, so an action that was begun is also ended.
    if (view != nullptr && insertions.size() > 1)
        view->beginUndoAction();
    // InsertText is called directly instead of InsertCommandText, which would record the command
    // once for each line; the second line would then look like a repeat and offer the F4 notice.
    for (const TagInsertion &insertion : insertions)
        InsertText(insertion.startText, insertion.endText, insertion.options, nullptr);
    if (view != nullptr && insertions.size() > 1)
        view->endUndoAction();
    RecordRepeatableCommand(id);
}

void TVYXQEForm::TagsDateTimeClick(ActionId id)
{
    InsertCommandText(id, dateTimeCommandText(id, userDateTimePictures(), nullptr), u"",
                      kInsertKeepCase);
}

void TVYXQEForm::TagsInsertTimeDateSubmenuPopup()
{
    const DateTimePictures pictures = userDateTimePictures();
    // The clock is read once before the loop, so that all captions show the same moment even if a
    // second passes while they are built.
    const SystemTime now = currentLocalTime();
    for (ActionId id : dateTimeCommands()) {
        const std::u16string caption =
            dateTimeCommandCaption(id, dateTimeCommandText(id, pictures, &now));
        m_actions->action(id)->setText(toQString(caption));
    }
}

void TVYXQEForm::TagsDateTimeSetFormatClick()
{
    if (!isProgramRunning() || !prg->runtime->startupCompleted)
        return;
    // The text announces that the options page opens after the tip is closed, so the notice has to
    // come before OpenValidatorOptions. Without interface settings there are no tip flags to pass,
    // and the page opens directly.
    if (prg->interfaceSettings != nullptr)
        ShowNotice(nullptr,
                   u"Some of the time and date formats can be changed by changing the default "
                   u"time and date format strings for the template tool. The appropriate "
                   u"options page will open after this tip is closed. See the help for more "
                   u"information about how to change these format picture strings.\n\nSome "
                   u"time and date formats are fixed and cannot be changed, like the formats "
                   u"below the \"Customize\" option.",
                   &prg->interfaceSettings->TipFlags, kDateTimeFormatNotice,
                   NoticePolicy::kModal);
    OpenValidatorOptions(this, kDateTimeOptionsPage);
}
