/*
 * Builds three pages of controls for the options of one list and moves values between those
 * controls and a batchwizclass2 object. The constructor creates the fields first and then the
 * buttons beside them, which need the finished fields. fill shows an object's values and readInto
 * takes the texts back, while the check box writes to the current options as soon as it is
 * clicked. Typing and the button commands call changed(), but filling the pages does not.
 */
#include "batchwizard/listoptionspages.h"

#include "app/qstringadapter.h"
#include "app/ui/taskmessagebox.h"
#include "batchjob/batchwizclass2.h"
#include "batchwizard/wizarddialogs.h"
#include "mainwindow/listeditorform.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The options' text number of each of the eight fields, in the order of the fields.
struct FieldText
{
    // A pointer to member lets fill and readInto walk the same table, so a field added here is
    // both shown and read back. The functions files are not in it because they are kept in a
    // member of their own instead of under a text number.
    QLineEdit *ListOptionsPages::*field;
    int number;
};

const FieldText kFieldTexts[] = {
    {&ListOptionsPages::HTMLReportFilenameEdit, batchwizclass2::kReportFile},
    {&ListOptionsPages::HTMLReportCSSFilenameEdit, batchwizclass2::kStyleSheetFile},
    {&ListOptionsPages::ExcludeStringsEdit, batchwizclass2::kExcludeStrings},
    {&ListOptionsPages::HTMLReportFooterFilenameEdit, batchwizclass2::kFooterFile},
    {&ListOptionsPages::CITargetStringsEdit, batchwizclass2::kCaseInsensitiveStrings},
    {&ListOptionsPages::ExcludeLinkStringsEdit, batchwizclass2::kExcludeLinkStrings},
    {&ListOptionsPages::CheckOnlyLinkStringsEdit, batchwizclass2::kCheckOnlyLinkStrings},
    {&ListOptionsPages::ProcessOnlyTargetsEdit, batchwizclass2::kProcessOnlyStrings},
};

// The browse dialog of a file field.
struct BrowseSpec
{
    QLineEdit *ListOptionsPages::*field;
    // Captions and patterns alternate, separated by bars, and the patterns of one caption are
    // separated by semicolons.
    const char *filter;
    const char *title;
};

const BrowseSpec kBrowse[] = {
    {&ListOptionsPages::HTMLReportFilenameEdit,
     "HTML Files (*.html,*.htm;*.xhtml)|*.html;*.htm;*.xhtml|All Files (*.*)|*.*",
     "Specify HTML Validation Report File"},
    {&ListOptionsPages::HTMLReportCSSFilenameEdit, "CSS Files (*.css)|*.css|All Files (*.*)|*.*",
     "Specify External CSS File"},
    {&ListOptionsPages::HTMLReportFooterFilenameEdit,
     "HTML Files (*.html,*.htm;*.xhtml)|*.html;*.htm;*.xhtml|All Files (*.*)|*.*",
     "Specify HTML Validation Report Footer File"},
};

void startAt(FileDialogRequest &request, const QString &path)
{
    // An empty path leaves the request without a starting folder or name. Otherwise
    // "C:/site/report.html" gives the folder "C:/site" and the name "report.html"; a relative path
    // is resolved against the current directory.
    if (path.isEmpty())
        return;
    const QFileInfo info(path);
    request.folder = info.absolutePath();
    request.fileName = info.fileName();
}

} // namespace

