/*
 * Builds the category trees of messages and paints their HTML node texts. A build first makes a
 * node for each category meant for this tree, then hangs the selected messages below the node of
 * the same name and raises that node's marker to the worst class met so far. The item delegate
 * lays out each text as a small rich-text document, both to measure and to paint it. The markers
 * name images as "idx:N", which resolve only because the delegate registers those names in each
 * document.
 */
#include "results/messagetree.h"

#include "app/qstringadapter.h"
#include "foundation/strstoreexw.h"
#include "model/fileinfoclass.h"
#include "model/msginfoclass.h"
#include "platform/charclass.h"
#include "results/resultimages.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QPainter>
#include <QTextDocument>

#include <string>

namespace {

// Severity of a display class: error 0, warning 1, comment 2, message 3; others none.
int severity(int displayClass)
{
    // The class numbers are not in order of severity: class 3 ranks above class 2. Comparing them
    // directly would pick the wrong marker, so they are mapped to ranks where higher is worse.
    switch (displayClass) {
    case 0:
        return 4;
    case 1:
        return 3;
    case 3:
        return 2;
    case 2:
        return 1;
    default:
        return 0;
    }
}

constexpr int kWorstRole = Qt::UserRole + 1; // a category node's worst class; -1 none
constexpr int kLabelRole = Qt::UserRole + 2; // a category node's label

// Message texts may contain characters such as '<' or '&', which would otherwise be read as markup
// when the node text is laid out.
QString escaped(const StrStoreW &text)
{
    StrStoreW out;
    StrStoreW::escapeHtmlChars(out, text.getString(), nullptr, 0);
    return toQString(out);
}

// Shared by paint and sizeHint, so that the measured size and the painted text come from the same
// font, margin and images.
void prepareDocument(QTextDocument &document, const QStyleOptionViewItem &option,
                     const QString &html)
{
    document.setDefaultFont(option.font);
    document.setDocumentMargin(1);
    for (int i = 0; i < kResultImageCount; ++i)
        document.addResource(QTextDocument::ImageResource, QUrl(QStringLiteral("idx:%1").arg(i)),
                             resultImage(i));
    document.setHtml(html);
}

} // namespace

std::u16string messageTypeMarker(int displayClass, bool non96Dpi)
{
    static constexpr const char16_t *kColours[] = {u"#e60000", u"#ffff00", u"#0000ff", u"#00e600",
                                                   u"#c0c0c0"};
    if (displayClass < 0 || displayClass > 4)
        return {};
    if (non96Dpi)
        return std::u16string(u"<font color=\"") + kColours[displayClass] + u"\">\u25A0</font> ";
    // Adding the class to the character '0' gives a single digit, which is enough because the
    // range test above leaves only 0 to 4. Class 3 gives "idx:3".
    return std::u16string(u"<img src=\"idx:") + char16_t(u'0' + displayClass) + u"\"> ";
}

MessageTreeModel::MessageTreeModel(Which which, QObject *parent)
    : QStandardItemModel(parent), m_which(which)
{
}

void MessageTreeModel::clearTree()
{
    clear();
    m_document = nullptr;
}

// Decides whether a message belongs in this tree. The two flags are tested independently, so a
// message with both appears in the Accessibility and the Styles tree, but a flagged message never
// appears in the Grouped one.
bool MessageTreeModel::selects(const msginfoclass &message) const
{
    const bool styles = (message.flags & msginfoclass::kStyles) != 0;
    const bool accessibility = (message.flags & msginfoclass::kAccessibility) != 0;
    switch (m_which) {
    case Which::Grouped:
        return !message.category.isEmpty() && !styles && !accessibility;
    case Which::Accessibility:
        return accessibility;
    case Which::Styles:
        return styles;
    }
    return false;
}

