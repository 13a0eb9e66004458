#pragma once

#include <QHash>
#include <QIcon>
#include <QString>

#include <cstdint>
#include <vector>

class BatchWizTargetClass;

// The small icons of the target rows: one per folder, per file extension and per address
// extension, from the desktop's icon theme by media type. Looked up by name only, so a
// missing file, a dangling link or a slow disk never holds a row up.
class TargetIcons
{
public:
    // The icon's index; -1 for a target of no kind.
    int32_t indexFor(const BatchWizTargetClass &target);
    // A null icon for an index out of range.
    QIcon icon(int32_t index) const;

private:
    int32_t indexForKey(const QString &key, const QString &sampleName);

    QHash<QString, int32_t> m_indexes;
    std::vector<QIcon> m_icons;
};
