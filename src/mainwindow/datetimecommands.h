#pragma once

#include "mainwindow/actionid.h"

#include <span>
#include <string>

struct SystemTime;

// The user's pictures for the date and time commands (the template tool's); an empty one
// takes the locale's long date or default time.
struct DateTimePictures
{
    std::u16string date;
    std::u16string time;
};

// The commands of Tags > Insert Time/Date that insert a text, in menu order.
std::span<const ActionId> dateTimeCommands();
// What the command inserts at the time (null: now); a picture the formatter refuses gives
// its error text in place of that part.
std::u16string dateTimeCommandText(ActionId id, const DateTimePictures &pictures,
                                   const SystemTime *time);
// The menu caption showing the sample: the quoted sample, a tab and the command's label.
std::u16string dateTimeCommandCaption(ActionId id, const std::u16string &sample);
