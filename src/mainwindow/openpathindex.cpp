#include "mainwindow/openpathindex.h"

#include "app/qstringadapter.h"
#include "model/fileinfoclass.h"

OpenPathIndex::OpenPathIndex(IdentityOf identityOf) : m_identityOf(std::move(identityOf))
{
}

bool OpenPathIndex::isCurrent(const List &list) const
{
    if (m_list != &list || m_pathChanges != DocumentPath::changeCount() ||
        m_members.size() != list.getCount())
        return false;
    // A few pointer reads per document: nothing next to comparing each one's path.
    for (uint32_t i = 0; i < list.getCount(); ++i)
        if (list.getAt(i) != m_members[i])
            return false;
    return true;
}

QString OpenPathIndex::identityOf(const QString &path)
{
    auto known = m_identities.constFind(path);
    if (known != m_identities.cend())
        return *known;
    const QString identity = m_identityOf(path);
    m_identities.insert(path, identity);
    return identity;
}

void OpenPathIndex::insert(fileinfoclass *document)
{
    if (document == nullptr || document->path.isEmpty())
        return;
    // The first document of a path or file is the one found, as a walk in list order would.
    const QString path = toQString(document->path);
    if (!m_byPath.contains(path))
        m_byPath.insert(path, document);
    const QString identity = identityOf(path);
    if (!m_byIdentity.contains(identity))
        m_byIdentity.insert(identity, document);
}

void OpenPathIndex::rebuild(const List &list)
{
    ++m_builds;
    m_byPath.clear();
    m_byIdentity.clear();
    // Read before the walk: a change made meanwhile (none is expected) is seen next time.
    m_list = &list;
    m_members.clear();
    m_pathChanges = DocumentPath::changeCount();
    QHash<QString, QString> seen;
    seen.swap(m_identities);
    for (uint32_t i = 0; i < list.getCount(); ++i) {
        fileinfoclass *document = list.getAt(i);
        m_members.push_back(document);
        if (document == nullptr || document->path.isEmpty())
            continue;
        // Identities of documents no longer open are dropped with the old table.
        const QString path = toQString(document->path);
        if (auto known = seen.constFind(path); known != seen.cend())
            m_identities.insert(path, *known);
        insert(document);
    }
}

fileinfoclass *OpenPathIndex::find(const List &list, const QString &wanted)
{
    if (!isCurrent(list))
        rebuild(list);
    if (auto exact = m_byPath.constFind(wanted); exact != m_byPath.cend())
        return *exact;
    // Asked afresh (a link may have appeared since); kept for the document about to be opened.
    const QString identity = m_identityOf(wanted);
    m_identities.insert(wanted, identity);
    auto same = m_byIdentity.constFind(identity);
    return same != m_byIdentity.cend() ? *same : nullptr;
}

void OpenPathIndex::pathSetOutsideList(bool wasCurrent)
{
    if (wasCurrent)
        m_pathChanges = DocumentPath::changeCount();
}

void OpenPathIndex::appended(const List &list, fileinfoclass *document, bool wasCurrent)
{
    // Current before, the list now differs from the index's picture by this document alone.
    if (!wasCurrent || m_list != &list || list.getCount() != m_members.size() + 1 ||
        list.getAt(list.getCount() - 1) != document)
        return;
    m_members.push_back(document);
    insert(document);
}
