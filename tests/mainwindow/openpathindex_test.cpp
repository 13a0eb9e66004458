/*
 * Tests an index that finds an open document by its path, first by the exact name and then by the
 * identity of the file behind it. The fixture keeps a list, its documents and a count of identity
 * queries, and resolves identities by string work alone, so no files are needed on disk. The tests
 * settle which document wins, what happens when paths or the list change unreported, and what
 * opening many reported files costs.
 */
#include "mainwindow/openpathindex.h"

#include "model/fileinfoclass.h"

#include <QString>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace {

// Documents of a list, and an index over it whose files are "the same" when their names
// end alike after a "link-" prefix (standing in for symbolic links).
class OpenPathIndexTest : public testing::Test
{
protected:
    // Each "link-" is removed, so "/w/link-link-a.html" and "/w/a.html" have the same identity.
    OpenPathIndexTest()
        : index([this](const QString &path) {
              ++identityQueries;
              QString identity = path;
              return identity.replace(QStringLiteral("link-"), QString());
          })
    {
        // The unique_ptrs in owned delete the documents, so the list must not.
        list.setOwns(false);
    }

    fileinfoclass *make(const char16_t *path)
    {
        owned.push_back(std::make_unique<fileinfoclass>(&list));
        owned.back()->path.setString(path);
        return owned.back().get();
    }
    // As the window opens a file: the path set outside the list, then the document appended,
    // each told to the index.
    fileinfoclass *openReported(const char16_t *path)
    {
        owned.push_back(std::make_unique<fileinfoclass>(&list));
        fileinfoclass *document = owned.back().get();
        // Whether the index is current has to be asked before each change, since afterwards the
        // change itself would make it look stale. The answer tells the index if it may simply
        // follow the report.
        bool current = index.isCurrent(list);
        document->path.setString(path);
        index.pathSetOutsideList(current);
        current = index.isCurrent(list);
        list.add(document);
        index.appended(list, document, current);
        return document;
    }
    fileinfoclass *find(const char *path) { return index.find(list, QString::fromUtf8(path)); }

    // The declaration order matters: members are destroyed in reverse, so the index and the
    // documents go before the list they were given.
    PointerArrayManagerT<fileinfoclass> list;
    std::vector<std::unique_ptr<fileinfoclass>> owned;
    int identityQueries = 0;
    OpenPathIndex index;
};

} // namespace

TEST_F(OpenPathIndexTest, TheExactNameWinsThenTheFirstDocumentOfTheSameFile)
{
    fileinfoclass *linked = make(u"/w/link-a.html");
    fileinfoclass *a = make(u"/w/a.html");
    fileinfoclass *secondLink = make(u"/w/link-a.html");
    fileinfoclass *untitled = make(u"");
    for (fileinfoclass *document : {linked, a, secondLink, untitled})
        list.add(document);

    EXPECT_EQ(find("/w/a.html"), a) << "the very name before an earlier document of the file";
    EXPECT_EQ(find("/w/link-a.html"), linked) << "the first of two under the same name";
    EXPECT_EQ(find("/w/link-link-a.html"), linked) << "the first one reaching the file";
    EXPECT_EQ(find("/w/A.html"), nullptr) << "names differ in case";
    EXPECT_EQ(find(""), nullptr) << "untitled documents have no name to find";
}

TEST_F(OpenPathIndexTest, ChangesMadeBehindItsBackAreSeenOnTheNextLook)
{
    fileinfoclass *a = openReported(u"/w/a.html");
    fileinfoclass *b = openReported(u"/w/b.html");
    ASSERT_EQ(find("/w/a.html"), a);

    struct Case
    {
        const char *what;
        std::function<void()> change;
        const char *name;
        fileinfoclass *expected;
    };
    // The cases run in order on one list, each starting from what the last one left. After the
    // assignment a and b share a name and a wins as the earlier; once a is detached b answers and
    // sits in slot 0, which the last case overwrites.
    fileinfoclass *c = make(u"/w/c.html");
    const Case cases[] = {
        {"a rename (Save As)", [&] { a->path.setString(u"/w/renamed.html"); }, "/w/renamed.html",
         a},
        {"the old name is free", [] {}, "/w/a.html", nullptr},
        {"an assignment from another path", [&] { b->path = a->path; }, "/w/renamed.html", a},
        {"b no longer under its name", [] {}, "/w/b.html", nullptr},
        {"a document added unannounced", [&] { list.add(c); }, "/w/c.html", c},
        {"a document taken out", [&] { list.detach(a); }, "/w/renamed.html", b},
        {"a document replaced in its slot",
         [&] { list.setPointer(make(u"/w/d.html"), 0, false, list.kKeepSparse); },
         "/w/renamed.html", nullptr},
    };
    for (const Case &each : cases) {
        SCOPED_TRACE(each.what);
        each.change();
        EXPECT_EQ(find(each.name), each.expected);
    }
}

TEST_F(OpenPathIndexTest, OpeningManyFilesBuildsTheIndexOnceAndAsksEachIdentityOnce)
{
    ASSERT_EQ(find("/w/none.html"), nullptr);
    const int builds = index.builds();
    std::vector<fileinfoclass *> opened;
    for (int i = 0; i < 300; ++i) {
        const QString name = QStringLiteral("/w/page%1.html").arg(i);
        ASSERT_EQ(index.find(list, name), nullptr);
        opened.push_back(openReported(name.toStdU16String().c_str()));
    }
    EXPECT_EQ(index.builds(), builds) << "kept current by the reports";
    // One query for none.html and one for each of the 300 failed lookups make 301, so openReported
    // adds none.
    EXPECT_EQ(identityQueries, 301) << "the wanted file's, kept for the document that opened";
    for (int i = 0; i < 300; i += 37)
        EXPECT_EQ(index.find(list, QStringLiteral("/w/link-page%1.html").arg(i)), opened[i]);

    // A report made while the index was not current does not make it current.
    opened.front()->path.setString(u"/w/first.html");
    // The unreported rename has left the index stale, so this report is made with current false.
    // The next find rebuilds, and the one after it uses the same build, hence a single build more.
    openReported(u"/w/late.html");
    EXPECT_EQ(find("/w/first.html"), opened.front());
    EXPECT_EQ(find("/w/late.html"), list.getAt(list.getCount() - 1));
    EXPECT_EQ(index.builds(), builds + 1);
}
