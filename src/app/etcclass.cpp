/*
 * Fills a list with the HTML element names offered when completing an end tag, and looks names up
 * in it. BuildEndTagCompletionList empties the caller's list and refills it from a fixed table;
 * the list owns the entries. FindEndTagCompletionName returns a pointer to such an entry, so a
 * rebuild makes earlier results invalid.
 */
#include "app/etcclass.h"

#include "platform/charclass.h"
#include "platform/exception.h"

#include <memory>
#include <new>

namespace {

// The alphabetical order here becomes the order of the list; the lookup scans from the front and
// does not depend on it.
constexpr const char16_t *kEndTagNames[] = {
    u"a",        u"abbr",     u"acronym",  u"address",  u"applet",   u"article",  u"aside",
    u"audio",    u"b",        u"bdo",      u"big",      u"blink",    u"blockquote", u"body",
    u"button",   u"canvas",   u"caption",  u"center",   u"cite",     u"code",     u"colgroup",
    u"datalist", u"dd",       u"del",      u"details",  u"dfn",      u"dir",      u"div",
    u"dl",       u"dt",       u"em",       u"embed",    u"fieldset", u"figure",   u"font",
    u"footer",   u"form",     u"frameset", u"h1",       u"h2",       u"h3",       u"h4",
    u"h5",       u"h6",       u"head",     u"header",   u"hgroup",   u"html",     u"i",
    u"iframe",   u"ilayer",   u"ins",      u"kbd",      u"label",    u"layer",    u"legend",
    u"li",       u"map",      u"mark",     u"marquee",  u"menu",     u"meter",    u"nav",
    u"nobr",     u"noembed",  u"noframes", u"nolayer",  u"noscript", u"object",   u"ol",
    u"optgroup", u"option",   u"output",   u"p",        u"pre",      u"progress", u"q",
    u"rb",       u"rbc",      u"rp",       u"rt",       u"rtc",      u"ruby",     u"s",
    u"samp",     u"script",   u"section",  u"select",   u"small",    u"span",     u"strike",
    u"strong",   u"style",    u"sub",      u"sup",      u"table",    u"tbody",    u"td",
    u"textarea", u"tfoot",    u"th",       u"thead",    u"time",     u"title",    u"tr",
    u"tt",       u"u",        u"ul",       u"var",      u"video",    u"xmp",
};
// Update the number with the table. It also catches a forgotten comma, which would silently join
// two neighbouring names into one and leave 110.
static_assert(std::size(kEndTagNames) == 111);

} // namespace

void BuildEndTagCompletionList(PointerArrayManagerT<etcclass> *list)
{
    if (list == nullptr)
        return;
    // Emptying first keeps a repeated call from adding every name twice.
    list->deleteAll();
    for (const char16_t *name : kEndTagNames) {
        try {
            // The unique_ptr holds the entry until add has returned, so an exception from add
            // still frees it.
            auto entry = std::make_unique<etcclass>(name);
            list->add(entry.get());
            entry.release(); // the list owns it now
        } catch (const Exception &) {
            throw EOutOfMemoryError(u"2012062500");
        } catch (const std::bad_alloc &) {
            throw EOutOfMemoryError(u"2012062500");
        }
    }
}

etcclass *FindEndTagCompletionName(const PointerArrayManagerT<etcclass> *list,
                                   const char16_t *name)
{
    if (list == nullptr || name == nullptr)
        return nullptr;
    for (uint32_t i = 0; i < list->getCount(); ++i) {
        etcclass *entry = list->getAt(i);
        // Case is ignored, so "TABLE" finds the entry "table".
        if (entry && compareNoCase(entry->name.getString(), name) == 0)
            return entry;
    }
    return nullptr;
}
