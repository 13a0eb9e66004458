/*
 * Shows one target's settings in a tabbed dialog and writes the edited ones back when the user
 * presses OK. FormShow copies the target into the controls and picks the tabs that suit its kind,
 * so the caller has to set target (and openMode, if wanted) before calling it. Until OK the edits
 * live only in the controls; applyTargetProperties then compares each field with the target's
 * present value, stores the ones that differ and raises targetChanged. Cancel therefore needs no
 * undo. Folder and URL fields are loaded and stored under matching isFolder and isUrl tests.
 */
#include "batchwizard/twizardpropertiesform.h"

#include "app/desktop/shellopen.h"
#include "app/prgclass.h"
#include "app/qstringadapter.h"
#include "app/settings/batchwizclass.h"
#include "app/settings/interfaceclass.h"
#include "app/ui/qvtdinfo.h"
#include "app/ui/taskmessagebox.h"
#include "app/windows/windowplacement.h"
#include "batchjob/batchwiztargetclass.h"
#include "batchjob/targettextpools.h"
#include "mainwindow/listeditorform.h"
#include "model/fileinfoextraclass.h"
#include "model/internpool.h"
#include "platform/charclass.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

using Target = BatchWizTargetClass;

// Stands in the POST data field for a request without form data. FormShow writes it and
// applyTargetProperties compares with it exactly, so both must use this one constant.
const QString kNone = QStringLiteral("(none)");
// Stands in a list field for a null list pointer, which means that the target has no list of its
// own.
const QString kDefault = QStringLiteral("(default)");

// Reads one of the target's texts by selector. FormShow fills the fields with it and
// applyTargetProperties compares against the same call, so a field that nobody touched counts as
// unchanged.
QString auxText(Target &target, uint32_t selector)
{
    StrStoreW out;
    target.getStringAux(out, selector);
    return toQString(out);
}

// The reverse of pooledList: a null pointer becomes "(default)", and a list becomes its own text.
QString listText(const StrStoreW *list)
{
    return list != nullptr ? toQString(*list) : kDefault;
}

// "(default)" exactly clears the target's own list; any other text is pooled.
const StrStoreW *pooledList(InternPool &pool, const QString &text)
{
    // An emptied field is not the same as "(default)": the empty text goes on to the pool like any
    // other.
    if (text == kDefault)
        return nullptr;
    // The pool hands back the pointer that the target keeps. The form replaces such pointers but
    // never deletes them, unlike the form data, which it does delete.
    return pool.intern(toStrStoreW(text).getString());
}

// Joins the description and the current default list into one tooltip. With defaults of "html,htm"
// the text ends in: Use (default) for "html,htm".
QString listHint(const char *first, const StrStoreW &defaults)
{
    return QString::fromLatin1(first) + QStringLiteral("|Use (default) for \"") +
           toQString(defaults) + QStringLiteral("\"");
}

} // namespace

// The size set here is only the starting one. The saved placement is restored last, so that it can
// override it, and is skipped when the program object or its interface settings do not exist.
TWizardPropertiesForm::TWizardPropertiesForm(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("WizardPropertiesForm"));
    setWindowTitle(QStringLiteral("Target Properties"));
    resize(600, 341);
    setMinimumWidth(600);
    buildControls();
    if (prg != nullptr && prg->interfaceSettings != nullptr)
        RestoreFormPlacement(prg->interfaceSettings->BatchWizardPropertiesFormPosition, this);
}

// The form is reused between targets, so its placement is saved here, once, when the form goes
// away, and not each time it closes.
TWizardPropertiesForm::~TWizardPropertiesForm()
{
    if (prg != nullptr && prg->interfaceSettings != nullptr)
        SaveFormPlacement(prg->interfaceSettings->BatchWizardPropertiesFormPosition, this, 0);
}

