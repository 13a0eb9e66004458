#pragma once

#include <QString>
#include <QStringList>

class QWidget;

// One file dialog as the file commands ask for it.
struct FileDialogRequest
{
    QString title;
    QString folder;   // where it starts; empty: its own choice
    QString fileName; // preselected; empty: none
    QStringList filters;
    int filterIndex = 0; // 0-based, into filters
    bool multiple = false;
};

// The open and save dialogs behind a seam: the program shows Qt's, tests answer from a
// script, so no test opens a modal window.
class FileDialogs
{
public:
    virtual ~FileDialogs() = default;
    // False when cancelled; files and filterIndex hold the choice otherwise.
    virtual bool open(QWidget *owner, const FileDialogRequest &request, QStringList &files,
                      int &filterIndex) = 0;
    virtual bool save(QWidget *owner, const FileDialogRequest &request, QString &file,
                      int &filterIndex) = 0;
};

// The Qt dialogs.
class QtFileDialogs : public FileDialogs
{
public:
    bool open(QWidget *owner, const FileDialogRequest &request, QStringList &files,
              int &filterIndex) override;
    bool save(QWidget *owner, const FileDialogRequest &request, QString &file,
              int &filterIndex) override;
    // A folder; false when cancelled.
    bool chooseFolder(QWidget *owner, const QString &title, const QString &start, QString &folder);
};

// The settings' filter text ("Name|patterns|Name|patterns", patterns separated by ';') as the
// dialog's filters ("Name (*.a *.b)"); "All files (*)" when it holds none.
QStringList fileDialogFilters(const QString &settingsFilter);
