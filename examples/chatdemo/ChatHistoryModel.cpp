// SPDX-FileCopyrightText: 2026 The kivrichtextedit developers
// SPDX-License-Identifier: MIT
#include "ChatHistoryModel.h"

// Serves database messages as list rows: data() asks message(), which finds the row's page in a
// cache or reads it whole. At most 16 pages of 256 rows stay in memory, 4096 messages. The count
// is read once here and afterwards changes only in appendMessage(), so messages written around the
// model stay unseen. The database must outlive the model.
ChatHistoryModel::ChatHistoryModel(ChatHistoryDatabase *database, QObject *parent)
    : QAbstractListModel(parent)
    , m_database(database)
    , m_count(database->count())
    , m_pages(16)
{
}

ChatHistoryModel::~ChatHistoryModel() = default;

int ChatHistoryModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_count;
}

// Row 300 lies on page 1, which holds ids 257 to 512; its place there is 300 - 256 = 44, which is
// id 301.
ChatHistoryDatabase::Message ChatHistoryModel::message(int row) const
{
    const int page = row / PageSize;
    QVector<ChatHistoryDatabase::Message> *rows = m_pages.object(page);
    if (!rows) {
        // Message n is row n - 1.
        rows = new QVector<ChatHistoryDatabase::Message>(
            m_database->read(page * PageSize + 1, page * PageSize + PageSize));
        // The cache now owns the page and may drop the least recently used one to make room.
        m_pages.insert(page, rows);
    }
    const int at = row - page * PageSize;
    return at < rows->size() ? rows->at(at) : ChatHistoryDatabase::Message();
}

QVariant ChatHistoryModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_count)
        return QVariant();
    const ChatHistoryDatabase::Message m = message(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case BodyRole:
        return m.body;
    case TimeRole:
        return m.time;
    case SenderRole:
        return m.sender;
    case KindRole:
        return int(m.kind);
    case TargetRole:
        return m.target;
    case SizeRole:
        return m.size;
    default:
        return QVariant();
    }
}

// The database is written first, so a failure leaves the rows and their signals untouched.
bool ChatHistoryModel::appendMessage(const ChatHistoryDatabase::Message &message)
{
    const int id = m_database->append(message);
    if (id == 0)
        return false;
    beginInsertRows(QModelIndex(), m_count, m_count);
    m_count = id;
    // The last page read before is short of this message.
    m_pages.remove((id - 1) / PageSize);
    // Views may ask for the new row during this call, so the count and the cache must be right
    // before it.
    endInsertRows();
    return true;
}
