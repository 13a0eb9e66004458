#include "app/prgclass.h"
#include "app/qstringadapter.h"
#include "app/settings/interfaceclass.h"
#include "app/settings/webpasswordstore.h"
#include "appfakes/memorysecrets.h"
#include "appfakes/recordingservices.h"
#include "appfakes/scripteddialogs.h"
#include "appfakes/scriptedpresenter.h"
#include "foundation/qvregistryexw.h"
#include "foundation/stringarraystorew.h"
#include "mainwindow/listeditorform.h"
#include "model/fileinfoextraclass.h"
#include "model/internpool.h"
#include "platform/utf.h"
#include "results/openfromwebform.h"
#include "results/openfromwebhistories.h"
#include "results/openfromwebrequest.h"
#include "support/accelerators.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr const char16_t *kEditorKey = u"Software\\Brindlecote\\Tessaline v4\\Editor\\";

std::string text(const StrStoreW &value)
{
    return utf16ToUtf8(value.view());
}

std::vector<std::string> entries(const StringArrayStoreW &list)
{
    std::vector<std::string> all;
    for (uint32_t i = 0; i < list.getInArray(); ++i)
        all.push_back(text(list.entry(i)->text()));
    return all;
}

// A program root on a settings file of its own, a secret store in memory, boxes and dialogs
// answered by the script.
class OpenFromWeb : public testing::Test
{
protected:
    void SetUp() override
    {
        m_previousRegistry = qgetenv("TESSALINE_REGISTRY_DIR");
        qputenv("TESSALINE_REGISTRY_DIR", m_registry.path().toUtf8());
        WebPasswordStore::setBackend(&secrets);
        root = std::make_unique<prgclass>();
    }
    void TearDown() override
    {
        root.reset();
        WebPasswordStore::setBackend(nullptr);
        qputenv("TESSALINE_REGISTRY_DIR", m_previousRegistry);
    }

    interfaceclass &settings() { return *prg->interfaceSettings; }
    std::unique_ptr<TOpenFromWebForm> dialog(uint32_t mode = TOpenFromWebForm::kModeOpenFromWeb)
    {
        auto form = std::make_unique<TOpenFromWebForm>(nullptr, settings());
        form->ModeFlags = mode;
        form->FormShow();
        return form;
    }
    // The list as the next program run would read it.
    std::vector<std::string> stored(const char16_t *name, int32_t maximum)
    {
        StringArrayStoreW list;
        list.setMaximumCount(maximum);
        std::u16string key(kEditorKey);
        key += name;
        QvRegistryExW registry(false);
        (void)list.loadFromRegistry(&registry, RegistryRoot::CurrentUser, key.c_str(), -1, 0);
        return entries(list);
    }
    void writeList(const char16_t *name, const std::vector<std::u16string> &values, int version)
    {
        std::u16string key(kEditorKey);
        key += name;
        QvRegistryExW registry(false);
        ASSERT_TRUE(registry.openKey(key, true));
        ASSERT_TRUE(registry.writeInt(u"Version", version));
        for (size_t i = 0; i < values.size(); ++i)
            ASSERT_TRUE(
                registry.writeString(u"String" + utf8ToUtf16(std::to_string(i)), values[i]));
        ASSERT_TRUE(registry.close());
    }

    QTemporaryDir m_registry;
    QByteArray m_previousRegistry;
    MemorySecrets secrets;
    RecordingMainWindow mainWindow;
    ScriptedPresenter presenter;
    ScriptedDialogs dialogs;
    std::unique_ptr<prgclass> root;
};

} // namespace

