/*
 * Lets the user choose dictionaries, ignore rules and live spelling, and carries the same settings
 * between the checker and the stored configuration. The dialog copies the checker's state into its
 * controls when it is built and writes it back on OK. It does not store anything itself: the
 * caller has to save the configuration afterwards. Loading and saving go through the checker alone
 * and share one key and one comma-separated format for the dictionary names.
 */
#include "mainwindow/spellingoptions.h"

#include "app/spelling/spellchecker.h"
#include "foundation/qvregistryexw.h"
#include "foundation/strstorew.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QVBoxLayout>

#include <string>

namespace {

constexpr const char16_t *kConfigurationKey = u"Software\\Brindlecote\\Tessaline v4\\DictionaryV10";

// Ties a rule's bit to its check box. The object name is how OKBtnClick finds the box again, as no
// pointer to it is kept, so the names must be unique within the dialog.
struct RuleBox
{
    uint32_t rule;
    const char *name;
    const char *caption;
};
// Both the constructor and OKBtnClick loop over this table, so a new row gets its box and its
// handling on OK together.
constexpr RuleBox kRuleBoxes[] = {
    {SpellChecker::kIgnoreUpperCase, "IgnoreUpperCaseCheckBox", "Ignore words in &UPPERCASE"},
    {SpellChecker::kIgnoreWithDigits, "IgnoreDigitsCheckBox", "Ignore words with &numbers"},
    {SpellChecker::kIgnoreMixedCase, "IgnoreMixedCaseCheckBox", "Ignore &mIxEd-case words"},
    {SpellChecker::kIgnoreInternetAddresses, "IgnoreAddressesCheckBox",
     "Ignore &Internet and e-mail addresses"},
};

} // namespace

SpellingOptionsDialog::SpellingOptionsDialog(QWidget *owner, SpellChecker &checker)
    : QDialog(owner), m_checker(checker)
{
    setObjectName(QStringLiteral("SpellingOptionsDialog"));
    setWindowTitle(QStringLiteral("Spelling Options"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("&Dictionaries:"), this));
    DictionariesList = new QListWidget(this);
    DictionariesList->setObjectName(QStringLiteral("DictionariesList"));
    for (const std::u16string &name : checker.availableDictionaries()) {
        // Giving the list as parent also inserts the item, so no separate add call is needed.
        auto *item = new QListWidgetItem(QString::fromStdU16String(name), DictionariesList);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(checker.hasMainDictionary(name) ? Qt::Checked : Qt::Unchecked);
    }
    if (DictionariesList->count() == 0)
        layout->addWidget(new QLabel(
            QStringLiteral("No dictionaries were found. Install the Debian package "
                           "\"hunspell-en-us\" (or the hunspell dictionary of your language)."),
            this));
    layout->addWidget(DictionariesList);
    const uint32_t rules = checker.ignoreRules();
    for (const RuleBox &row : kRuleBoxes) {
        auto *box = new QCheckBox(QString::fromLatin1(row.caption), this);
        box->setObjectName(QLatin1String(row.name));
        box->setChecked(rules & row.rule);
        layout->addWidget(box);
    }
    LiveSpellingCheckBox = new QCheckBox(
        QStringLiteral("&Live spelling - underline misspelled words while typing"), this);
    LiveSpellingCheckBox->setObjectName(QStringLiteral("LiveSpellingCheckBox"));
    LiveSpellingCheckBox->setChecked(checker.options() & SpellChecker::kLiveSpelling);
    layout->addWidget(LiveSpellingCheckBox);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    // The checker is updated before the dialog closes, so a caller that sees it accepted can save
    // the new settings at once.
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        OKBtnClick();
        accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

void SpellingOptionsDialog::OKBtnClick()
{
    // An empty list offered no choice, so the checker's dictionaries are left alone. Otherwise
    // they are cleared and added again in list order; with nothing checked, none remain.
    if (DictionariesList->count() > 0) {
        m_checker.clearMainDictionaries();
        for (int i = 0; i < DictionariesList->count(); ++i) {
            const QListWidgetItem *item = DictionariesList->item(i);
            if (item->checkState() == Qt::Checked)
                m_checker.addMainDictionary(item->text().toStdU16String());
        }
    }
    // Starts from the present rules so that bits without a box survive. With rules 5 and a row
    // whose bit is 4, an unchecked box leaves 1 and a checked one leaves 5.
    uint32_t rules = m_checker.ignoreRules();
    for (const RuleBox &row : kRuleBoxes) {
        if (const auto *box = findChild<QCheckBox *>(QLatin1String(row.name)))
            rules = box->isChecked() ? (rules | row.rule) : (rules & ~row.rule);
    }
    m_checker.setIgnoreRules(rules);
    // Live spelling is one bit among the options; the others are passed back unchanged.
    const uint32_t options = m_checker.options();
    m_checker.setOptions(LiveSpellingCheckBox->isChecked()
                             ? (options | SpellChecker::kLiveSpelling)
                             : (options & ~SpellChecker::kLiveSpelling));
}

void loadSpellingConfiguration(SpellChecker &checker)
{
    QvRegistryExW registry(false);
    // Without a stored key the checker keeps the settings it has.
    if (!registry.openKeyReadOnly(kConfigurationKey))
        return;
    // The checker takes a value only if it could be read, so a missing one leaves the present
    // setting. The casts carry the bits through the signed integer the registry call works with.
    int rules = static_cast<int>(checker.ignoreRules());
    if (registry.readInt(u"IgnoreRules", rules, 0))
        checker.setIgnoreRules(static_cast<uint32_t>(rules));
    int options = static_cast<int>(checker.options());
    if (registry.readInt(u"Options", options, 0))
        checker.setOptions(static_cast<uint32_t>(options));
    StrStoreW names;
    // A missing or empty entry leaves the dictionaries as they are; clearing first would lose
    // them.
    if (registry.readString(u"MainDictionaries", names, 0) && !names.isEmpty()) {
        checker.clearMainDictionaries();
        std::u16string_view rest = names.view();
        // Cuts one name off the front in each round and skips empty ones: "en_US,,de_DE" adds
        // en_US and de_DE. Without a further comma, substr takes all that is left and the loop
        // ends. The pieces are views into names, which must therefore stay unchanged here.
        while (!rest.empty()) {
            const size_t comma = rest.find(u',');
            const std::u16string_view name = rest.substr(0, comma);
            if (!name.empty())
                checker.addMainDictionary(name);
            rest = comma == std::u16string_view::npos ? std::u16string_view() : rest.substr(comma + 1);
        }
    }
    registry.close();
}

bool saveSpellingConfiguration(const SpellChecker &checker)
{
    QvRegistryExW registry(false);
    if (!registry.openKey(kConfigurationKey, true))
        return false;
    std::u16string names;
    std::u16string name;
    // The call fills name and returns false past the last dictionary, which ends the loop. Names
    // must not contain a comma, since loading splits at it.
    for (int i = 0; checker.mainDictionaryName(i, name); ++i) {
        if (!names.empty())
            names += u',';
        names += name;
    }
    bool ok = registry.writeString(u"MainDictionaries", names);
    // The write stands before "&& ok" so that it still happens after an earlier one has failed;
    // one failure is enough to make the result false.
    ok = registry.writeInt(u"IgnoreRules", static_cast<int>(checker.ignoreRules())) && ok;
    ok = registry.writeInt(u"Options", static_cast<int>(checker.options())) && ok;
    // Closing comes first for the same reason: the key is closed in either case, and a failure to
    // close counts.
    return registry.close() && ok;
}
