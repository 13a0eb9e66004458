#include "mainwindow/documenttabscontroller.h"

int DocumentTabsController::CheckForFileTimeChange(fileinfoclass *, uint32_t, uint32_t *)
{
    return 0;
}
