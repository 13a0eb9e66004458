#pragma once

#include "mainwindow/filedialogs.h"

#include <QString>
#include <QStringList>

class QWidget;

// The file and folder dialogs of the Batch Wizard behind a seam: the program shows Qt's,
// tests register answers, so no test opens a modal window.
class WizardDialogs
{
public:
    virtual ~WizardDialogs() = default;
    // False when cancelled.
    virtual bool chooseFiles(QWidget *owner, const FileDialogRequest &request,
                             QStringList &files) = 0;
    virtual bool chooseSaveFile(QWidget *owner, const FileDialogRequest &request,
                                QString &file) = 0;
    virtual bool chooseFolder(QWidget *owner, const QString &title, const QString &start,
                              QString &folder) = 0;
};

// The registered dialogs, or Qt's when none are registered.
WizardDialogs &wizardDialogs();
