#include "app/ui/modaldialog.h"

#include "app/services/serviceregistration.h"
#include "app/ui/taskmessagebox.h"
#include "app/ui/triggeringinput.h"
#include "app/ui/typeahead.h"
#include "app/ui/unseeninput.h"

#include <QDialog>

#include <optional>

int RunModalDialog(QDialog &dialog, bool takesTypedKeys)
{
    if (!showsBoxes())
        return QDialog::Rejected;
    // A dialog a key opened takes the keys typed after that one, while it was coming up. A
    // question takes none: the keys queued are taken from it before it shows, as the platform
    // would hand them to the box once it has the focus.
    TypeAhead typed;
    const bool keysForIt = takesTypedKeys && TriggeringInput::byKeys();
    if (keysForIt || !takesTypedKeys)
        typed.collect();
    if (keysForIt)
        typed.replayInto(dialog);
    // A question takes no key or click made before it is on screen, however late the machine
    // hands it over. Watched once the queue was taken: keys typed for a dialog collecting
    // below went there.
    std::optional<UnseenInput> unseen;
    if (!takesTypedKeys)
        unseen.emplace(dialog);
    if (ModalDialogPresenter *presenter = ServiceRegistration<ModalDialogPresenter>::get())
        return presenter->runModal(dialog);
    return dialog.exec();
}
