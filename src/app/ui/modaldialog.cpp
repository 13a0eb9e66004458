#include "app/ui/modaldialog.h"

#include "app/services/serviceregistration.h"

#include <QDialog>

int RunModalDialog(QDialog &dialog)
{
    if (ModalDialogPresenter *presenter = ServiceRegistration<ModalDialogPresenter>::get())
        return presenter->runModal(dialog);
    return dialog.exec();
}
