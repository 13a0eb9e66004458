#include "model/shownaddress.h"

#include "app/qstringadapter.h"

#include <QUrl>

StrStoreW addressWithoutPassword(const StrStoreW &url)
{
    if (url.view().find(u'@') == std::u16string_view::npos)
        return url; // no user information, nothing to parse
    QUrl parsed(toQString(url), QUrl::TolerantMode);
    if (parsed.password().isEmpty())
        return url;
    parsed.setPassword(QString());
    return toStrStoreW(parsed.toString());
}
