#include "app/startup/startup.h"

#include "app/services/batchwizardservices.h"
#include "app/services/mainwindowservices.h"

#include <QWidget>

namespace {

// Through the property system: a document fetch of the core waits here, also in a run
// without windows, which does not load the widget library.
void setWindowEnabled(QWidget *window, bool enable)
{
    if (window != nullptr)
        static_cast<QObject *>(window)->setProperty("enabled", enable);
}

} // namespace

void EnableMainWindows(bool enable)
{
    if (MainWindowServices *window = mainWindowServices())
        setWindowEnabled(window->window(), enable);
    if (BatchWizardServices *wizard = batchWizardServices())
        setWindowEnabled(wizard->window(), enable);
}
