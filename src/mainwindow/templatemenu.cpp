/*
 * Builds the entries of a template submenu from two lists of file names, and the hint for a
 * template. The fixed entries frame the two groups, and addTemplates ends each non-empty group
 * with a separator.
 */
#include "mainwindow/templatemenu.h"

namespace {

using Kind = TemplateMenuEntry::Kind;

void addTemplates(std::vector<TemplateMenuEntry> &entries, const QStringList &files,
                  bool userFolder)
{
    for (const QString &file : files) {
        // Cuts four characters unchecked, so the names must carry the extension: "Letter.txt"
        // gives "Letter", and "1-.txt" gives "1-", a separator.
        const QString name = file.left(file.size() - 4); // without ".txt"
        if (name.endsWith(QLatin1Char('-')))
            entries.push_back({Kind::Separator, QString(), userFolder});
        else
            entries.push_back({Kind::Template, name, userFolder});
    }
    // An empty folder adds nothing, so without templates only the four fixed entries remain.
    if (!files.isEmpty())
        entries.push_back({Kind::Separator, QString(), userFolder});
}

} // namespace

std::vector<TemplateMenuEntry> templateMenuEntries(const QStringList &userFiles,
                                                   const QStringList &programFiles)
{
    std::vector<TemplateMenuEntry> entries = {{Kind::BlankDocument, QString(), false},
                                              {Kind::Separator, QString(), false}};
    addTemplates(entries, userFiles, true);
    addTemplates(entries, programFiles, false);
    entries.push_back({Kind::Refresh, QString(), false});
    entries.push_back({Kind::QuickHelp, QString(), false});
    return entries;
}

QString templateHint(const QString &name)
{
    return QStringLiteral("New document using \"%1.txt\" as a template.").arg(name);
}
