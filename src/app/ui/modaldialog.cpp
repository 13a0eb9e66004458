#include "app/ui/modaldialog.h"

#include "app/services/serviceregistration.h"
#include "app/ui/taskmessagebox.h"

#include <QDialog>

int RunModalDialog(QDialog &dialog)
{
    if (!showsBoxes())
        return QDialog::Rejected;
    if (ModalDialogPresenter *presenter = ServiceRegistration<ModalDialogPresenter>::get())
        return presenter->runModal(dialog);
    return dialog.exec();
}
