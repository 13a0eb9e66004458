/*
 * Serves a flat list of message record pointers to Qt views as a three-column table. A fill
 * replaces the pointers inside a model reset, and the views then ask for texts and icons row by
 * row. Sorting reads the same cell texts that are displayed, so the order agrees with what the
 * user sees. A null pointer in the rows stands for the single placeholder row of the Line list,
 * and the methods that read a row allow for it.
 */
#include "results/messagelistmodel.h"

#include "app/qstringadapter.h"
#include "model/msginfoclass.h"
#include "results/messagewindowtext.h"
#include "results/resultimages.h"
#include "results/resultsort.h"

namespace {

constexpr int kColumnCount = 3;

} // namespace

MessageListModel::MessageListModel(Kind kind, QObject *parent)
    : SortableTableModel(parent), m_kind(kind)
{
}

void MessageListModel::clear()
{
    beginResetModel();
    m_rows.clear();
    m_document = nullptr;
    m_lineCount = -1;
    m_line = -1;
    endResetModel();
}

// The vector is taken by value and moved in, so a caller that moves its own list copies no
// pointers. The line number is reset here, which is why setLineMessages sets it afterwards.
void MessageListModel::setMessages(fileinfoclass *document, std::vector<msginfoclass *> messages,
                                   int32_t lineCount)
{
    beginResetModel();
    m_rows = std::move(messages);
    m_document = document;
    m_lineCount = lineCount;
    m_line = -1;
    endResetModel();
}

void MessageListModel::setLineMessages(fileinfoclass *document,
                                       std::vector<msginfoclass *> messages, int32_t line)
{
    // The null entry makes the list one row long, and cellText turns it into the "No messages for
    // this line." text.
    if (messages.empty())
        messages.push_back(nullptr);
    // This call sets m_line to -1, so the line number must be stored after it.
    setMessages(document, std::move(messages), -1);
    m_line = line;
}

// Builds one key per row from its cell texts, sorts the keys into a row order and hands that order
// to reorderRows. Lists of fewer than two rows are left alone.
void MessageListModel::sortByState(uint32_t state)
{
    if (m_rows.size() < 2)
        return;
    const ResultCollation collation;
    std::vector<MessageSortKey> keys;
    keys.reserve(m_rows.size());
    for (size_t row = 0; row < m_rows.size(); ++row) {
        const std::u16string type = cellText(int(row), 0).toStdU16String();
        const std::u16string line = cellText(int(row), 1).toStdU16String();
        // The message text is fetched only when the state word sorts by it. Otherwise an empty
        // string stands in, which spares a string per row in long lists.
        const std::u16string text = (state & MessageSortBit::kText)
                                        ? cellText(int(row), 2).toStdU16String()
                                        : std::u16string();
        keys.push_back(messageSortKey({type, line, text}, state, collation));
    }
    reorderRows(m_rows, sortedRowOrder(keys, state, compareMessageRows));
}

// Null means either a row out of range or the placeholder row, so callers can't tell the two
// apart.
msginfoclass *MessageListModel::messageAt(int row) const
{
    if (row < 0 || size_t(row) >= m_rows.size())
        return nullptr;
    return m_rows[size_t(row)];
}

int MessageListModel::rowOfMessage(const msginfoclass *message) const
{
    // Without this test a null argument would match the placeholder row.
    if (message == nullptr)
        return -1;
    for (size_t row = 0; row < m_rows.size(); ++row)
        if (m_rows[row] == message)
            return int(row);
    return -1;
}

int MessageListModel::rowCount(const QModelIndex &parent) const
{
    // A valid parent is a cell, and cells of a table have no children.
    return parent.isValid() ? 0 : int(m_rows.size());
}

int MessageListModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : kColumnCount;
}

// The row must be in range, as it is not checked here; data and sortByState see to that.
QString MessageListModel::cellText(int row, int column) const
{
    const msginfoclass *message = m_rows[size_t(row)];
    if (message == nullptr) {
        switch (column) {
        case 0:
            return QStringLiteral("Message");
        case 1:
            return QString::number(m_line);
        default:
            return toQString(kNoLineMessagesText);
        }
    }
    switch (column) {
    case 0:
        return toQString(message->typeName);
    case 1:
        return toQString(message->lineText);
    default:
        // The Line list shows the record's group label in place of its bare text.
        if (m_kind == Kind::Line) {
            StrStoreW labelled;
            message->getGroupLabel(labelled, false);
            return toQString(labelled);
        }
        return toQString(message->text);
    }
}

int MessageListModel::imageOf(int row) const
{
    const msginfoclass *message = m_rows[size_t(row)];
    return message ? message->displayClass : 2;
}

QVariant MessageListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || size_t(index.row()) >= m_rows.size())
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return cellText(index.row(), index.column());
    case Qt::DecorationRole: {
        const int image = imageOf(index.row());
        // Only the first column carries an icon, and the Line list has none. The range test keeps
        // classes outside 0 to 4 away from the icon list.
        if (index.column() != 0 || m_kind == Kind::Line || image < 0 || image >= 5)
            return {};
        return m_icons.icon(image);
    }
    case kMessageRole:
        return QVariant::fromValue(static_cast<void *>(m_rows[size_t(index.row())]));
    default:
        return {};
    }
}

QVariant MessageListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    static const char *const kTitles[kColumnCount] = {"Type", "Line", "Message"};
    if (section < 0 || section >= kColumnCount)
        return {};
    return QString::fromLatin1(kTitles[section]);
}
