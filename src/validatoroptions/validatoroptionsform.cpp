/*
 * Shows a modal, tabbed dialog for editing a set of validator options and hands the result back
 * through a C entry point. VyxValidatorOptionsWindow builds the form from the caller's
 * OptionsValues, selects the requested tab and runs the dialog. The constructor's page builders
 * fill their widgets from m_values, and values() later reads those widgets into a fresh copy. The
 * caller's structure changes only after the user accepts.
 */
#include "validatoroptions/validatoroptionsform.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QSpinBox>
#include <QTabWidget>
#include <QThread>
#include <QVBoxLayout>

using validator::OptionsValues;

namespace {

// The pages in their order on the window, by the page bits that ask for them.
constexpr int32_t kPageOrder[] = {validator::kOptionsPageChecks, validator::kOptionsPageLinks,
                                  validator::kOptionsPageProxy, validator::kOptionsPageTemplates};

QString textOf(const std::u16string &text)
{
    return QString::fromStdU16String(text);
}

// Hands back the same pointer with its concrete type, so a widget can be created, named and stored
// in one expression.
template <class T> T *named(T *widget, const char *name)
{
    widget->setObjectName(QLatin1String(name));
    return widget;
}

QCheckBox *checkBox(QWidget *parent, const char *name, const QString &caption, bool checked)
{
    auto *box = named(new QCheckBox(caption, parent), name);
    box->setChecked(checked);
    return box;
}

QSpinBox *spinBox(QWidget *parent, const char *name, int low, int high, int value)
{
    auto *box = named(new QSpinBox(parent), name);
    // The range must come before the value: a new QSpinBox runs from 0 to 99, so setting 600 first
    // would leave 99. A value outside the range is pulled to the nearer end: 0 in a box of 1 to
    // 600 becomes 1, and accepting the form returns that 1.
    box->setRange(low, high);
    box->setValue(value);
    return box;
}

QLineEdit *lineEdit(QWidget *parent, const char *name, const std::u16string &text)
{
    return named(new QLineEdit(textOf(text), parent), name);
}

} // namespace

TValOptionsForm::TValOptionsForm(QWidget *owner, const OptionsValues &values)
    : QDialog(owner), m_values(values)
{
    setObjectName(QStringLiteral("ValOptionsForm"));
    setWindowTitle(QStringLiteral("Validator Engine Options - Tessaline Pro 15.04"));
    m_pages = named(new QTabWidget(this), "OptionsPages");
    // Tabs are added in the order of kPageOrder, because showPage() uses a position in that array
    // as the tab index. Moving or inserting a tab means changing the array too.
    m_pages->addTab(checksPage(), QStringLiteral("Checks"));
    m_pages->addTab(linksPage(), QStringLiteral("Link Checking"));
    m_pages->addTab(proxyPage(), QStringLiteral("Proxy"));
    m_pages->addTab(templatesPage(), QStringLiteral("Templates"));
    auto *buttons =
        new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_pages);
    layout->addWidget(buttons);
}

QWidget *TValOptionsForm::checksPage()
{
    auto *page = named(new QWidget(this), "ChecksPage");
    auto *layout = new QFormLayout(page);
    m_tidyMessages = checkBox(page, "TidyMessagesBox", QStringLiteral("&HTML Tidy messages"),
                              m_values.tidyMessages);
    m_cssChecks = checkBox(page, "CssChecksBox", QStringLiteral("&CSS syntax checking"),
                           m_values.cssChecks);
    m_accessibility = checkBox(page, "AccessibilityBox",
                               QStringLiteral("&Accessibility checking"), m_values.accessibility);
    m_javaScriptLint = checkBox(page, "JavaScriptLintBox",
                                QStringLiteral("&JavaScript Lint messages"),
                                m_values.javaScriptLint);
    m_jsLint = checkBox(page, "JsLintBox", QStringLiteral("JS&Lint messages"), m_values.jsLint);
    m_spelling = checkBox(page, "SpellingBox",
                          QStringLiteral("&Spelling of the text in validations"),
                          m_values.spelling);
    m_repeatedWords = checkBox(page, "RepeatedWordsBox", QStringLiteral("&Repeated words"),
                               m_values.repeatedWords);
    m_checkTimeLimit = spinBox(page, "CheckTimeLimitBox", 0, 3600, m_values.checkTimeLimit);
    // The special text replaces number and suffix at the minimum of the range, so 0 reads "No
    // limit" while 30 reads "30 s".
    m_checkTimeLimit->setSpecialValueText(QStringLiteral("No limit"));
    m_checkTimeLimit->setSuffix(QStringLiteral(" s"));
    for (QCheckBox *box : {m_tidyMessages, m_cssChecks, m_accessibility, m_javaScriptLint,
                           m_jsLint, m_spelling, m_repeatedWords})
        layout->addRow(box);
    layout->addRow(QStringLiteral("Longest check of one &document:"), m_checkTimeLimit);
    return page;
}

