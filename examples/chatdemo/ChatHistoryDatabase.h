// SPDX-FileCopyrightText: 2026 The kivrichtextedit developers
// SPDX-License-Identifier: MIT
#ifndef CHATHISTORYDATABASE_H
#define CHATHISTORYDATABASE_H

#include <QDateTime>
#include <QString>
#include <QVector>

/**
 * The demo's message store: an SQLite file read and written through Qt SQL
 * (driver QSQLITE). Messages are numbered 1, 2, 3… in the order they were
 * written, so message n is row n - 1 of the history.
 */
class ChatHistoryDatabase
{
public:
    enum class Kind { Text = 0, Picture = 1, FileTransfer = 2 };

    struct Message
    {
        QString sender;
        QDateTime time;
        /** Plain text; web and mail addresses in it become links. */
        QString body;
        Kind kind = Kind::Text;
        /** Picture: the picture's file (or its name among the demo's pictures). File transfer: the file name. */
        QString target;
        /** File transfer: its size in bytes. */
        qint64 size = 0;
    };

    /** Opens (and creates when missing) the database file @p path under its own connection name. */
    explicit ChatHistoryDatabase(const QString &path);
    ~ChatHistoryDatabase();
    ChatHistoryDatabase(const ChatHistoryDatabase &) = delete;
    ChatHistoryDatabase &operator=(const ChatHistoryDatabase &) = delete;

    bool isOpen() const { return m_open; }
    QString errorText() const { return m_error; }

    int count() const;
    /** Writes @p count generated messages, in one transaction: links, pictures, a file every tenth. */
    bool generate(int count);
    /** Messages @p first to @p last (1-based, inclusive), in order. */
    QVector<Message> read(int first, int last) const;
    /** Writes @p message at the end; returns its number, 0 on failure. */
    int append(const Message &message);

private:
    QString m_connection;
    bool m_open = false;
    QString m_error;
};

#endif // CHATHISTORYDATABASE_H
