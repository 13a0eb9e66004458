#include "model/shownaddress.h"

#include "app/qstringadapter.h"

#include <QUrl>

namespace {

// The address without its password in out; false when it has none to leave out.
bool removePassword(const StrStoreW &url, StrStoreW &out)
{
    if (url.view().find(u'@') == std::u16string_view::npos)
        return false; // no user information, nothing to parse
    QUrl parsed(toQString(url), QUrl::TolerantMode);
    if (parsed.password().isEmpty())
        return false;
    parsed.setPassword(QString());
    out = toStrStoreW(parsed.toString());
    return true;
}

} // namespace

StrStoreW addressWithoutPassword(const StrStoreW &url)
{
    if (url.view().find(u'@') == std::u16string_view::npos)
        return url;
    StrStoreW shown;
    return removePassword(url, shown) ? shown : url;
}

std::u16string_view addressWithoutPassword(const StrStoreW &url, StrStoreW &scratch)
{
    return removePassword(url, scratch) ? scratch.view() : url.view();
}