// The options page is the parent, so this object is deleted along with that page. The options come
// as a function rather than a pointer and are asked for at each click, so the handler works on
// whatever list is current then.
ListOptionsPages::ListOptionsPages(QWidget &optionsPage, QWidget &exclusionsPage,
                                   QWidget &advancedPage,
                                   std::function<batchwizclass2 *()> options,
                                   std::function<void()> edited)
    : QObject(&optionsPage), m_owner(optionsPage), m_options(std::move(options)),
      m_edited(std::move(edited))
{
    auto *optionsLayout = new QVBoxLayout(&optionsPage);
    auto *files = new QGroupBox(QStringLiteral("File Options"), &optionsPage);
    files->setMinimumWidth(570);
    // The group needs its layout before the first addField, which looks it up on the page and
    // otherwise leaves the caption and the row out of any layout.
    new QVBoxLayout(files);
    HTMLReportFilenameEdit = addField(
        *files, "HTMLReportFilenameEdit",
        u"HTML report filename (root page) (overrides the report filename in the Batch Wizard "
        u"Options):",
        u"Press F1 for more information.");
    HTMLReportCSSFilenameEdit =
        addField(*files, "HTMLReportCSSFilenameEdit", u"External CSS file (overrides default):",
                 u"Press F1 for more information.");
    FunctionsFilenameEdit =
        addField(*files, "FunctionsFilenameEdit", u"User functions files:",
                 u"Separate multiple files with semicolons. Press F1 for more information.");
    HTMLReportFooterFilenameEdit =
        addField(*files, "HTMLReportFooterFilenameEdit", u"Report footer (overrides default):",
                 u"Press F1 for more information.");
    auto *other = new QGroupBox(QStringLiteral("Other Options"), &optionsPage);
    other->setMinimumWidth(570);
    new QVBoxLayout(other);
    ProcessOnlyTargetsEdit = addField(
        *other, "ProcessOnlyTargetsEdit",
        u"Process ONLY these targets (separate strings with semicolons):",
        u"Strings separated by semicolons; only targets that match are processed. Press F1 for "
        u"more information.");
    CheckOnlyLinkStringsEdit = addField(
        *other, "CheckOnlyLinkStringsEdit",
        u"Check ONLY these links (separate strings with semicolons):",
        u"Strings separated by semicolons; only links that match are checked. Press F1 for more "
        u"information.");
    CITargetStringsEdit = addField(
        *other, "CITargetStringsEdit",
        u"Targets matching these strings are case-insensitive (sep. strings with semicolons) "
        u"(case-insensitive):",
        u"Strings separated by semicolons; matching targets are compared with case "
        u"insensitivity. Press F1 for more information.");
    optionsLayout->addWidget(files);
    optionsLayout->addWidget(other);
    optionsLayout->addStretch(1);

    auto *exclusionsLayout = new QVBoxLayout(&exclusionsPage);
    auto *exclusions = new QGroupBox(QStringLiteral("Exclusions"), &exclusionsPage);
    new QVBoxLayout(exclusions);
    ExcludeStringsEdit = addField(
        *exclusions, "ExcludeStringsEdit",
        u"Don't process these targets (separate strings with semicolons):",
        u"Strings separated by semicolons; targets that match are NOT processed. Press F1 for "
        u"more information.");
    ExcludeLinkStringsEdit = addField(
        *exclusions, "ExcludeLinkStringsEdit",
        u"Don't check these links (separate strings with semicolons):",
        u"Strings separated by semicolons; links that match are NOT checked. Press F1 for more "
        u"information.");
    exclusionsLayout->addWidget(exclusions);
    exclusionsLayout->addStretch(1);

    auto *advancedLayout = new QVBoxLayout(&advancedPage);
    auto *advanced = new QGroupBox(QStringLiteral("Advanced Options"), &advancedPage);
    auto *advancedBox = new QVBoxLayout(advanced);
    DisableLinkMediaTypeChecking = new QCheckBox(
        QStringLiteral("Disable link media type checking (default: unchecked)"), advanced);
    DisableLinkMediaTypeChecking->setObjectName(QStringLiteral("DisableLinkMediaTypeChecking"));
    advancedBox->addWidget(DisableLinkMediaTypeChecking);
    advancedLayout->addWidget(advanced);
    advancedLayout->addStretch(1);
    // clicked comes from the user, not from setChecked, so fill can set the box without counting
    // as an edit. readInto does not read the box, which makes this handler the place where its
    // state reaches the options. With no list options the click changes nothing in them.
    connect(DisableLinkMediaTypeChecking, &QCheckBox::clicked, this, [this](bool checked) {
        batchwizclass2 *options = nullptr;
        if (m_options)
            options = m_options();
        if (options == nullptr)
            return;
        // Only this one bit is set or cleared; the other options in the word keep their values.
        if (checked)
            options->optionWord |= batchwizclass2::kNoLinkMediaTypeCheck;
        else
            options->optionWord &= ~batchwizclass2::kNoLinkMediaTypeCheck;
        changed();
    });

    // The buttons beside the fields.
    const auto addButton = [this](QLineEdit *field, const QString &caption, const QString &hint,
                                  std::function<void()> command) {
        // addField left the row layout in the field's "row" property, because a widget offers no
        // direct way to the nested layout that holds it.
        auto *row = qobject_cast<QHBoxLayout *>(field->property("row").value<QObject *>());
        auto *button = new QToolButton(field->parentWidget());
        button->setText(caption);
        button->setToolTip(hint);
        // Gives names such as "ExcludeStringsEditButton", derived from the name of the field.
        button->setObjectName(field->objectName() + QStringLiteral("Button"));
        if (row != nullptr)
            row->addWidget(button);
        connect(button, &QToolButton::clicked, this, std::move(command));
    };
    for (const BrowseSpec &spec : kBrowse) {
        // The member is read now and the resulting pointer is copied into the command, so the
        // fields must already exist when this loop runs.
        QLineEdit *field = this->*spec.field;
        addButton(field, QStringLiteral("..."), QStringLiteral("Select file"),
                  [this, field] { browseFile(field); });
    }
    addButton(FunctionsFilenameEdit, QStringLiteral("..."), QStringLiteral("Select file"),
              [this] { browseFunctionsFiles(); });
    // These four fields hold strings separated by semicolons, so their button opens an editor for
    // the list instead of a file dialog.
    for (QLineEdit *field : {ProcessOnlyTargetsEdit, CheckOnlyLinkStringsEdit, ExcludeStringsEdit,
                             ExcludeLinkStringsEdit})
        addButton(field, QStringLiteral("Edit"), QStringLiteral("Edit"),
                  [this, field] { editListField(field); });
    addButton(CITargetStringsEdit, QStringLiteral("All"), QString(),
              [this] { setAllCaseInsensitive(); });
}

