// SPDX-FileCopyrightText: 2026 The kivrichtextedit developers
// SPDX-License-Identifier: MIT
#include "ChatHistoryDatabase.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

namespace {

// Keeps chat messages in one SQLite table and can fill it with generated ones built from the
// sample texts below. The object holds only the name of its Qt SQL connection, and each method
// fetches the connection by that name. The methods share one rule: ids run from 1 without gaps, so
// the largest id is the count and the next message gets the count plus one. Deleting a single row
// or writing ids in another way would break both the count and the mapping from rows to ids.
struct Line
{
    const char *sender;
    const char *text;
};

// What a busy channel says, over and over; a number keeps each message its own.
const Line lines[] = {
    {"Ann", "Morning all! Stand-up in ten minutes."},
    {"Ben", "On my way, the coffee machine is broken again."},
    {"Chloe", "Notes from yesterday are at https://wiki.example.org/team/notes if you missed them."},
    {"Dev", "I moved the build agents to the new rack, tell me if anything is slow."},
    {"Ann", "Builds feel faster already."},
    {"Ben", "Can someone review my change? https://review.example.com/c/4711"},
    {"Chloe", "Looking at it now, two small comments, otherwise good to go."},
    {"Dev", "Reminder: the staging database is read-only from 14:00 to 15:00 today."},
    {"Ann", "Who is on support this week? Mail support@example.com if you cannot reach them."},
    {"Ben", "Me. Pager is charged."},
    {"Dev", "The release checklist has a new step: http://intranet.example.net/release/checklist"},
    {"Chloe", "Design review moved to Thursday, same room. The mock-ups are long and wrap over a few lines on a "
              "narrow window, which is what a history has to lay out all day."},
};
// generate() picks from this array with a fixed divisor of 6 and from the file names with 5, so a
// change in either length needs the divisor changed as well. The length of lines is computed
// instead.
const char *const pictures[] = {"sunset", "banner", "portrait", "square", "chart", "icon"};
const char *const files[] = {"report.pdf", "budget.xlsx", "slides.odp", "build.log", "photos.zip"};

} // namespace

// Connection names are global to the process. The object's own address in the name keeps two
// stores that exist at once apart, even on the same file.
ChatHistoryDatabase::ChatHistoryDatabase(const QString &path)
    : m_connection(QStringLiteral("chatdemo-history-%1").arg(quintptr(this)))
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connection);
    db.setDatabaseName(path);
    if (!db.open()) {
        m_error = db.lastError().text();
        return;
    }
    QSqlQuery query(db);
    // An existing table is left as it is, so opening an old file keeps its messages. The store
    // counts as open only when this statement succeeds too, not merely when the file could be
    // opened.
    m_open = query.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS messages ("
                                       "id INTEGER PRIMARY KEY, sender TEXT NOT NULL, time INTEGER NOT NULL, "
                                       "body TEXT NOT NULL, kind INTEGER NOT NULL, target TEXT, size INTEGER)"));
    if (!m_open)
        m_error = query.lastError().text();
}

