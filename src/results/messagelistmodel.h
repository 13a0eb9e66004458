#pragma once

#include "results/resultimages.h"
#include "results/sortabletablemodel.h"


#include <cstdint>
#include <vector>

class fileinfoclass;
class msginfoclass;

// Rows of one message list (Main, Errors, Warnings or Line): columns "Type", "Line" and
// "Message" over the document's message records. Texts are made when a row is shown, so a
// list of many thousand messages fills at once. The records belong to the document; the
// list is emptied (clear) before they go.
class MessageListModel : public SortableTableModel
{
    Q_OBJECT

public:
    enum class Kind { Main, Errors, Warnings, Line };
    // The record of a row (UserRole); null for the "No messages for this line." row.
    static constexpr int kMessageRole = Qt::UserRole;

    explicit MessageListModel(Kind kind, QObject *parent = nullptr);

    Kind kind() const { return m_kind; }
    // The document whose messages are listed; null when the list shows none.
    fileinfoclass *document() const { return m_document; }
    // The document's line count at the fill; the Line list: the caret line listed.
    int32_t shownLineCount() const { return m_lineCount; }
    int32_t shownLine() const { return m_line; }

    // Empties the list and forgets its document.
    void clear();
    // The rows become the messages, in this order; lineCount as above.
    void setMessages(fileinfoclass *document, std::vector<msginfoclass *> messages,
                     int32_t lineCount);
    // The Line list's rows: the messages of the line, or one row saying there are none.
    void setLineMessages(fileinfoclass *document, std::vector<msginfoclass *> messages,
                         int32_t line);
    // Orders the rows by a messages sort-state word, keeping the selection's rows.
    void sortByState(uint32_t state);

    msginfoclass *messageAt(int row) const;
    // -1 when the message is not listed.
    int rowOfMessage(const msginfoclass *message) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    QString cellText(int row, int column) const;
    int imageOf(int row) const;

    Kind m_kind;
    fileinfoclass *m_document = nullptr; // not owned
    int32_t m_lineCount = -1;
    int32_t m_line = -1;
    std::vector<msginfoclass *> m_rows; // not owned; null: the "no messages" row
    ResultIcons m_icons;
};
