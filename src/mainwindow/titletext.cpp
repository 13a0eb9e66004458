/*
 * Builds the window title by appending name, "**" and read-only mark in that order; a modified
 * document without a name still gets "**".
 */
#include "mainwindow/titletext.h"

StrStoreW buildTitleText(const TitleDocument *document)
{
    StrStoreW title(kProductTitle);
    if (document == nullptr)
        return title;
    if (document->name != nullptr && *document->name != u'\0') {
        title.append(u" - ");
        title.append(document->name);
    }
    if (document->modified)
        title.append(u"**");
    if (document->readOnly)
        title.append(u" - [READ-ONLY]");
    return title;
}
