#pragma once

#include "foundation/pointerarraymanagert.h"

#include <QHash>
#include <QString>

#include <cstdint>
#include <functional>
#include <vector>

class fileinfoclass;

// Which open document has a path, without comparing the path with every open document's on
// each look (opening many files one after the other did that for each). The index holds the
// documents of one list by their exact path and by the file the path reaches (symbolic links
// resolved). It keeps the list's documents as it last saw them, in order, and compares them
// with the list on each look (pointers only); document paths count their changes. A change the
// index was not told of makes it build itself again on the next look, so it never answers from
// an outdated picture. Its owner tells it of the changes it makes itself while opening a file,
// which keeps it current.
class OpenPathIndex
{
public:
    using List = PointerArrayManagerT<fileinfoclass>;
    // The file a cleaned absolute path reaches (the path itself when it does not exist).
    using IdentityOf = std::function<QString(const QString &cleanPath)>;

    explicit OpenPathIndex(IdentityOf identityOf);

    // The first document of the list open under the path (cleaned and absolute), else the
    // first whose path reaches the same file; null when none.
    fileinfoclass *find(const List &list, const QString &wanted);

    // The owner's own changes, each told right after it is made; wasCurrent is isCurrent just
    // before it. A path was set on a document that is not in the list:
    void pathSetOutsideList(bool wasCurrent);
    // A document was appended to the list:
    void appended(const List &list, fileinfoclass *document, bool wasCurrent);
    // Whether nothing changed since the index last looked at the list.
    bool isCurrent(const List &list) const;
    // Built again on the next look (a document is going away).
    void invalidate()
    {
        m_list = nullptr;
        m_members.clear();
    }

    // Builds done so far (tests).
    int builds() const { return m_builds; }

private:
    void rebuild(const List &list);
    void insert(fileinfoclass *document);
    QString identityOf(const QString &path);

    IdentityOf m_identityOf;
    QHash<QString, fileinfoclass *> m_byPath;
    QHash<QString, fileinfoclass *> m_byIdentity;
    // Identities found so far by path, so that building again asks the file system only for
    // paths it has not seen.
    QHash<QString, QString> m_identities;
    const List *m_list = nullptr; // the list the index is current for; null: none
    // The list's slots as the index last saw them.
    std::vector<const fileinfoclass *> m_members;
    uint64_t m_pathChanges = 0;
    int m_builds = 0;
};
