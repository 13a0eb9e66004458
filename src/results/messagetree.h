#pragma once

#include <QStandardItemModel>
#include <QStyledItemDelegate>

#include <cstdint>
#include <string>

class fileinfoclass;
class msginfoclass;

// The coloured marker in front of a node of the message trees: at 96 dpi an image of the
// results image list ("<img src=\"idx:N\"> "), elsewhere a coloured square in a font element.
// Empty for a class outside 0..4.
std::u16string messageTypeMarker(int displayClass, bool non96Dpi);

// One message tree (Grouped, Accessibility or Styles): a top-level node per category with
// the worst class of its messages, and a child node per message. Node texts are HTML.
class MessageTreeModel : public QStandardItemModel
{
    Q_OBJECT

public:
    enum class Which { Grouped = 0, Accessibility = 1, Styles = 2 };
    static constexpr int kMessageRole = Qt::UserRole; // a child's record (void*)

    explicit MessageTreeModel(Which which, QObject *parent = nullptr);

    Which which() const { return m_which; }
    fileinfoclass *document() const { return m_document; }
    // Empties the tree and forgets its document.
    void clearTree();
    // Builds the tree from the document's categories and messages (read already).
    void build(fileinfoclass *document, bool non96Dpi);
    msginfoclass *messageAt(const QModelIndex &index) const;
    // Invalid when the message is not in the tree.
    QModelIndex indexOfMessage(const msginfoclass *message) const;

private:
    bool selects(const msginfoclass &message) const;

    Which m_which;
    fileinfoclass *m_document = nullptr; // not owned
};

// Paints HTML node texts, with the results images as "idx:0" to "idx:4".
class HtmlItemDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};
