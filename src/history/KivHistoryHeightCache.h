// SPDX-FileCopyrightText: 2026 The kivrichtextedit developers
// SPDX-License-Identifier: MIT
#ifndef KIVHISTORYHEIGHTCACHE_H
#define KIVHISTORYHEIGHTCACHE_H

#include <QtGlobal>

#include <memory>
#include <vector>

/**
 * The height of every message of a history, in pixels, with prefix sums kept in
 * a Fenwick tree: a message's top, the message at a height and a changed height
 * cost O(log N); appending one message too. A message that was never laid out
 * holds an estimate until it is measured.
 *
 * The tree holds each height's difference from the estimate a history was
 * opened with, in zeroed pages from the system: opening a million messages
 * touches none of them, only the rows measured, appended or edited do.
 */
class KivHistoryHeightCache
{
public:
    KivHistoryHeightCache() = default;
    KivHistoryHeightCache(const KivHistoryHeightCache &) = delete;
    KivHistoryHeightCache &operator=(const KivHistoryHeightCache &) = delete;

    int count() const { return size; }
    qint64 totalHeight() const { return count() ? prefix(count()) : 0; }

    int height(int row) const { return int(prefix(row + 1) - prefix(row)); }
    bool isMeasured(int row) const { return measured[size_t(row)]; }
    /** The sum of the heights of the messages before @p row. */
    qint64 top(int row) const { return prefix(row); }
    /** The message that covers height @p y from the top; the last one past the end, -1 when empty. */
    int rowAt(qint64 y) const;

    /** Sets the laid-out height of @p row. */
    void setMeasured(int row, int height);
    /** Makes @p row an estimate again (its content changed). */
    void setEstimate(int row, int height);
    /** The mean of the measured heights, or @p fallback before any was measured. */
    int meanMeasured(int fallback) const;

    void clear();
    /** Appends @p count estimated messages at the end. */
    void append(int count, int height);
    /** Inserts @p count estimated messages before @p row; rebuilds the sums. */
    void insert(int row, int count, int height);
    /** Removes the messages @p first to @p last; rebuilds the sums. */
    void remove(int first, int last);

    /** Bytes held per message (and one bit): the tree is all there is. */
    static constexpr int BytesPerRow = sizeof(qint64);

private:
    qint64 prefix(int n) const;
    void add(int row, qint64 delta);
    // The tree into plain differences (node i = row i - 1's) and back, in O(N).
    void unbuild();
    void rebuild();
    // Room for @p rows rows; new nodes are zero.
    void reserveRows(int rows);

    struct Free
    {
        void operator()(qint64 *p) const;
    };
    // 1-based Fenwick tree over height - base; node 0 unused.
    std::unique_ptr<qint64[], Free> tree;
    int size = 0;
    int capacity = 0;
    qint64 base = 0;
    std::vector<bool> measured;
    qint64 measuredSum = 0;
    qint64 measuredCount = 0;
};

#endif // KIVHISTORYHEIGHTCACHE_H