QWidget *TValOptionsForm::linksPage()
{
    auto *page = named(new QWidget(this), "LinkCheckingPage");
    auto *layout = new QFormLayout(page);
    m_offline = checkBox(page, "OfflineBox",
                         QStringLiteral("&Offline mode: do not check links to the web"),
                         m_values.offline);
    m_recheckBadLinks = checkBox(
        page, "RecheckBadLinksBox",
        QStringLiteral("Check &bad links again when every link has been checked"),
        m_values.recheckBadLinks);
    m_linkTimeout = spinBox(page, "LinkTimeoutBox", 1, 600, m_values.linkTimeout);
    m_linkTimeout->setSuffix(QStringLiteral(" s"));
    m_linkConnections = spinBox(page, "LinkConnectionsBox", 1, 64, m_values.linkConnections);
    m_linkHostConnections =
        spinBox(page, "LinkHostConnectionsBox", 1, 16, m_values.linkHostConnections);
    layout->addRow(m_offline);
    layout->addRow(m_recheckBadLinks);
    layout->addRow(QStringLiteral("&Time allowed for one address:"), m_linkTimeout);
    layout->addRow(QStringLiteral("&Addresses checked at once:"), m_linkConnections);
    layout->addRow(QStringLiteral("Addresses of one &server checked at once:"),
                   m_linkHostConnections);
    return page;
}

QWidget *TValOptionsForm::proxyPage()
{
    auto *page = named(new QWidget(this), "ProxyPage");
    auto *layout = new QFormLayout(page);
    m_systemProxy = named(new QRadioButton(QStringLiteral("Use the &system's proxy settings"), page),
                          "SystemProxyButton");
    m_givenProxy =
        named(new QRadioButton(QStringLiteral("Use &this proxy:"), page), "GivenProxyButton");
    m_noProxy = named(new QRadioButton(QStringLiteral("&No proxy"), page), "NoProxyButton");
    // Radio buttons with the same parent exclude each other, so at most one ends up checked. A
    // stored value that matches none of the three leaves them all off, which values() reads as
    // None.
    m_systemProxy->setChecked(m_values.proxy == OptionsValues::Proxy::System);
    m_givenProxy->setChecked(m_values.proxy == OptionsValues::Proxy::Given);
    m_noProxy->setChecked(m_values.proxy == OptionsValues::Proxy::None);
    m_proxyHost = lineEdit(page, "ProxyHostEdit", m_values.proxyHost);
    m_proxyPort = lineEdit(page, "ProxyPortEdit", m_values.proxyPort);
    // Refuses a letter or a sixth digit as the user types; an empty port is acceptable.
    m_proxyPort->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,5}")), page));
    m_proxyUser = lineEdit(page, "ProxyUserEdit", m_values.proxyUser);
    m_proxyPassword = lineEdit(page, "ProxyPasswordEdit", m_values.proxyPassword);
    // Masks the display alone; text() still gives values() the real password.
    m_proxyPassword->setEchoMode(QLineEdit::Password);
    layout->addRow(m_systemProxy);
    layout->addRow(m_givenProxy);
    layout->addRow(QStringLiteral("&Host:"), m_proxyHost);
    layout->addRow(QStringLiteral("&Port:"), m_proxyPort);
    layout->addRow(QStringLiteral("&User name:"), m_proxyUser);
    layout->addRow(QStringLiteral("Pass&word:"), m_proxyPassword);
    layout->addRow(m_noProxy);
    // The signal fires when the button goes off as well as on, so choosing either of the other two
    // buttons also updates the fields.
    connect(m_givenProxy, &QRadioButton::toggled, this, [this] { updateProxyFields(); });
    // The buttons got their state before the connection existed, so the first update is made by
    // hand. It needs all four edits to exist already.
    updateProxyFields();
    return page;
}

