#include "app/windows/fontconfigurationwarmup.h"

#include "platform/lazylibrary.h"

namespace {

void readFontConfiguration()
{
    // Qt's font database loads this fontconfig for itself; it is found loaded here.
    LazyLibrary fontconfig("libfontconfig.so.1");
    if (!fontconfig.load())
        return;
    using Init = int (*)();
    Init init = nullptr;
    fontconfig.bind(init, "FcInit", Init(nullptr));
    if (init != nullptr)
        init();
}

} // namespace

FontConfigurationWarmUp::FontConfigurationWarmUp() : m_work(readFontConfiguration)
{
}