QLineEdit *ListOptionsPages::addField(QWidget &page, const char *name, const char16_t *label,
                                      const char16_t *hint)
{
    auto *caption = new QLabel(QString::fromUtf16(label), &page);
    caption->setWordWrap(true);
    auto *row = new QHBoxLayout();
    auto *field = new QLineEdit(&page);
    field->setObjectName(QString::fromLatin1(name));
    field->setToolTip(QString::fromUtf16(hint));
    // The stretch gives the field all the spare width; a button added to the row later keeps its
    // own size at the right.
    row->addWidget(field, 1);
    // Stored as a QObject pointer, which the constructor casts back to the layout when it adds the
    // button.
    field->setProperty("row", QVariant::fromValue<QObject *>(row));
    if (auto *layout = qobject_cast<QVBoxLayout *>(page.layout())) {
        layout->addWidget(caption);
        layout->addLayout(row);
    }
    // Only the user's edits change the list; the program's setText does not.
    connect(field, &QLineEdit::textEdited, this, [this] { changed(); });
    return field;
}

void ListOptionsPages::fill(const batchwizclass2 *options)
{
    // A null options object empties every field and clears the check box, so nothing of an earlier
    // list stays visible. setText does not emit textEdited, so no edit is reported.
    for (const FieldText &entry : kFieldTexts)
        (this->*entry.field)
            ->setText(options != nullptr ? toQString(options->getString(entry.number)) : QString());
    FunctionsFilenameEdit->setText(options != nullptr ? toQString(options->userFunctionsFiles)
                                                      : QString());
    DisableLinkMediaTypeChecking->setChecked(
        options != nullptr && (options->optionWord & batchwizclass2::kNoLinkMediaTypeCheck));
}

