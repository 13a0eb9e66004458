#pragma once

#include <QVariant>
#include <QVariantList>

#include <cstdint>
#include <type_traits>

class fileinfoclass;

// A result item named by a menu entry: looked up again when the entry is chosen, so a
// revalidation meanwhile leaves a reference that finds nothing.
template <typename Index>
struct ResultRef
{
    fileinfoclass *document = nullptr; // compared with the open documents, never used before
    int32_t result = -1;               // the document's result handle when the item was made
    Index index = std::is_signed_v<Index> ? Index(-1) : Index(0);

    QVariant toVariant() const
    {
        return QVariantList{QVariant::fromValue(reinterpret_cast<quintptr>(document)),
                            QVariant(result), QVariant::fromValue(index)};
    }

    static ResultRef fromVariant(const QVariant &value)
    {
        const QVariantList parts = value.toList();
        if (parts.size() != 3)
            return {};
        ResultRef reference;
        reference.document = reinterpret_cast<fileinfoclass *>(parts[0].value<quintptr>());
        reference.result = parts[1].toInt();
        reference.index = parts[2].value<Index>();
        return reference;
    }
};
