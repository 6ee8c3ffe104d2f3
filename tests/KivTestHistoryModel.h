// SPDX-FileCopyrightText: 2026 The kivrichtextedit developers
// SPDX-License-Identifier: MIT
#ifndef KIVTESTHISTORYMODEL_H
#define KIVTESTHISTORYMODEL_H

#include <QAbstractListModel>
#include <QDateTime>
#include <QPointer>
#include <QSet>
#include <QTextCursor>
#include <QVector>

#include "KivMessageBuilderInterface.h"
#include "KivRichTextBrowserView.h"
#include "KivTestControl.h"

// A message history for the tests: each message has a stable id, a text, a
// time a minute after the one before, and older messages that fetchMore()
// brings in at the start, a batch at a time.
class KivTestHistoryModel : public QAbstractListModel
{
    Q_OBJECT

public:
    enum Role { IdRole = Qt::UserRole + 1 };

    struct Message
    {
        int id;
        QString text;
    };

    explicit KivTestHistoryModel(int count, int olderCount = 0, QObject *parent = nullptr)
        : QAbstractListModel(parent)
    {
        // Ids count from the oldest message, the older ones included.
        for (int i = 0; i < olderCount; ++i)
            older.append({i, QStringLiteral("older message %1").arg(i)});
        for (int i = 0; i < count; ++i)
            rows.append({olderCount + i, QStringLiteral("message %1").arg(olderCount + i)});
        nextId = olderCount + count;
    }

    static QDateTime timeOf(int id)
    {
        return QDateTime(QDate(2020, 1, 1), QTime(0, 0), Qt::UTC).addSecs(60LL * id);
    }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override
    {
        return parent.isValid() ? 0 : rows.size();
    }

    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!index.isValid() || index.row() >= rows.size())
            return QVariant();
        const Message &m = rows.at(index.row());
        if (role == Qt::DisplayRole)
            return m.text;
        if (role == Qt::UserRole)
            return timeOf(m.id);
        if (role == IdRole)
            return m.id;
        return QVariant();
    }

    bool canFetchMore(const QModelIndex &parent) const override
    {
        return !parent.isValid() && !older.isEmpty();
    }

    void fetchMore(const QModelIndex &parent) override
    {
        if (parent.isValid() || older.isEmpty())
            return;
        ++fetches;
        const int n = qMin(batch, older.size());
        beginInsertRows(QModelIndex(), 0, n - 1);
        rows = older.mid(older.size() - n) + rows;
        older.resize(older.size() - n);
        endInsertRows();
    }

    void append(int count, const QString &text = QString())
    {
        beginInsertRows(QModelIndex(), rows.size(), rows.size() + count - 1);
        for (int i = 0; i < count; ++i, ++nextId)
            rows.append({nextId, text.isEmpty() ? QStringLiteral("new message %1").arg(nextId) : text});
        endInsertRows();
    }

    void insertAt(int row, int count)
    {
        beginInsertRows(QModelIndex(), row, row + count - 1);
        for (int i = 0; i < count; ++i, ++nextId)
            rows.insert(row + i, {nextId, QStringLiteral("inserted message %1").arg(nextId)});
        endInsertRows();
    }

    void edit(int row, const QString &text)
    {
        rows[row].text = text;
        Q_EMIT dataChanged(index(row), index(row));
    }

    void remove(int first, int last)
    {
        beginRemoveRows(QModelIndex(), first, last);
        rows.erase(rows.begin() + first, rows.begin() + last + 1);
        endRemoveRows();
    }

    int idAt(int row) const { return rows.at(row).id; }

    QVector<Message> rows;
    QVector<Message> older;
    int batch = 400;
    int fetches = 0;
    int nextId = 0;
};

// A control that says which message it belongs to.
class KivTestHistoryControl : public KivTestControl
{
public:
    explicit KivTestHistoryControl(int id)
        : KivTestControl(QSize(80, 24))
        , id(id)
    {
    }
    QString describe() const override { return QStringLiteral("control %1").arg(id); }
    const int id;
};

// Writes "m<id>: <text>", a link to https://example.com/<id> when the id is a
// multiple of linkEvery and a control when a multiple of controlEvery, and
// keeps a record of the controls it made and got back.
class KivTestHistoryBuilder : public KivMessageBuilderInterface
{
public:
    ~KivTestHistoryBuilder() override { qDeleteAll(live); }

    bool hasLink(int id) const { return linkEvery > 0 && id % linkEvery == 0; }
    bool hasControl(int id) const { return controlEvery > 0 && id % controlEvery == 0; }

    void buildMessage(KivRichTextBrowserView *view, QTextCursor *cursor, const QModelIndex &index) override
    {
        ++builds;
        const int id = index.data(KivTestHistoryModel::IdRole).toInt();
        builtIds.append(id);
        cursor->insertText(QStringLiteral("m%1: %2").arg(id).arg(index.data().toString()));
        if (hasLink(id)) {
            cursor->insertText(QStringLiteral(" "));
            view->appendHyperLink(cursor, QStringLiteral("https://example.com/%1").arg(id),
                                  QStringLiteral("link%1").arg(id));
        }
        if (hasControl(id)) {
            auto *control = new KivTestHistoryControl(id);
            live.insert(control);
            ++created;
            cursor->insertText(QStringLiteral(" "));
            view->appendOleControl(cursor, control);
        }
        if (twoBlocks) {
            cursor->insertBlock();
            cursor->insertText(QStringLiteral("second line of m%1").arg(id));
        }
    }

    void releaseControl(KivOleControlInterface *control) override
    {
        auto *c = static_cast<KivTestHistoryControl *>(control);
        if (!live.remove(c)) {
            // Released twice, or never made here.
            ++badReleases;
            return;
        }
        ++released;
        releasedWidgets.append(c->m_widget);
        delete c;
    }

    QString messageText(const QModelIndex &index) const override
    {
        const int id = index.data(KivTestHistoryModel::IdRole).toInt();
        QString text = QStringLiteral("m%1: %2").arg(id).arg(index.data().toString());
        if (hasLink(id))
            text += QStringLiteral(" link%1").arg(id);
        if (hasControl(id))
            text += QStringLiteral(" [control %1]").arg(id);
        if (twoBlocks)
            text += QStringLiteral("\nsecond line of m%1").arg(id);
        return text;
    }

    QSet<KivTestHistoryControl *> live;
    QVector<QPointer<QWidget>> releasedWidgets;
    int builds = 0;
    // The ids of the messages written, in order.
    QVector<int> builtIds;
    int created = 0;
    int released = 0;
    int badReleases = 0;
    int linkEvery = 3;
    int controlEvery = 5;
    bool twoBlocks = false;
};

#endif // KIVTESTHISTORYMODEL_H