// Builds every control once, with no target data. The small lambdas keep the pages alike: each
// creates a control under its sheet, names it and appends a row, so the order of the calls is the
// order on screen. Parents own the controls, so nothing is deleted by hand.
void TWizardPropertiesForm::buildControls()
{
    auto *layout = new QVBoxLayout(this);
    WizardPropertiesPageControl = new QTabWidget(this);
    WizardPropertiesPageControl->setObjectName(QStringLiteral("WizardPropertiesPageControl"));
    layout->addWidget(WizardPropertiesPageControl, 1);
    const auto page = [this](const char *name, const char *caption) {
        auto *sheet = new QWidget(WizardPropertiesPageControl);
        sheet->setObjectName(QString::fromLatin1(name));
        // A layout built with a widget as its parent installs itself on that widget. The static
        // casts to QFormLayout in the lambdas below rely on this line.
        new QFormLayout(sheet);
        WizardPropertiesPageControl->addTab(sheet, QString::fromLatin1(caption));
        return sheet;
    };
    const auto field = [](QWidget *sheet, const char *name, const char *label) {
        auto *edit = new QLineEdit(sheet);
        edit->setObjectName(QString::fromLatin1(name));
        static_cast<QFormLayout *>(sheet->layout())->addRow(QString::fromLatin1(label), edit);
        return edit;
    };
    const auto box = [](QWidget *sheet, const char *name, const char16_t *caption) {
        auto *check = new QCheckBox(QString::fromUtf16(caption), sheet);
        check->setObjectName(QString::fromLatin1(name));
        static_cast<QFormLayout *>(sheet->layout())->addRow(check);
        return check;
    };
    const auto note = [](QWidget *sheet, const char *text) {
        auto *label = new QLabel(QString::fromLatin1(text), sheet);
        label->setWordWrap(true);
        static_cast<QFormLayout *>(sheet->layout())->addRow(label);
        return label;
    };

    GeneralSheet = page("GeneralSheet", "General");
    TargetEdit = field(GeneralSheet, "TargetEdit", "&Target:");
    ProcessTargetCheckBox = box(GeneralSheet, "ProcessTargetCheckBox",
                                u"&Process this target when the target list is processed, "
                                u"otherwise the target is ignored.");
    NeverValidateCheckBox = box(GeneralSheet, "NeverValidateCheckBox",
                                u"&Never validate this target (N flag). Only tools other than the "
                                u"validation tool will be used on this target.");
    FileSheet = page("FileSheet", "File Specific");
    box(FileSheet, "BlankCheckBox", u"Blank");
    FolderSheet = page("FolderSheet", "Folder Specific");
    IncludeSubdirectoriesCheckBox =
        box(FolderSheet, "IncludeSubdirectoriesCheckBox",
            u"&Include subfolders (also includes all folders within the subfolders) (I flag)");
    ExcludeUnderscoreDirsCheckBox =
        box(FolderSheet, "ExcludeUnderscoreDirsCheckBox",
            u"&When including subfolders, exclude folders that begin with an underscore (_) or "
            u"are named \"CVS\"");

    URLSheet = page("URLSheet", "URL Specific");
    AgentEdit = field(URLSheet, "AgentEdit", "&Agent:");
    // Built by hand and not with the field lambda, because the edit shares its form row with a
    // button.
    PostDataEdit = new QLineEdit(URLSheet);
    PostDataEdit->setObjectName(QStringLiteral("PostDataEdit"));
    auto *postRow = new QHBoxLayout();
    postRow->addWidget(PostDataEdit, 1);
    auto *postButton = new QToolButton(URLSheet);
    postButton->setText(QStringLiteral("..."));
    postButton->setToolTip(QStringLiteral("Edit"));
    postRow->addWidget(postButton);
    static_cast<QFormLayout *>(URLSheet->layout())->addRow(QStringLiteral("P&OST Data:"), postRow);
    LangEdit = field(URLSheet, "LangEdit", "&Lang:");
    UseUPCheckBox = box(URLSheet, "UseUPCheckBox",
                        u"U&se username and password (required for some requests) (P flag)");
    // The user name and password rows sit in a widget of their own, so that
    // updateCredentialControls can switch labels and fields together with one call.
    m_credentialControls = new QWidget(URLSheet);
    auto *credentials = new QFormLayout(m_credentialControls);
    credentials->setContentsMargins(0, 0, 0, 0);
    UsernameEdit = new QLineEdit(m_credentialControls);
    UsernameEdit->setObjectName(QStringLiteral("UsernameEdit"));
    PasswordEdit = new QLineEdit(m_credentialControls);
    PasswordEdit->setObjectName(QStringLiteral("PasswordEdit"));
    PasswordEdit->setEchoMode(QLineEdit::Password); // never shown in clear
    credentials->addRow(QStringLiteral("&Username:"), UsernameEdit);
    credentials->addRow(QStringLiteral("&Password:"), PasswordEdit);
    static_cast<QFormLayout *>(URLSheet->layout())->addRow(m_credentialControls);
    note(URLSheet, "NOTE: Passwords are not stored securely.");

    FollowLinksSheet = page("FollowLinksSheet", "Follow Links");
    FollowLinksCheckBox = box(FollowLinksSheet, "FollowLinksCheckBox",
                              u"&Follow links - follow and validate links contained in this "
                              u"target when validating (L flag)");
    // Groups all that depends on the follow-links box, the MIME button included, so that
    // updateFollowLinksControls needs a single setEnabled call.
    m_followControls = new QWidget(FollowLinksSheet);
    auto *follow = new QFormLayout(m_followControls);
    follow->setContentsMargins(0, 0, 0, 0);
    const auto followField = [this, follow](const char *name, const char *label) {
        auto *edit = new QLineEdit(m_followControls);
        edit->setObjectName(QString::fromLatin1(name));
        follow->addRow(QString::fromLatin1(label), edit);
        return edit;
    };
    LimitToEdit = followField("LimitToEdit", "&Limit to:");
    ExtensionsEdit = followField("ExtensionsEdit", "Follow &ext:");
    Extensions_NoFollowEdit = followField("Extensions_NoFollowEdit", "&No follow:");
    MIMETypesEdit = new QLineEdit(m_followControls);
    MIMETypesEdit->setObjectName(QStringLiteral("MIMETypesEdit"));
    auto *mimeRow = new QHBoxLayout();
    mimeRow->addWidget(MIMETypesEdit, 1);
    MIMETypesEditButton = new QToolButton(m_followControls);
    MIMETypesEditButton->setText(QStringLiteral("..."));
    MIMETypesEditButton->setToolTip(QStringLiteral("Edit list"));
    mimeRow->addWidget(MIMETypesEditButton);
    follow->addRow(QStringLiteral("&MIME:"), mimeRow);
    DepthEdit = followField("DepthEdit", "&Depth limit:");
    follow->addRow(new QLabel(
        QStringLiteral("Use -1 for no limit; 0 is the same as not following any links"),
        m_followControls));
    static_cast<QFormLayout *>(FollowLinksSheet->layout())->addRow(m_followControls);
    note(FollowLinksSheet, "NOTE: When validating, some links may not be followed in documents "
                           "with too many errors or warnings.");

    LimitAgeSheet = page("LimitAgeSheet", "Limit to Age");
    DaysLimitEdit = field(LimitAgeSheet, "DaysLimitEdit",
                          "Limit to documents modified within this number of days (0 for no "
                          "limit)");
    note(LimitAgeSheet, "NOTE: Use .01 for 15 mins, .021 for 30m, .042 for 1h, .083 for 2h, .167 "
                        "for 4h, .333 for 8h, .5 for 12h, etc.");

    auto *buttons = new QHBoxLayout();
    buttons->addStretch(1);
    auto *ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("OKBtn"));
    ok->setDefault(true);
    auto *cancel = new QPushButton(QStringLiteral("Cancel"), this);
    auto *help = new QPushButton(QStringLiteral("Help"), this);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    buttons->addWidget(help);
    layout->addLayout(buttons);
    connect(ok, &QPushButton::clicked, this, [this] { OKBtnClick(); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(help, &QPushButton::clicked, this, [this] { HelpBtnClick(); });
    // clicked fires for the user's action but not for setChecked. That is why FormShow calls the
    // two update methods itself after it sets these boxes.
    connect(UseUPCheckBox, &QCheckBox::clicked, this, [this] { updateCredentialControls(); });
    connect(FollowLinksCheckBox, &QCheckBox::clicked, this, [this] { updateFollowLinksControls(); });
    connect(MIMETypesEditButton, &QToolButton::clicked, this, [this] { MIMETypesEditButtonClick(); });
    connect(postButton, &QToolButton::clicked, this, [this] { PostDataEditButtonClick(); });
}

// Hiding a tab keeps its sheet in the tab widget, so indexOf still finds it later and its controls
// keep their contents. The page must be one that buildControls added.
void TWizardPropertiesForm::showPage(QWidget *page, bool shown)
{
    WizardPropertiesPageControl->setTabVisible(WizardPropertiesPageControl->indexOf(page), shown);
}

bool TWizardPropertiesForm::isPageShown(QWidget *page) const
{
    return WizardPropertiesPageControl->isTabVisible(WizardPropertiesPageControl->indexOf(page));
}

// Loads the target into the controls and must run before each showing, since the form is reused.
// Without a target it only resets targetChanged; the fields and the openMode bits stay as they
// were.
void TWizardPropertiesForm::FormShow()
{
    targetChanged = false;
    if (target == nullptr)
        return;
    Target &edited = *target;
    // General is chosen before any tab is hidden, so that none of the hidden ones is the current
    // tab. If a current tab were hidden, the tab widget would pick another by itself.
    WizardPropertiesPageControl->setCurrentWidget(GeneralSheet);
    // Tabs left visible by the previous target are hidden first; the kind tests below bring back
    // those that apply. A folder gets its own page and the age limit, a URL gets the URL page.
    for (QWidget *page : {FileSheet, FolderSheet, URLSheet, LimitAgeSheet})
        showPage(page, false);
    showPage(FollowLinksSheet, true);
    StrStoreW name;
    edited.getDisplayName(name);
    setWindowTitle(QStringLiteral("Target Properties for ") + toQString(name));
    TargetEdit->setText(toQString(name));
    ProcessTargetCheckBox->setChecked(edited.flags & Target::kProcess);
    NeverValidateCheckBox->setChecked(edited.flags & Target::kNeverValidate);
    if (edited.isFolder()) {
        showPage(FolderSheet, true);
        IncludeSubdirectoriesCheckBox->setChecked(edited.flags & Target::kSubfolders);
        ExcludeUnderscoreDirsCheckBox->setChecked(edited.flags & Target::kSkipUnderscoreFolders);
        showPage(LimitAgeSheet, true);
        // Fifteen significant digits keep typed fractions readable and stable: 0.042 shows as
        // 0.042, and reading it back gives the same double, so OK sees no change.
        DaysLimitEdit->setText(QString::number(edited.dayLimit, 'g', 15));
    }
    if (edited.isUrl()) {
        showPage(URLSheet, true);
        AgentEdit->setText(auxText(edited, Target::kTextUserAgent));
        const fileinfoextraclass *request = edited.request();
        // A target can be without a request, and a request without form data. Both cases show as
        // "(none)".
        const StrStoreW *post = request != nullptr ? request->formData : nullptr;
        PostDataEdit->setText(post != nullptr ? toQString(*post) : kNone);
        LangEdit->setText(auxText(edited, Target::kTextAcceptLanguage));
        UsernameEdit->setText(auxText(edited, Target::kTextUserName));
        PasswordEdit->setText(auxText(edited, Target::kTextPassword));
        UseUPCheckBox->setChecked(edited.getInfo(Target::kInfoUsesCredentials) > 0);
        updateCredentialControls();
    }
    FollowLinksCheckBox->setChecked(edited.flags & Target::kFollowLinks);
    LimitToEdit->setText(auxText(edited, Target::kTextLimitTo));
    ExtensionsEdit->setText(listText(edited.followExtensions));
    Extensions_NoFollowEdit->setText(listText(edited.noFollowExtensions));
    MIMETypesEdit->setText(listText(edited.mediaTypes));
    DepthEdit->setText(QString::number(edited.getInfo(Target::kInfoDepth)));
    // The hints quote the wizard's default lists as they are now, so they are set again on each
    // show. Without wizard settings the earlier tooltips stay.
    if (const batchwizclass *wizard = prg != nullptr ? prg->batchWizard : nullptr) {
        ExtensionsEdit->setToolTip(listHint("Extensions to follow (comma separated list)",
                                            wizard->FollowLinksDefaultExt2));
        Extensions_NoFollowEdit->setToolTip(listHint(
            "Extensions NOT to follow (comma separated list)", wizard->FollowLinksDefaultNoFollowExt));
        MIMETypesEdit->setToolTip(listHint("MIME types to follow (comma separated list)",
                                           wizard->FollowLinksDefaultMIMETypes));
    }
    // Has to follow the loading of the target text and the limit-to text, because it may work out
    // the second from the first.
    updateFollowLinksControls();
    if (openMode & kOpenFollowLinksPage) {
        WizardPropertiesPageControl->setCurrentWidget(FollowLinksSheet);
        openMode &= ~kOpenFollowLinksPage;
    }
    // Runs after the stored flag was loaded, which would otherwise undo it. Only the box is ticked
    // here; the target's own flag changes when OK is pressed, and then counts as a change.
    if (openMode & kSwitchFollowLinksOn) {
        FollowLinksCheckBox->setChecked(true);
        updateFollowLinksControls();
        openMode &= ~kSwitchFollowLinksOn;
    }
}

// Switches the follow-links fields and, when following is on and no limit is given, proposes the
// base location of the text now in the target field. FormShow calls this too, so a target with an
// empty limit can get one filled in on opening, and OK then stores it as a change. A limit that is
// already there is never overwritten.
void TWizardPropertiesForm::updateFollowLinksControls()
{
    const bool on = FollowLinksCheckBox->isChecked();
    m_followControls->setEnabled(on);
    if (on && LimitToEdit->text().isEmpty() && target != nullptr) {
        StrStoreW base;
        target->getBaseLocation(base, toStrStoreW(TargetEdit->text()).getString());
        LimitToEdit->setText(toQString(base));
    }
}

void TWizardPropertiesForm::updateCredentialControls()
{
    m_credentialControls->setEnabled(UseUPCheckBox->isChecked());
}

// Tells whether the target text begins with the limit-to text, ignoring case. An empty field on
// either side passes, as there is nothing to compare.
bool TWizardPropertiesForm::limitToFits() const
{
    QString limit = LimitToEdit->text();
    const QString text = TargetEdit->text();
    if (limit.isEmpty() || text.isEmpty())
        return true;
    if (text.startsWith(limit, Qt::CaseInsensitive))
        return true;
    // One closing slash on the limit is forgiven: the limit "site/docs/" does not begin the target
    // "site/docs", but after the chop "site/docs" does.
    if (limit.endsWith(u'/')) {
        limit.chop(1);
        return text.startsWith(limit, Qt::CaseInsensitive);
    }
    return false;
}

// The question comes before anything is written, so going back leaves the target untouched. It is
// asked for URL targets only, and only an answer of No stops the OK; any other result goes on to
// apply and close.
void TWizardPropertiesForm::OKBtnClick()
{
    if (target != nullptr && target->isUrl() && !limitToFits()) {
        QvTDInfo extras(this);
        extras.SetInfoFooter(u"Any followed links from this target must begin with the 'limit "
                             u"to' text. If the 'limit to' text is not set correctly, then links "
                             u"may not be followed. See the documentation for more information.",
                             0);
        if (TaskMessageBox(this,
                           u"The target does not begin with the 'limit to' text. This may cause "
                           u"links not to be followed.\n\nDo you want to continue anyway? Select "
                           u"'Yes' to ignore this issue. Select 'No' to go back and fix this.",
                           u"Tessaline: Continue?", MB_SETFOREGROUND | MB_ICONQUESTION | MB_YESNO,
                           u"The 'limit to' text may be wrong. Continue anyway?",
                           &extras) == IDNO) {
            WizardPropertiesPageControl->setCurrentWidget(FollowLinksSheet);
            LimitToEdit->setFocus();
            return;
        }
    }
    applyTargetProperties();
    accept();
}

// Changes one bit and leaves the others alone. With flags 0x5, switching bit 0x4 off gives 0x1 and
// raises targetChanged; switching it off again changes nothing and leaves targetChanged as it was.
// target must not be null, which applyTargetProperties checks before its first call.
void TWizardPropertiesForm::setTargetFlagBit(uint32_t bit, bool on)
{
    const uint32_t before = target->flags;
    target->flags = on ? (before | bit) : (before & ~bit);
    if (target->flags != before)
        targetChanged = true;
}

// Writes the fields back one by one, each only when it differs, so that targetChanged ends up true
// only for a real edit. It never resets targetChanged to false; FormShow does that.
void TWizardPropertiesForm::applyTargetProperties()
{
    if (target == nullptr)
        return;
    Target &edited = *target;
    StrStoreW name;
    edited.getDisplayName(name);
    // Compared with the same display name that FormShow put in the field, and with case, so a
    // change of letter case alone is stored.
    if (TargetEdit->text() != toQString(name)) {
        edited.setString(toStrStoreW(TargetEdit->text()).getString(), Target::kStringText);
        targetChanged = true;
    }
    setTargetFlagBit(Target::kProcess, ProcessTargetCheckBox->isChecked());
    setTargetFlagBit(Target::kNeverValidate, NeverValidateCheckBox->isChecked());
    if (edited.isFolder()) {
        setTargetFlagBit(Target::kSubfolders, IncludeSubdirectoriesCheckBox->isChecked());
        setTargetFlagBit(Target::kSkipUnderscoreFolders, ExcludeUnderscoreDirsCheckBox->isChecked());
        bool ok = false;
        double days = DaysLimitEdit->text().trimmed().toDouble(&ok);
        // Text that is not a number, an empty field included, counts as 0, which means no limit.
        // The depth field further down acts differently and keeps its old value.
        if (!ok)
            days = 0.0;
        if (days != edited.dayLimit) {
            edited.dayLimit = days;
            targetChanged = true;
        }
    }
    // Agent, language and user name compare without case; the password compares exactly, so
    // a correction of its letter case is applied.
    const auto setIfDiffers = [this, &edited](QLineEdit *field, uint32_t get, uint32_t set,
                                              Qt::CaseSensitivity sensitivity) {
        if (field->text().compare(auxText(edited, get), sensitivity) != 0) {
            edited.setString(toStrStoreW(field->text()).getString(), set);
            targetChanged = true;
        }
    };
    // Hidden pages may still hold text from an earlier target, so the URL fields are read only
    // when this target is a URL.
    if (edited.isUrl()) {
        setIfDiffers(AgentEdit, Target::kTextUserAgent, Target::kStringUserAgent,
                     Qt::CaseInsensitive);
        if (fileinfoextraclass *request = edited.request()) {
            const QString present = request->formData != nullptr ? toQString(*request->formData)
                                                                  : kNone;
            if (PostDataEdit->text() != present) {
                // The request owns its form data, so the old text is deleted before it is
                // replaced. Clearing the pointer at once covers the "(none)" case, where no new
                // text is made, and keeps the pointer from dangling while the new one is built. An
                // empty field is not "(none)": it stores an empty text.
                delete request->formData;
                request->formData = nullptr;
                if (PostDataEdit->text() != kNone)
                    request->formData = new StrStoreW(toStrStoreW(PostDataEdit->text()));
                targetChanged = true;
            }
        }
        setIfDiffers(LangEdit, Target::kTextAcceptLanguage, Target::kStringAcceptLanguage,
                     Qt::CaseInsensitive);
        // With the box unticked, edits to the name and password are dropped and the stored ones
        // stay, ready for when the box is ticked again.
        if (UseUPCheckBox->isChecked()) {
            setIfDiffers(UsernameEdit, Target::kTextUserName, Target::kStringUserName,
                         Qt::CaseInsensitive);
            setIfDiffers(PasswordEdit, Target::kTextPassword, Target::kStringPassword,
                         Qt::CaseSensitive);
        }
        // Read after the name and password were stored, so that setValue is called only if the
        // target still disagrees with the box.
        const bool uses = edited.getInfo(Target::kInfoUsesCredentials) > 0;
        if (uses != UseUPCheckBox->isChecked()) {
            edited.setValue(nullptr, UseUPCheckBox->isChecked() ? 1 : 0, Target::kValueCredentials);
            targetChanged = true;
        }
    }
    setTargetFlagBit(Target::kFollowLinks, FollowLinksCheckBox->isChecked());
    // With following switched off, the limit, lists and depth in the target keep their stored
    // values, even if the disabled fields were edited before the box was cleared.
    if (!FollowLinksCheckBox->isChecked())
        return;
    if (LimitToEdit->text().compare(auxText(edited, Target::kTextLimitTo), Qt::CaseInsensitive) !=
        0) {
        edited.setString(toStrStoreW(LimitToEdit->text()).getString(), Target::kStringLimitTo);
        targetChanged = true;
    }
    // Each row ties a field to the address of the target's list pointer and to the pool for that
    // kind of list. The loop needs the address because it replaces the pointer itself, not the
    // text behind it.
    const std::tuple<QLineEdit *, const StrStoreW **, InternPool &> lists[] = {
        {ExtensionsEdit, &edited.followExtensions, followExtensionsPool()},
        {Extensions_NoFollowEdit, &edited.noFollowExtensions, noFollowExtensionsPool()},
        {MIMETypesEdit, &edited.mediaTypes, mediaTypesPool()},
    };
    for (const auto &[edit, slot, pool] : lists) {
        // Lists compare without case, so changing "html" to "HTML" leaves the target as it is. A
        // null pointer compares as "(default)", so an untouched default field is skipped too.
        if (edit->text().compare(listText(*slot), Qt::CaseInsensitive) == 0)
            continue;
        *slot = pooledList(pool, edit->text());
        targetChanged = true;
    }
    bool ok = false;
    const int depth = DepthEdit->text().trimmed().toInt(&ok);
    // Text that is no whole number, such as "2.5" or nothing, fails the conversion and leaves the
    // depth alone. Negative numbers pass, which -1 for no limit needs.
    if (ok && depth != edited.depth) {
        edited.setValue(nullptr, depth, Target::kValueDepth);
        targetChanged = true;
    }
}

// Works on the field, with the comma as separator to match the comma separated list that the field
// holds. The target gets the result on OK.
void TWizardPropertiesForm::MIMETypesEditButtonClick()
{
    editControlText(this, m_mimeTypesEditor, MIMETypesEdit, u',');
}

// The editor works on a local copy of the text, and the field takes it over only on a result of 1.
// Any other result leaves the field unchanged.
void TWizardPropertiesForm::PostDataEditButtonClick()
{
    StrStoreW value = toStrStoreW(PostDataEdit->text());
    if (editStoreValue(this, m_postDataEditor, value) == 1)
        PostDataEdit->setText(toQString(value));
}

// Chooses the help topic by comparing the current tab with each sheet. A sheet missing from this
// chain, or no current tab at all, opens the topic for the whole dialog, so a new page needs a
// line here.
void TWizardPropertiesForm::HelpBtnClick()
{
    const QWidget *page = WizardPropertiesPageControl->currentWidget();
    const char16_t *topic = page == GeneralSheet       ? u"wizard_target_properties_general.htm"
                            : page == FileSheet        ? u"wizard_target_properties_file_specific.htm"
                            : page == FolderSheet      ? u"wizard_target_properties_folder_specific.htm"
                            : page == URLSheet         ? u"wizard_target_properties_url_specific.htm"
                            : page == FollowLinksSheet ? u"wizard_target_properties_follow_links.htm"
                            : page == LimitAgeSheet    ? u"wizard_target_properties_limit_to_age.htm"
                                                       : u"wizard_target_properties_dialog.htm";
    (void)OpenHelpPage(0, topic);
}