QWidget *TValOptionsForm::templatesPage()
{
    auto *page = named(new QWidget(this), "TemplatesPage");
    auto *layout = new QFormLayout(page);
    m_timeFormat = lineEdit(page, "TimeFormatEdit", m_values.timeFormat);
    m_dateFormat = lineEdit(page, "DateFormatEdit", m_values.dateFormat);
    layout->addRow(new QLabel(QStringLiteral("The pictures the template tool writes the time and "
                                             "date with."),
                              page));
    layout->addRow(QStringLiteral("&Time format:"), m_timeFormat);
    layout->addRow(QStringLiteral("&Date format:"), m_dateFormat);
    return page;
}

// Disabling an edit keeps its text, so a user who switches to another choice and back finds the
// host again, and values() returns it whichever button is checked.
void TValOptionsForm::updateProxyFields()
{
    const bool given = m_givenProxy->isChecked();
    for (QLineEdit *edit : {m_proxyHost, m_proxyPort, m_proxyUser, m_proxyPassword})
        edit->setEnabled(given);
}

void TValOptionsForm::showPage(int32_t pageBits)
{
    // The first tab is the fallback, selected before the search. The bits are compared whole, not
    // masked, so a combination equal to no single entry stays on that tab.
    m_pages->setCurrentIndex(0);
    for (size_t index = 0; index < std::size(kPageOrder); ++index)
        if (kPageOrder[index] == pageBits)
            m_pages->setCurrentIndex(static_cast<int>(index));
}

OptionsValues TValOptionsForm::values() const
{
    // Starting from the stored copy means a field with no assignment below comes back as it was
    // given. A new control needs a line here as well as in its page builder.
    OptionsValues values = m_values;
    values.tidyMessages = m_tidyMessages->isChecked();
    values.cssChecks = m_cssChecks->isChecked();
    values.accessibility = m_accessibility->isChecked();
    values.javaScriptLint = m_javaScriptLint->isChecked();
    values.jsLint = m_jsLint->isChecked();
    values.spelling = m_spelling->isChecked();
    values.repeatedWords = m_repeatedWords->isChecked();
    values.checkTimeLimit = m_checkTimeLimit->value();
    values.offline = m_offline->isChecked();
    values.recheckBadLinks = m_recheckBadLinks->isChecked();
    values.linkTimeout = m_linkTimeout->value();
    values.linkConnections = m_linkConnections->value();
    values.linkHostConnections = m_linkHostConnections->value();
    values.proxy = m_systemProxy->isChecked() ? OptionsValues::Proxy::System
                   : m_givenProxy->isChecked() ? OptionsValues::Proxy::Given
                                               : OptionsValues::Proxy::None;
    // Host and port lose surrounding blanks, so " proxy " returns as "proxy"; the user name,
    // password and formats below keep theirs.
    values.proxyHost = m_proxyHost->text().trimmed().toStdU16String();
    values.proxyPort = m_proxyPort->text().trimmed().toStdU16String();
    values.proxyUser = m_proxyUser->text().toStdU16String();
    values.proxyPassword = m_proxyPassword->text().toStdU16String();
    values.timeFormat = m_timeFormat->text().toStdU16String();
    values.dateFormat = m_dateFormat->text().toStdU16String();
    return values;
}

// Returns 1 when the user accepts, 0 when the dialog is dismissed and -1 when it cannot be shown
// or something throws. The owner is a QWidget pointer carried as an integer: zero gives a window
// without a parent, and any other value must point to a live widget. The call blocks until the
// dialog closes.
extern "C" __attribute__((visibility("default"))) int32_t
VyxValidatorOptionsWindow(intptr_t owner, int32_t pageBits, OptionsValues *values)
{
    // Widgets exist only in a program with a window, and only on its window thread.
    if (values == nullptr || qobject_cast<QApplication *>(QCoreApplication::instance()) == nullptr ||
        QThread::currentThread() != QCoreApplication::instance()->thread())
        return -1;
    // The function has C linkage, so exceptions are turned into a result here instead of passing
    // into the caller.
    try {
        TValOptionsForm form(reinterpret_cast<QWidget *>(owner), *values);
        form.showPage(pageBits);
        // Cancel, Escape and closing the window all end here, with the caller's values untouched.
        if (form.exec() != QDialog::Accepted)
            return 0;
        *values = form.values();
        return 1;
    } catch (...) {
        return -1;
    }
}
