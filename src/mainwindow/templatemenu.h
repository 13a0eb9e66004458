#pragma once

#include <QString>
#include <QStringList>

#include <vector>

// One entry of the New from Template submenu.
struct TemplateMenuEntry
{
    enum class Kind {
        BlankDocument,
        Separator,
        Template,
        Refresh,
        QuickHelp,
    };
    Kind kind = Kind::Separator;
    QString name;            // of a template: its file name without ".txt"
    bool userFolder = false; // a template of the per-user folder, else of the program's

    bool operator==(const TemplateMenuEntry &) const = default;
};

// The submenu from the templates' file names (with ".txt", as listed, in their order): the
// blank document, the user's templates, the program's, then Refresh and Quick Help. A name
// ending in "-" stands for a separator.
std::vector<TemplateMenuEntry> templateMenuEntries(const QStringList &userFiles,
                                                   const QStringList &programFiles);
// "New document using "name.txt" as a template."
QString templateHint(const QString &name);