// The document must not be null. Categories come first because messages are attached to nodes that
// already exist; a message whose category has no node here is left out.
void MessageTreeModel::build(fileinfoclass *document, bool non96Dpi)
{
    clear();
    m_document = document;
    // Indexed by the value of Which, so the order must match that enum.
    static constexpr int32_t kBits[] = {
        msginfoclass::kGroupGrouped, msginfoclass::kGroupAccessibility, msginfoclass::kGroupStyles};
    const int32_t bit = kBits[static_cast<int>(m_which)];
    QStandardItem *root = invisibleRootItem();
    if (document->categories != nullptr) {
        for (uint32_t i = 0; i < document->categories->getCount(); ++i) {
            StrStoreExW *category = document->categories->getAt(i);
            // The fourth integer holds the bits of the trees the category belongs to, so entries
            // with fewer than four are skipped before it is read.
            if (category == nullptr || category->integers().getCount() < 4 ||
                !(category->integers()[3] & bit))
                continue;
            const StrStoreW *labelText = category->getChildString(0);
            const QString label = labelText ? toQString(*labelText) : QString();
            auto *node = new QStandardItem(label);
            node->setEditable(false);
            node->setData(label, kLabelRole);
            node->setData(-1, kWorstRole);
            // The category pointer is kept in the message role only while the tree is built, to
            // match messages by name. It is removed again at the end.
            node->setData(QVariant::fromValue(static_cast<void *>(category)), kMessageRole);
            root->appendRow(node);
        }
    }
    const uint32_t count = document->messages ? document->messages->getInArray() : 0;
    for (uint32_t m = 0; m < count; ++m) {
        msginfoclass *message = document->messages->getAt(m);
        if (message == nullptr || !selects(*message))
            continue;
        QStandardItem *node = nullptr;
        for (int row = 0; row < root->rowCount() && node == nullptr; ++row) {
            auto *category =
                static_cast<StrStoreExW *>(root->child(row)->data(kMessageRole).value<void *>());
            // Names are compared without regard to case, and the first matching node takes the
            // message.
            if (category != nullptr &&
                compareNoCase(category->getString(), message->category.getString()) == 0)
                node = root->child(row);
        }
        if (node == nullptr)
            continue;
        auto *child = new QStandardItem(
            toQString(messageTypeMarker(message->displayClass, non96Dpi)) + escaped(message->text));
        child->setEditable(false);
        child->setData(QVariant::fromValue(static_cast<void *>(message)), kMessageRole);
        node->appendRow(child);

        const int worst = node->data(kWorstRole).toInt();
        const int now = message->displayClass;
        // The first message needs its own test: class 4 has severity 0, the same as the starting
        // value -1, and would never win by comparison. After that only a worse class takes over,
        // so class 1 followed by class 0 changes the marker (4 > 3), but not the reverse.
        const bool takes = worst < 0 ? now >= 0 : severity(now) > severity(worst);
        if (takes) {
            // The text is rebuilt from the stored bare label, so a new marker replaces the old one
            // instead of being put in front of it.
            node->setData(now, kWorstRole);
            node->setText(toQString(messageTypeMarker(now, non96Dpi)) +
                          node->data(kLabelRole).toString());
        }
    }
    // The placeholder appears only when no category belongs to this tree. A category without
    // messages still keeps its node.
    if (root->rowCount() == 0) {
        auto *none = new QStandardItem(toQString(messageTypeMarker(4, non96Dpi)) +
                                       QStringLiteral("<b>No messages here</b>"));
        none->setEditable(false);
        root->appendRow(none);
    }
    // Must come after the last message is attached. If the category pointers stayed, messageAt
    // would return them as message records; cleared, top-level nodes give null.
    for (int row = 0; row < root->rowCount(); ++row)
        root->child(row)->setData(QVariant(), kMessageRole);
}

msginfoclass *MessageTreeModel::messageAt(const QModelIndex &index) const
{
    if (!index.isValid())
        return nullptr;
    return static_cast<msginfoclass *>(index.data(kMessageRole).value<void *>());
}

// Searches the child nodes only, by pointer, one category after the other.
QModelIndex MessageTreeModel::indexOfMessage(const msginfoclass *message) const
{
    if (message == nullptr)
        return {};
    const QStandardItem *root = invisibleRootItem();
    for (int row = 0; row < root->rowCount(); ++row) {
        const QStandardItem *node = root->child(row);
        for (int c = 0; c < node->rowCount(); ++c)
            if (node->child(c)->data(kMessageRole).value<void *>() == message)
                return node->child(c)->index();
    }
    return {};
}

void HtmlItemDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                             const QModelIndex &index) const
{
    QStyleOptionViewItem item = option;
    initStyleOption(&item, index);
    const QString html = item.text;
    // With the text removed, the style draws just the background, selection and focus. Otherwise
    // the raw markup would be painted under the formatted text.
    item.text.clear();
    QStyle *style = item.widget ? item.widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &item, painter, item.widget);

    QTextDocument document;
    prepareDocument(document, item, html);
    const QRect area = style->subElementRect(QStyle::SE_ItemViewItemText, &item, item.widget);
    QAbstractTextDocumentLayout::PaintContext context;
    // The document has its own palette and knows nothing of the selection, so the highlighted text
    // colour is passed in. Elements with a colour of their own, such as the square markers, keep
    // it.
    if (item.state & QStyle::State_Selected)
        context.palette.setColor(QPalette::Text,
                                 item.palette.color(QPalette::Active, QPalette::HighlightedText));
    painter->save();
    painter->translate(area.topLeft());
    // The painter has already been moved to the text area's corner, so the clip rectangle is
    // shifted back to start at the origin.
    painter->setClipRect(area.translated(-area.topLeft()));
    document.documentLayout()->draw(painter, context);
    painter->restore();
}

QSize HtmlItemDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QStyleOptionViewItem item = option;
    initStyleOption(&item, index);
    QTextDocument document;
    prepareDocument(document, item, item.text);
    return QSize(int(document.idealWidth()) + 4, int(document.size().height()));
}