TEST(OpenFromWebAddress, TrimmedAndGivenAScheme)
{
    struct Case
    {
        std::u16string typed;
        std::string address;
    };
    const Case cases[] = {
        {u"  example.test/page ", "http://example.test/page"},
        {u"example.test", "http://example.test"},
        {u"http://example.test/", "http://example.test/"},
        {u"HTTPS://example.test/", "HTTPS://example.test/"}, // the scheme is kept as typed
        {u"Https://example.test/", "Https://example.test/"},
        {u"httpbin.test", "httpbin.test"}, // only the first four letters are looked at
        {u"ftp://example.test/", "http://ftp://example.test/"},
        {u"javascript:alert(1)", "http://javascript:alert(1)"},
        {u"\texample.test\n", "http://example.test"},
        {u"", ""},
        {u"   ", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(utf16ToUtf8(c.typed));
        EXPECT_EQ(text(normalizedWebAddress(StrStoreW(c.typed))), c.address);
    }
}

TEST(OpenFromWebRequest, FieldsBecomeTheRequest)
{
    struct Case
    {
        const char *name;
        std::u16string agent;
        std::u16string postData;
        std::u16string language;
        std::string sentAgent;
        bool posts;
        std::string sentLanguage;
    };
    const Case cases[] = {
        {"plain", u"Agent/1.0", u"a=1&b=2", u"de", "Agent/1.0", true, "de"},
        {"not specified in capitals", u"(NOT SPECIFIED)", u"(none)", u"(Not Specified)", "", false,
         ""},
        {"empty fields", u"", u"", u"", "", false, ""},
        {"(None) is data", u"(not specified)", u"(None)", u"en-gb", "", true, "en-gb"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        OpenFromWebFields fields;
        fields.url = StrStoreW(u"http://example.test/page");
        fields.agent = StrStoreW(c.agent);
        fields.postData = StrStoreW(c.postData);
        fields.acceptLanguage = StrStoreW(c.language);
        const std::unique_ptr<fileinfoextraclass> request = buildWebRequest(fields);
        EXPECT_EQ(text(request->URL), "http://example.test/page");
        ASSERT_NE(request->userAgent, nullptr);
        EXPECT_TRUE(userAgentPool().holds(request->userAgent));
        EXPECT_EQ(text(*request->userAgent), c.sentAgent);
        ASSERT_EQ(request->formData != nullptr, c.posts);
        if (c.posts) {
            EXPECT_EQ(text(*request->formData), utf16ToUtf8(c.postData));
        }
        EXPECT_EQ(text(request->acceptLanguage), c.sentLanguage);
        EXPECT_EQ(request->credentials, nullptr);
    }
}

TEST(OpenFromWebRequest, FlagBitsAndCredentials)
{
    OpenFromWebFields fields;
    fields.url = StrStoreW(u"http://example.test/");
    fields.userName = StrStoreW(u"zoe");
    fields.password = StrStoreW(u"secret");
    fields.useCredentials = true;
    fields.http11 = false;
    fields.cookiesEnabled = false;
    std::unique_ptr<fileinfoextraclass> request = buildWebRequest(fields);
    EXPECT_EQ(request->flags, fileinfoextraclass::kSendCredentials | fileinfoextraclass::kHttp10 |
                                  fileinfoextraclass::kCookiesOff);
    ASSERT_NE(request->credentials, nullptr);
    EXPECT_EQ(text(request->credentials->userName), "zoe");
    EXPECT_EQ(text(request->credentials->password), "secret");

    fields.useCredentials = false;
    fields.http11 = true;
    fields.cookiesEnabled = true;
    EXPECT_EQ(buildWebRequest(fields)->flags, 0u);
    // A Batch Wizard target keeps the cookie bit of a new request.
    fields.setsCookieBit = false;
    fields.cookiesEnabled = false;
    EXPECT_EQ(buildWebRequest(fields)->flags, 0u);
}

// Each accelerator of the dialog names one control, in each of its modes.
TEST_F(OpenFromWeb, EachAcceleratorNamesOneControl)
{
    for (const uint32_t mode :
         {TOpenFromWebForm::kModeOpenFromWeb, TOpenFromWebForm::kModeBatchTarget,
          TOpenFromWebForm::kModeBatchTarget | TOpenFromWebForm::kModePasswordSecurity})
        EXPECT_EQ(duplicateAccelerators(*dialog(mode)), "") << mode;
}

TEST_F(OpenFromWeb, FirstStartFillsTheLists)
{
    auto form = dialog();
    OpenFromWebHistories lists(settings());
    const std::vector<std::string> agents = entries(lists.agents);
    ASSERT_EQ(agents.size(), 27u);
    EXPECT_EQ(agents.front(), "Tessaline Professional (https://www.brindlecote.com)");
    for (const char *dropped :
         {"Mozilla/4.0 (compatible)", "Mozilla/3.0 (compatible)", "Mozilla/2.0 (compatible)"})
        EXPECT_EQ(std::count(agents.begin(), agents.end(), dropped), 0) << dropped;
    // A default that comes again in a newer group moves to the end.
    EXPECT_EQ(agents[10], "(not specified)");
    EXPECT_EQ(agents[12], "Mozilla/5.0 (Windows NT 6.2; WOW64; rv:10.0.2) Gecko/20100101 "
                          "Firefox/10.0.2");
    EXPECT_EQ(agents[24], "Mozilla/5.0 (Windows NT 6.3; WOW64; Trident/7.0; rv:11.0) like Gecko");
    EXPECT_EQ(agents.back(), "Mozilla/5.0 (iPod touch; CPU iPhone OS 8_2 like Mac OS X) "
                             "AppleWebKit/600.1.4 (KHTML, like Gecko) Version/8.0 Mobile/12D508 "
                             "Safari/600.1.4");
    EXPECT_EQ(lists.agents.getVersion(), kAgentListVersion);
    EXPECT_EQ(stored(u"OpenFromWebAgents", 30), agents);

    EXPECT_EQ(entries(lists.languages).front(), "(not specified)");
    EXPECT_EQ(entries(lists.languages).back(), "de");
    EXPECT_EQ(lists.languages.getVersion(), kLanguageListVersion);
    EXPECT_EQ(entries(lists.postData), std::vector<std::string>{"(none)"});
    EXPECT_EQ(lists.postData.getVersion(), kPostDataListVersion);
    EXPECT_TRUE(stored(u"OpenFromWebPOSTData", 30).empty()) << "defaults are not saved";

    EXPECT_EQ(form->URLCombo->currentText(), QStringLiteral("https://www.brindlecote.com"));
    EXPECT_EQ(form->AgentCombo->currentText().toStdString(), agents.front());
    EXPECT_EQ(form->LangCombo->currentText(), QStringLiteral("(not specified)"));
    EXPECT_EQ(form->PostDataCombo->currentText(), QStringLiteral("(none)"));
}

TEST_F(OpenFromWeb, AgentListOfAnOlderVersionIsUpgraded)
{
    std::vector<std::u16string> old;
    for (int i = 0; i < 30; ++i)
        old.push_back(u"Agent " + utf8ToUtf16(std::to_string(i)));
    writeList(u"OpenFromWebAgents", old, 100000);
    auto form = dialog();

    const std::vector<std::string> agents = entries(OpenFromWebHistories(settings()).agents);
    ASSERT_EQ(agents.size(), 30u);
    EXPECT_EQ(agents[20], "Agent 20");
    EXPECT_EQ(agents[21], "Mozilla/5.0 (Windows NT 6.2; WOW64; rv:10.0.2) Gecko/20100101 "
                          "Firefox/10.0.2");
    EXPECT_EQ(agents[27], "Mozilla/5.0 (Windows NT 6.3; WOW64; rv:24.0) Gecko/20100101 "
                          "Firefox/24.0");
    EXPECT_EQ(agents[29], "Mozilla/5.0 (Windows NT 6.3; Trident/7.0; rv:11.0) like Gecko");
    EXPECT_EQ(stored(u"OpenFromWebAgents", 30), agents);

    // Once upgraded, the list is left as it is.
    StringArrayStoreW again;
    again.setMaximumCount(30);
    again.setVersion(kAgentListVersion);
    EXPECT_FALSE(upgradeAgentList(again));
    EXPECT_EQ(again.getInArray(), 0u);
}

// A hand-edited settings file must not fill the drop-downs with hundreds of entries or
// megabytes of text.
TEST_F(OpenFromWeb, HandEditedHistoriesAreCutToTheirMaxima)
{
    std::vector<std::u16string> many;
    for (int i = 0; i < 300; ++i)
        many.push_back(u"http://example.test/" + utf8ToUtf16(std::to_string(i)));
    writeList(u"OpenFromWebUsernames", many, 0);
    many[1] = std::u16string(1024 * 1024, u'x');
    writeList(u"OpenFromWeb", many, 0);
    auto form = dialog();

    OpenFromWebHistories lists(settings());
    EXPECT_EQ(lists.addresses.getInArray(), 29u); // 30 read, the huge one dropped
    EXPECT_EQ(lists.userNames.getInArray(), 20u);
    EXPECT_EQ(text(lists.addresses.entry(1)->text()), "http://example.test/2");
    EXPECT_EQ(form->URLCombo->count(), 29);
}

TEST_F(OpenFromWeb, OkRemembersTheTrimmedAddressAndFieldDefaults)
{
    auto form = dialog();
    form->URLCombo->setEditText(QStringLiteral("  example.test/page "));
    form->AgentCombo->setEditText(QString());
    form->PostDataCombo->setEditText(QString());
    form->LangCombo->setEditText(QStringLiteral("de"));
    form->UseUPCheckBox->setChecked(false);
    form->OKBtnClick();

    EXPECT_EQ(form->result(), QDialog::Accepted);
    EXPECT_TRUE(presenter.dialogs.empty());
    EXPECT_EQ(form->URLCombo->currentText(), QStringLiteral("http://example.test/page"));
    EXPECT_EQ(stored(u"OpenFromWeb", 30).front(), "http://example.test/page");
    EXPECT_EQ(stored(u"OpenFromWebAgents", 30).front(), "(not specified)");
    EXPECT_EQ(stored(u"OpenFromWebPOSTData", 30).front(), "(none)");
    EXPECT_EQ(stored(u"OpenFromWebAcceptLanguages", 30).front(), "de");

    const std::unique_ptr<fileinfoextraclass> request = form->buildRequest();
    EXPECT_EQ(text(request->URL), "http://example.test/page");
    EXPECT_TRUE(request->userAgent->isEmpty());
    EXPECT_EQ(request->formData, nullptr);
    EXPECT_EQ(text(request->acceptLanguage), "de");
}

TEST_F(OpenFromWeb, EmptyAddressKeepsTheDialogOpen)
{
    auto form = dialog();
    for (const QString &typed : {QString(), QStringLiteral("   ")}) {
        form->URLCombo->setEditText(typed);
        form->OKBtnClick();
        EXPECT_NE(form->result(), QDialog::Accepted);
        ASSERT_FALSE(presenter.dialogs.empty());
        EXPECT_EQ(presenter.dialogs.back().content, QStringLiteral("Please enter a URL."));
        EXPECT_EQ(presenter.dialogs.back().instruction, QStringLiteral("URL needed."));
        EXPECT_EQ(presenter.dialogs.back().title, QStringLiteral("Tessaline: Enter URL"));
    }
    EXPECT_TRUE(stored(u"OpenFromWeb", 30).empty());
}

TEST_F(OpenFromWeb, RememberedPasswordsLiveOnlyInTheSecretStore)
{
    settings().Flags3 &= ~0x40u;
    auto form = dialog();
    form->UseUPCheckBox->setChecked(true);
    form->UseUPCheckBoxClick();
    form->URLCombo->setEditText(QStringLiteral("http://example.test/"));
    form->UsernameCombo->setEditText(QStringLiteral("zoe"));
    form->PasswordCombo->setEditText(QStringLiteral("s3cret"));
    form->OKBtnClick();

    EXPECT_EQ(stored(u"OpenFromWebUsernames", 20), std::vector<std::string>{"zoe"});
    EXPECT_TRUE(stored(u"OpenFromWebPasswords", 20).empty());
    ASSERT_EQ(secrets.secrets.size(), 1u);
    EXPECT_TRUE(secrets.secrets.begin()->second.contains(QStringLiteral("s3cret")));
    const std::unique_ptr<fileinfoextraclass> request = form->buildRequest();
    EXPECT_NE(request->flags & fileinfoextraclass::kSendCredentials, 0u);
    EXPECT_EQ(text(request->credentials->password), "s3cret");
    EXPECT_EQ(form->PasswordCombo->lineEdit()->echoMode(), QLineEdit::Password);

    // A new dialog offers them again; the store's Delete Passwords removes both lists.
    auto next = dialog();
    EXPECT_EQ(next->UsernameCombo->currentText(), QStringLiteral("zoe"));
    EXPECT_EQ(next->PasswordCombo->currentText(), QStringLiteral("s3cret"));
    presenter.answer(IDYES);
    next->DeleteFromRegistryBtnClick();
    EXPECT_TRUE(secrets.secrets.empty());
    EXPECT_TRUE(stored(u"OpenFromWebUsernames", 20).empty());
    EXPECT_EQ(next->UsernameCombo->count(), 0);
    EXPECT_EQ(next->PasswordCombo->count(), 0);
    EXPECT_EQ(presenter.dialogs.back().instruction, QStringLiteral("Success!"));
}

TEST_F(OpenFromWeb, WithoutASecretServicePasswordsAreNotRemembered)
{
    secrets.running = false;
    settings().Flags3 &= ~0x40u;
    auto form = dialog();
    form->UseUPCheckBox->setChecked(true);
    form->URLCombo->setEditText(QStringLiteral("http://example.test/"));
    form->UsernameCombo->setEditText(QStringLiteral("zoe"));
    form->PasswordCombo->setEditText(QStringLiteral("s3cret"));
    form->OKBtnClick();
    EXPECT_EQ(form->result(), QDialog::Accepted);
    EXPECT_TRUE(presenter.dialogs.empty());
    EXPECT_TRUE(stored(u"OpenFromWebPasswords", 20).empty());
    EXPECT_EQ(dialog()->PasswordCombo->count(), 0);
}

TEST_F(OpenFromWeb, PasswordSecurityUsesThePasswordButNeverKeepsIt)
{
    settings().Flags3 |= 0x40u;
    auto form = dialog();
    EXPECT_NE(form->ModeFlags & TOpenFromWebForm::kModePasswordSecurity, 0u);
    EXPECT_FALSE(form->PasswordEdit->isHidden());
    EXPECT_TRUE(form->PasswordCombo->isHidden());
    form->UseUPCheckBox->setChecked(true);
    form->URLCombo->setEditText(QStringLiteral("http://example.test/"));
    form->UsernameCombo->setEditText(QStringLiteral("zoe"));
    form->PasswordEdit->setText(QStringLiteral("typed"));
    form->OKBtnClick();

    EXPECT_TRUE(secrets.secrets.empty());
    EXPECT_EQ(text(form->buildRequest()->credentials->password), "typed");
    ASSERT_FALSE(mainWindow.calls.empty());
    EXPECT_EQ(mainWindow.calls.back().rfind("ShowNotice(ptr,To remember username and passwords", 0),
              0u);
    EXPECT_NE(mainWindow.calls.back().find(",8192,0)"), std::string::npos); // bit 0x2000
}

TEST_F(OpenFromWeb, BatchWizardTargetMode)
{
    settings().Flags5 &= ~0x100000u; // cookies off would set the bit in the other mode
    auto form = dialog(TOpenFromWebForm::kModeBatchTarget | TOpenFromWebForm::kModeOpenFromWeb);
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Enter URL Target to Add"));
    EXPECT_EQ(form->OKBtn->text(), QStringLiteral("Continue"));
    for (const QAction *item :
         {form->OpenFromWebEnableCookies, form->OpenFromWebCloseProgressWhenDone,
          form->OpenFromWebKeepProgressOnTop, form->ProgressOptionsSep})
        EXPECT_FALSE(item->isVisible()) << item->text().toStdString();
    form->URLCombo->setEditText(QStringLiteral("example.test"));
    form->UseUPCheckBox->setChecked(true);
    form->OKBtnClick();
    EXPECT_EQ(form->buildRequest()->flags & fileinfoextraclass::kCookiesOff, 0u);
    EXPECT_NE(mainWindow.calls.back().find("A password has been used."), std::string::npos);

    auto web = dialog();
    EXPECT_EQ(web->windowTitle(), QStringLiteral("Open From the Web"));
    EXPECT_TRUE(web->OpenFromWebEnableCookies->isVisible());
    EXPECT_TRUE(web->OpenFromWebKeepProgressOnTop->isVisible());
    web->OKBtnClick();
    EXPECT_NE(web->buildRequest()->flags & fileinfoextraclass::kCookiesOff, 0u);
}

TEST_F(OpenFromWeb, OptionsMenuFollowsAndSetsTheSettings)
{
    auto form = dialog();
    settings().Flags4 = 0x8;
    settings().Flags5 = 0;
    form->OpenFromWebOptionsSubmenuPopup();
    EXPECT_TRUE(form->OpenFromWebCloseProgressWhenDone->isChecked());
    EXPECT_FALSE(form->OpenFromWebDefaultToHTTP11->isChecked());
    EXPECT_FALSE(form->OpenFromWebEnableCookies->isChecked());
    EXPECT_FALSE(form->OpenFromWebKeepProgressOnTop->isChecked());

    form->OpenFromWebCloseProgressWhenDone->trigger();
    form->OpenFromWebDefaultToHTTP11->trigger();
    form->OpenFromWebEnableCookies->trigger();
    form->OpenFromWebKeepProgressOnTop->trigger();
    EXPECT_EQ(settings().Flags4, 0x20200000u);
    EXPECT_EQ(settings().Flags5, 0x100000u);

    // A new dialog starts with HTTP/1.1 checked.
    EXPECT_TRUE(dialog()->HTTP11CheckBox->isChecked());
}

TEST_F(OpenFromWeb, PostDataIsEditedAsAList)
{
    auto form = dialog();
    form->PostDataCombo->setEditText(QStringLiteral("(none)"));
    dialogs.then([](QDialog &shown) {
        auto &editor = dynamic_cast<TQvListEditorForm &>(shown);
        EXPECT_TRUE(editor.Memo1->toPlainText().isEmpty());
        editor.Memo1->setPlainText(QStringLiteral("name=Zoe Smith\nx=1"));
        editor.accept();
    });
    form->PostDataEditButtonClick();
    EXPECT_EQ(form->PostDataCombo->currentText(), QStringLiteral("name=Zoe%20Smith&x=1"));
}

TEST_F(OpenFromWeb, QuickHelpBoxes)
{
    auto form = dialog();
    form->AgentHelpButtonClick();
    form->LangHelpButtonClick();
    ASSERT_EQ(presenter.dialogs.size(), 2u);
    EXPECT_EQ(presenter.dialogs[0].title, QStringLiteral("Tessaline: Agent Quick Help"));
    EXPECT_EQ(presenter.dialogs[0].instruction, QStringLiteral("About the 'Agent' header..."));
    EXPECT_TRUE(presenter.dialogs[0].footer.contains(QStringLiteral("\"(not specified)\"")));
    EXPECT_EQ(presenter.dialogs[1].title, QStringLiteral("Tessaline: Accept-Language Quick Help"));
    EXPECT_TRUE(presenter.dialogs[1].content.contains(QStringLiteral("en-gb")));
}

// A password written in the address was kept in the clear in the address history; each spelling
// the browser engine reads as a password is kept without it, and still sent.
// Addresses an earlier version kept with their passwords lose them when the history is read.
TEST_F(OpenFromWeb, AnAddressKeptWithItsPasswordBeforeLosesItWhenTheHistoryIsRead)
{
    writeList(u"OpenFromWeb",
              {u"http://erin:s3cret@127.0.0.1:1/a.html", u"http://127.0.0.1:1/b.html",
               u"http://erin@127.0.0.1:1/a.html"},
              0);
    auto form = dialog();
    const std::vector<std::string> kept = {"http://erin@127.0.0.1:1/a.html",
                                           "http://127.0.0.1:1/b.html"};
    EXPECT_EQ(entries(settings().openFromWebAddresses), kept);
    EXPECT_EQ(stored(u"OpenFromWeb", 30), kept);
    EXPECT_EQ(form->URLCombo->findText(QStringLiteral("s3cret"), Qt::MatchContains), -1);
}

TEST_F(OpenFromWeb, APasswordInTheAddressGoesToTheServerButNeverIntoTheHistory)
{
    const struct
    {
        const char *typed;
        const char *kept;
    } cases[] = {
        {"http://erin:s3cret@127.0.0.1:1/a.html", "http://erin@127.0.0.1:1/a.html"},
        {"erin:s3cret@127.0.0.1:1/b.html", "http://erin@127.0.0.1:1/b.html"},
        {"http:/erin:s3cret@127.0.0.1:1/c", "http:/erin@127.0.0.1:1/c"},
        {"http:erin:s3cret@127.0.0.1:1/d", "http:erin@127.0.0.1:1/d"},
        {"http:\\\\erin:s3cret@127.0.0.1:1\\e", "http:\\\\erin@127.0.0.1:1\\e"},
        {"http://erin:s3@cret@127.0.0.1:1/f", "http://erin@127.0.0.1:1/f"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed);
        auto form = dialog();
        form->URLCombo->setEditText(QString::fromUtf8(c.typed));
        form->OKBtnClick();
        EXPECT_EQ(stored(u"OpenFromWeb", 30).front(), c.kept);
        EXPECT_EQ(entries(settings().openFromWebAddresses).front(), c.kept);
        EXPECT_NE(text(form->buildRequest()->URL).find("cret@"), std::string::npos);
    }
    for (const QString &name : QDir(m_registry.path()).entryList(QDir::Files)) {
        QFile file(QDir(m_registry.path()).filePath(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_FALSE(file.readAll().contains("cret@")) << name.toStdString();
    }
}
