#pragma once

#include <QString>
#include <QStringList>

#include <initializer_list>

class TVYXQEForm;
class fileinfoclass;

// Where the outside programs' makers offer them; shown in the boxes that say a program is
// missing.
inline constexpr const char16_t *kStyleSheetEditorSite = u"https://www.topstyle4.com/";
inline constexpr const char16_t *kUltraEditSite = u"https://www.ultraedit.com/";
// Values under Editor\Options that name the programs' paths.
inline constexpr const char16_t *kUltraEditPathValue = u"UltraEditPath";
inline constexpr const char16_t *kStyleSheetEditorPathValue = u"TopStylePath";

// The style-sheet editor's arguments for a document: an HTML page as "/o:" joined to its path
// (one argument) and "/v"; anything else as "/v" and the path.
QStringList styleSheetEditorArguments(bool htmlDocument, const QString &path);
// The program a configured value names: an existing path as written (blanks and quotes
// included), else the path without surrounding double quotes, else a bare name found on PATH.
// Without a configured value, the first of the names found on PATH. Empty when none.
QString findOutsideProgram(const QString &configured, std::initializer_list<const char *> names);
// Starts the program with the arguments, one each, never through a shell, through the
// desktop launcher; false without starting anything when the path is no executable file.
bool startOutsideProgram(const QString &program, const QStringList &arguments);

// The commands that hand the current document to a program outside the editor: the user's
// viewer for its file type, the style-sheet editor and UltraEdit/UEStudio. Each needs the
// document saved to a file first and asks for that; none does anything before the start-up
// has finished.
class OutsidePrograms
{
public:
    explicit OutsidePrograms(TVYXQEForm &form);
    OutsidePrograms(const OutsidePrograms &) = delete;
    OutsidePrograms &operator=(const OutsidePrograms &) = delete;

    // Routes the three commands.
    void bind();

    void ViewExternalBtnClick();
    void ValidateStyleSheetwithTopStyle1Click();
    void EditWithUltraEditClick();
    // Offers to save the document before the command goes on (the tail finishes the
    // question's sentence); with automatic saving on, saves without asking.
    void AskToSaveBeforeExternal(fileinfoclass *document, const char16_t *tail);

    // The UltraEdit/UEStudio program once found; kept for the rest of the run.
    const QString &editorPath() const { return m_editorPath; }

private:
    // Saves the current document the way File > Save does.
    void saveCurrent();
    // The current document's path when it is saved to a file with no unsaved changes; empty
    // otherwise.
    QString savedPath();

    TVYXQEForm &m_form;
    QString m_editorPath;
};
