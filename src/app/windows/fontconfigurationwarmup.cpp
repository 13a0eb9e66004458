#include "app/windows/fontconfigurationwarmup.h"

#include "platform/lazylibrary.h"

#include <system_error>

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

FontConfigurationWarmUp::FontConfigurationWarmUp()
{
    try {
        m_thread = std::thread(readFontConfiguration);
    } catch (const std::system_error &) {
        // No thread to spare: the font database reads the configuration when it needs it.
    }
}

FontConfigurationWarmUp::~FontConfigurationWarmUp()
{
    if (m_thread.joinable())
        m_thread.join();
}