ChatHistoryDatabase::~ChatHistoryDatabase()
{
    {
        // The inner block ends the life of this handle before removeDatabase(), which Qt requires:
        // a connection must not be removed while a handle still uses it. The false keeps Qt from
        // opening a closed connection just to close it.
        QSqlDatabase db = QSqlDatabase::database(m_connection, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(m_connection);
}

int ChatHistoryDatabase::count() const
{
    QSqlQuery query(QSqlDatabase::database(m_connection));
    // Numbers run 1..n without gaps: the largest is the count, read from the index.
    if (!query.exec(QStringLiteral("SELECT MAX(id) FROM messages")) || !query.next())
        return 0;
    // An empty table still gives one row, holding NULL, which toInt() turns into 0.
    return query.value(0).toInt();
}

// Adds to what is already stored, all or nothing: one failed insert rolls back the whole batch.
bool ChatHistoryDatabase::generate(int count)
{
    QSqlDatabase db = QSqlDatabase::database(m_connection);
    // Without a surrounding transaction SQLite would commit each insert by itself, which is very
    // slow for a long history.
    if (!db.transaction())
        return false;
    QSqlQuery query(db);
    query.prepare(QStringLiteral("INSERT INTO messages (id, sender, time, body, kind, target, size) "
                                 "VALUES (?, ?, ?, ?, ?, ?, ?)"));
    // The parameter hides the method of the same name, hence this->. With 40 messages stored, the
    // first new id is 41.
    const int first = this->count() + 1;
    const int lineCount = int(sizeof(lines) / sizeof(lines[0]));
    // A message every minute or two, ending about now.
    qint64 time = QDateTime::currentSecsSinceEpoch() - qint64(count) * 90;
    for (int i = 0; i < count; ++i) {
        const int id = first + i;
        const Line &line = lines[id % lineCount];
        Kind kind = Kind::Text;
        QString target;
        qint64 size = 0;
        // Ids 10, 20, 30 become files and 5, 25, 45 pictures, so the two cases cannot meet. Id 30
        // gives files[3], "build.log", and id 25 gives pictures[1], "banner".
        if (id % 10 == 0) {
            kind = Kind::FileTransfer;
            target = QString::fromLatin1(files[(id / 10) % 5]);
            // Sizes lie between 20000 and 9019999 and depend on the id alone: id 30 gives 20000 +
            // 237570 = 257570. The cast comes before the product, which would overflow an int from
            // id 271182 on.
            size = 20000 + (qint64(id) * 7919) % 9000000;
        } else if (id % 20 == 5) {
            kind = Kind::Picture;
            target = QString::fromLatin1(pictures[(id / 20) % 6]);
        }
        // Values are bound by position, so their order must match the column list of the prepared
        // statement. After exec() the binding starts again at the first placeholder.
        query.addBindValue(id);
        query.addBindValue(QString::fromUtf8(line.sender));
        query.addBindValue(time);
        query.addBindValue(QStringLiteral("%1 (#%2)").arg(QString::fromUtf8(line.text)).arg(id));
        query.addBindValue(int(kind));
        query.addBindValue(target);
        query.addBindValue(size);
        if (!query.exec()) {
            m_error = query.lastError().text();
            db.rollback();
            return false;
        }
        // The steps are 60, 90 and 120 seconds in turn, 90 on average, which is why the start time
        // lies 90 seconds back for each message.
        time += 60 + (id % 3) * 30;
    }
    return db.commit();
}

// Ids past the end are simply absent: with 300 messages, 257 to 512 gives 44. A failed query gives
// an empty list, just like a range without messages.
QVector<ChatHistoryDatabase::Message> ChatHistoryDatabase::read(int first, int last) const
{
    QVector<Message> found;
    QSqlQuery query(QSqlDatabase::database(m_connection));
    query.setForwardOnly(true);
    query.prepare(QStringLiteral("SELECT sender, time, body, kind, target, size FROM messages "
                                 "WHERE id BETWEEN ? AND ? ORDER BY id"));
    query.addBindValue(first);
    query.addBindValue(last);
    if (!query.exec())
        return found;
    found.reserve(last - first + 1);
    while (query.next()) {
        Message m;
        m.sender = query.value(0).toString();
        m.time = QDateTime::fromSecsSinceEpoch(query.value(1).toLongLong());
        m.body = query.value(2).toString();
        // The enum's numbers are what the file holds, so renumbering Kind would change the meaning
        // of stored messages.
        m.kind = Kind(query.value(3).toInt());
        m.target = query.value(4).toString();
        m.size = query.value(5).toLongLong();
        found.append(m);
    }
    return found;
}

int ChatHistoryDatabase::append(const Message &message)
{
    QSqlQuery query(QSqlDatabase::database(m_connection));
    // The primary key refuses an id that is already taken, so if another writer got there first
    // the insert fails instead of overwriting. As ids start at 1, 0 is free to report failure.
    const int id = count() + 1;
    query.prepare(QStringLiteral("INSERT INTO messages (id, sender, time, body, kind, target, size) "
                                 "VALUES (?, ?, ?, ?, ?, ?, ?)"));
    query.addBindValue(id);
    query.addBindValue(message.sender);
    query.addBindValue(message.time.toSecsSinceEpoch());
    query.addBindValue(message.body);
    query.addBindValue(int(message.kind));
    query.addBindValue(message.target);
    query.addBindValue(message.size);
    if (!query.exec()) {
        m_error = query.lastError().text();
        return 0;
    }
    return id;
}
