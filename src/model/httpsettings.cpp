#include "model/httpsettings.h"

#include "app/productinfo.h"

StrStoreW &getUserAgentText(StrStoreW &out, uint32_t flags)
{
    out.setString(u"");
    if ((flags & kAgentVersionForm) == 0)
        return out;
    out.setString((flags & kAgentEditionForm) ? u"Tessaline Professional" : u"Tessaline Pro 15.04");
    out.append(u" (");
    out.append(kMakerWebServer);
    out.append(u")");
    return out;
}
