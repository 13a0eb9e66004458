/*
 * Hands the Batch Wizard its file and folder dialogs, taking a registered implementation first and
 * falling back on one that forwards to QtFileDialogs.
 */
#include "batchwizard/wizarddialogs.h"

#include "app/services/serviceregistration.h"

namespace {

class QtWizardDialogs : public WizardDialogs
{
public:
    bool chooseFiles(QWidget *owner, const FileDialogRequest &request,
                     QStringList &files) override
    {
        int filterIndex = request.filterIndex;
        // An accepted dialog that yields no file counts as cancelled, so a caller that gets true
        // has at least one file.
        return m_dialogs.open(owner, request, files, filterIndex) && !files.isEmpty();
    }
    bool chooseSaveFile(QWidget *owner, const FileDialogRequest &request, QString &file) override
    {
        int filterIndex = request.filterIndex;
        return m_dialogs.save(owner, request, file, filterIndex) && !file.isEmpty();
    }
    bool chooseFolder(QWidget *owner, const QString &title, const QString &start,
                      QString &folder) override
    {
        return m_dialogs.chooseFolder(owner, title, start, folder);
    }

private:
    QtFileDialogs m_dialogs;
};

} // namespace

WizardDialogs &wizardDialogs()
{
    // Looked up on each call, so a registration made later still takes effect.
    if (WizardDialogs *registered = ServiceRegistration<WizardDialogs>::get())
        return *registered;
    static QtWizardDialogs dialogs;
    return dialogs;
}