void ListOptionsPages::readInto(batchwizclass2 &options) const
{
    // The converted text is a temporary that lives until the end of the statement, so the pointer
    // from getString stays valid during the call. Each of the eight texts is written, changed or
    // not.
    for (const FieldText &entry : kFieldTexts)
        options.setString(entry.number, toStrStoreW((this->*entry.field)->text()).getString());
    const StrStoreW functions = toStrStoreW(FunctionsFilenameEdit->text());
    // The stored value is assigned only when the text differs, so an untouched field leaves it as
    // it was.
    if (functions.view() != options.userFunctionsFiles.view())
        options.userFunctionsFiles = functions;
}

void ListOptionsPages::browseFile(QLineEdit *field)
{
    // The field itself picks the title and the filter; a field that is not in the table falls
    // through the loop and nothing happens.
    for (const BrowseSpec &spec : kBrowse) {
        if (this->*spec.field != field)
            continue;
        FileDialogRequest request;
        request.title = QString::fromLatin1(spec.title);
        request.filters = fileDialogFilters(QString::fromLatin1(spec.filter));
        startAt(request, field->text());
        QStringList chosen;
        // When the dialog reports no choice, the field keeps its text. Taking the first entry
        // below relies on a successful call returning at least one file.
        if (!wizardDialogs().chooseFiles(&m_owner, request, chosen))
            return;
        // Choosing the same file again is no edit. A real change must be reported by hand, since
        // setText does not trigger the textEdited connection.
        if (chosen.first() != field->text()) {
            field->setText(chosen.first());
            changed();
        }
        return;
    }
}

void ListOptionsPages::browseFunctionsFiles()
{
    FileDialogRequest request;
    request.title = QStringLiteral("Specify Batch Wizard Functions Files");
    request.filters = fileDialogFilters(
        QStringLiteral("User Function Files (*.cfg,*.txt)|*.cfg;*.txt|All Files (*.*)|*.*"));
    request.multiple = true;
    // The field may hold several files, so the dialog starts at the first one: "a.cfg;b.cfg" gives
    // "a.cfg".
    startAt(request, FunctionsFilenameEdit->text().section(u';', 0, 0));
    QStringList chosen;
    if (!wizardDialogs().chooseFiles(&m_owner, request, chosen))
        return;
    // The choice replaces the whole list instead of adding to it. Two files are joined as
    // "a.cfg;b.cfg", and a single file has no semicolon.
    const QString joined = chosen.join(u';');
    if (joined != FunctionsFilenameEdit->text()) {
        FunctionsFilenameEdit->setText(joined);
        changed();
    }
}

void ListOptionsPages::editListField(QLineEdit *field)
{
    // The editor writes straight into the field, so comparing the text before and after is how an
    // edit is noticed; closing it without a change reports nothing.
    const QString before = field->text();
    editControlText(&m_owner, m_listEditor, field, u';');
    if (field->text() != before)
        changed();
}

void ListOptionsPages::setAllCaseInsensitive()
{
    // The user is asked first because "*" replaces any strings already in the field. Any answer
    // other than Yes leaves them alone.
    if (TaskMessageBox(&m_owner,
                       u"All targets can be compared case insensitively by simply setting this "
                       u"field to \"*\".\n\nWould you like to do this?",
                       u"Tessaline: Set Field to \"*\"?",
                       MB_SETFOREGROUND | MB_ICONQUESTION | MB_YESNO,
                       u"Compare all targets case insensitively?") != IDYES)
        return;
    // A field that already holds "*" is not reported as changed.
    if (CITargetStringsEdit->text() != QStringLiteral("*")) {
        CITargetStringsEdit->setText(QStringLiteral("*"));
        changed();
    }
}
