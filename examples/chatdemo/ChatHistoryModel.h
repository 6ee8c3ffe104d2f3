// SPDX-FileCopyrightText: 2026 The kivrichtextedit developers
// SPDX-License-Identifier: MIT
#ifndef CHATHISTORYMODEL_H
#define CHATHISTORYMODEL_H

#include <QAbstractListModel>
#include <QCache>
#include <QVector>

#include "ChatHistoryDatabase.h"

/**
 * The history in the database as a Qt model: one row per message, oldest
 * first. Rows are read from the database a page at a time and a few pages are
 * kept, so memory stays the same for any length of history.
 */
class ChatHistoryModel : public QAbstractListModel
{
    Q_OBJECT

public:
    enum Role { TimeRole = Qt::UserRole, SenderRole, BodyRole, KindRole, TargetRole, SizeRole };

    /** Rows read at once. */
    static constexpr int PageSize = 256;

    explicit ChatHistoryModel(ChatHistoryDatabase *database, QObject *parent = nullptr);
    ~ChatHistoryModel() override;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    /** DisplayRole is the body; the roles above give each field. */
    QVariant data(const QModelIndex &index, int role) const override;

    /** The message of @p row, read through the page cache. */
    ChatHistoryDatabase::Message message(int row) const;
    /** Writes @p message to the database and shows it as the last row; false when it could not be written. */
    bool appendMessage(const ChatHistoryDatabase::Message &message);

private:
    ChatHistoryDatabase *m_database;
    int m_count = 0;
    mutable QCache<int, QVector<ChatHistoryDatabase::Message>> m_pages;
};

#endif // CHATHISTORYMODEL_H
