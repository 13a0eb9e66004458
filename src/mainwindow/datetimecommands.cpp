/*
 * Turns a date or time command into the text it inserts and into the caption shown for it. A table
 * gives each command one or two parts and a label. The text function finds the row, fixes one
 * moment, has each part formatted and joins the parts with a blank. The caption function formats
 * nothing itself: it wraps a finished sample, so text and caption are made in two separate steps.
 * Nothing is kept between calls.
 */
#include "mainwindow/datetimecommands.h"

#include "foundation/datetime.h"

namespace {

// Fixed pictures, for users who do not set their own.
constexpr const char16_t *kShortDate = u"M'/'d'/'yyyy";
constexpr const char16_t *kLongDate = u"dddd',' MMMM d',' yyyy";
// At 21:05:03 this gives 9:05:03 PM in an English locale: hours on the 12-hour clock without a
// leading zero, minutes and seconds with one.
constexpr const char16_t *kTime = u"h':'mm':'ss tt";

enum class Part { UserDate, UserTime, ShortDate, LongDate, Time, None };

struct DateTimeRow
{
    ActionId id;
    Part first;
    Part second;         // after one blank
    const char16_t *label; // after the sample; null: the sample alone
};

// A command needs a row here as well as its entry in kCommands. Without the row its text comes
// back empty and its caption has no label.
constexpr DateTimeRow kRows[] = {
    {ActionId::TagsDateTimeDate, Part::UserDate, Part::None, u"\t(&Date Only)"},
    {ActionId::TagsDateTimeTime, Part::UserTime, Part::None, u"\t(&Time Only)"},
    {ActionId::TagsDateTimeDateTime, Part::UserDate, Part::UserTime, u"\t(D&ate then Time)"},
    {ActionId::TagsDateTimeTimeDate, Part::UserTime, Part::UserDate, u"\t(Ti&me then Date)"},
    {ActionId::TagsDateTimeDate2, Part::ShortDate, Part::None, u"\t(Month/Day/Year)"},
    {ActionId::TagsDateTimeDate3, Part::LongDate, Part::None, u"\t(Date with Full Names)"},
    {ActionId::TagsDateTimeDateTime2, Part::ShortDate, Part::Time, u"\t(Month/Day/Year Time)"},
    {ActionId::TagsDateTimeDateTime3, Part::LongDate, Part::Time, nullptr},
};

constexpr ActionId kCommands[] = {
    ActionId::TagsDateTimeDate,      ActionId::TagsDateTimeTime,
    ActionId::TagsDateTimeDateTime,  ActionId::TagsDateTimeTimeDate,
    ActionId::TagsDateTimeDate2,     ActionId::TagsDateTimeDate3,
    ActionId::TagsDateTimeDateTime2, ActionId::TagsDateTimeDateTime3,
};

const DateTimeRow *rowOf(ActionId id)
{
    for (const DateTimeRow &row : kRows)
        if (row.id == id)
            return &row;
    return nullptr;
}

// The pointer leads into the given string, so it holds only while that string lives unchanged.
const char16_t *userPicture(const std::u16string &picture)
{
    return picture.empty() ? nullptr : picture.c_str();
}

std::u16string partText(Part part, const DateTimePictures &pictures, const SystemTime *time)
{
    std::u16string text;
    switch (part) {
    case Part::UserDate:
        formatDateTimePicture(text, PictureKind::Date, userPicture(pictures.date), time);
        break;
    case Part::UserTime:
        formatDateTimePicture(text, PictureKind::Time, userPicture(pictures.time), time);
        break;
    case Part::ShortDate:
        formatDateTimePicture(text, PictureKind::Date, kShortDate, time);
        break;
    case Part::LongDate:
        formatDateTimePicture(text, PictureKind::Date, kLongDate, time);
        break;
    case Part::Time:
        formatDateTimePicture(text, PictureKind::Time, kTime, time);
        break;
    case Part::None:
        break;
    }
    return text;
}

} // namespace

std::span<const ActionId> dateTimeCommands()
{
    // The array is static, so the span stays valid for the whole run.
    return kCommands;
}

std::u16string dateTimeCommandText(ActionId id, const DateTimePictures &pictures,
                                   const SystemTime *time)
{
    const DateTimeRow *row = rowOf(id);
    if (row == nullptr)
        return {};
    // One moment for both parts, so a date and time never straddle midnight.
    const SystemTime now = time != nullptr ? *time : currentLocalTime();
    std::u16string text = partText(row->first, pictures, &now);
    if (row->second != Part::None)
        text += u' ' + partText(row->second, pictures, &now);
    return text;
}

std::u16string dateTimeCommandCaption(ActionId id, const std::u16string &sample)
{
    const DateTimeRow *row = rowOf(id);
    // An id without a row still gets its quoted sample, just without tab and label.
    std::u16string caption = u"\"" + sample + u"\"";
    if (row != nullptr && row->label != nullptr)
        caption += row->label;
    return caption;
}
