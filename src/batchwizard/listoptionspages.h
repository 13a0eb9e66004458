#pragma once

#include <QObject>

#include <cstdint>
#include <functional>

class QCheckBox;
class QLineEdit;
class QWidget;
class TQvListEditorForm;
class batchwizclass2;

// The fields of the three pages that edit the options stored with the open list (Target
// List Options, Exclusions, Advanced): filled from the list's options, copied back into them
// before a list is written or a run starts.
class ListOptionsPages : public QObject
{
    Q_OBJECT

public:
    // Builds the fields into the three pages (owned by them). options gives the open list's
    // options (null while there are none); edited runs after every change the user makes (the
    // open list is then changed).
    ListOptionsPages(QWidget &optionsPage, QWidget &exclusionsPage, QWidget &advancedPage,
                     std::function<batchwizclass2 *()> options, std::function<void()> edited);

    // The fields from the options; all empty without options.
    void fill(const batchwizclass2 *options);
    // The eight texts and the functions files into the options (the check box writes its
    // bit when clicked). The functions files are replaced only when they differ.
    void readInto(batchwizclass2 &options) const;

    QLineEdit *HTMLReportFilenameEdit = nullptr;
    QLineEdit *HTMLReportCSSFilenameEdit = nullptr;
    QLineEdit *FunctionsFilenameEdit = nullptr;
    QLineEdit *HTMLReportFooterFilenameEdit = nullptr;
    QLineEdit *ProcessOnlyTargetsEdit = nullptr;
    QLineEdit *CheckOnlyLinkStringsEdit = nullptr;
    QLineEdit *CITargetStringsEdit = nullptr;
    QLineEdit *ExcludeStringsEdit = nullptr;
    QLineEdit *ExcludeLinkStringsEdit = nullptr;
    QCheckBox *DisableLinkMediaTypeChecking = nullptr;

    // The button commands.
    void browseFile(QLineEdit *field);
    void browseFunctionsFiles();
    void editListField(QLineEdit *field);
    void setAllCaseInsensitive();

private:
    QLineEdit *addField(QWidget &page, const char *name, const char16_t *label,
                        const char16_t *hint);
    void changed() { m_edited(); }

    QWidget &m_owner;
    std::function<batchwizclass2 *()> m_options;
    std::function<void()> m_edited;
    TQvListEditorForm *m_listEditor = nullptr; // owned by the page; made on first use
};
