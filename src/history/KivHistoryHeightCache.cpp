// SPDX-FileCopyrightText: 2026 The kivrichtextedit developers
// SPDX-License-Identifier: MIT
#include "history/KivHistoryHeightCache.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace {

// The lowest set bit of i, which is the number of rows tree node i covers: 12 (binary 1100) gives
// 4, so node 12 covers rows 9 to 12, counted from 1.
inline int lowBit(int i)
{
    return i & -i;
}

} // namespace

void KivHistoryHeightCache::Free::operator()(qint64 *p) const
{
    std::free(p);
}

void KivHistoryHeightCache::reserveRows(int rows)
{
    if (rows <= capacity)
        return;
    // Grows by at least half, so that appending row by row seldom moves the block: a capacity of
    // 100 asked for 101 becomes 150. Nodes count from 1, hence the extra slot below.
    const int grown = qMax(rows, capacity + capacity / 2);
    const size_t bytes = (size_t(grown) + 1) * sizeof(qint64);
    qint64 *p;
    if (!tree) {
        // calloc's pages are the system's zero pages until written.
        p = static_cast<qint64 *>(std::calloc(size_t(grown) + 1, sizeof(qint64)));
    } else {
        p = static_cast<qint64 *>(std::realloc(tree.get(), bytes));
        if (p)
            std::memset(p + capacity + 1, 0, size_t(grown - capacity) * sizeof(qint64));
    }
    // A failed realloc leaves the old block valid and still owned by tree. After a success the old
    // pointer must not be freed again, so it is released before the reset.
    if (!p)
        throw std::bad_alloc();
    (void)tree.release();
    tree.reset(p);
    capacity = grown;
}

// The height of the first n rows: n times base plus the differences held in the nodes. prefix(6)
// adds nodes 6 and 4.
qint64 KivHistoryHeightCache::prefix(int n) const
{
    qint64 sum = base * n;
    for (int i = n; i > 0; i -= lowBit(i))
        sum += tree[size_t(i)];
    return sum;
}

// Row 2 of 8 is node 3, so the change goes into nodes 3, 4 and 8, the ones that cover it.
void KivHistoryHeightCache::add(int row, qint64 delta)
{
    const int n = count();
    for (int i = row + 1; i <= n; i += lowBit(i))
        tree[size_t(i)] += delta;
}

int KivHistoryHeightCache::rowAt(qint64 y) const
{
    const int n = count();
    if (n == 0)
        return -1;
    if (y < 0)
        return 0;
    // Descends the tree: the largest prefix whose sum stays at or below y.
    int step = 1;
    while (step * 2 <= n)
        step *= 2;
    int pos = 0;
    qint64 rest = y;
    for (; step > 0; step /= 2) {
        const int next = pos + step;
        if (next > n)
            continue;
        // Node next covers the step rows before it: their bases and differences.
        const qint64 span = base * step + tree[size_t(next)];
        if (span <= rest) {
            pos = next;
            rest -= span;
        }
    }
    // With three rows of 20, y = 45 takes step 2 (40, rest 5) and refuses step 1, giving row 2. A
    // y past the end reaches pos 3 and is held to the last row.
    return qMin(pos, n - 1);
}

void KivHistoryHeightCache::setMeasured(int row, int height)
{
    const size_t r = size_t(row);
    const int old = this->height(row);
    // A row measured before is already in the sum and the count, so only its change is added.
    if (measured[r]) {
        measuredSum += height - old;
    } else {
        measured[r] = true;
        measuredSum += height;
        ++measuredCount;
    }
    if (old != height)
        add(row, qint64(height) - old);
}

void KivHistoryHeightCache::setEstimate(int row, int height)
{
    const size_t r = size_t(row);
    const int old = this->height(row);
    if (measured[r]) {
        measured[r] = false;
        measuredSum -= old;
        --measuredCount;
    }
    if (old != height)
        add(row, qint64(height) - old);
}

int KivHistoryHeightCache::meanMeasured(int fallback) const
{
    return measuredCount ? int(measuredSum / measuredCount) : fallback;
}

void KivHistoryHeightCache::clear()
{
    tree.reset();
    size = 0;
    capacity = 0;
    base = 0;
    measured.clear();
    measuredSum = 0;
    measuredCount = 0;
}

void KivHistoryHeightCache::append(int count, int height)
{
    reserveRows(size + count);
    for (int k = 0; k < count; ++k) {
        measured.push_back(false);
        // The new node covers (i - lowbit(i), i]: its own difference plus the
        // nodes before it in that range, read from the sums already there.
        const int i = size + 1;
        // For i = 4 this is prefix(3) - prefix(0) less three bases: the differences of the three
        // rows before it.
        const qint64 before = prefix(i - 1) - prefix(i - lowBit(i)) - base * (lowBit(i) - 1);
        tree[size_t(i)] = (height - base) + before;
        size = i;
    }
}

void KivHistoryHeightCache::insert(int row, int count, int height)
{
    if (size == 0) {
        // A history opened whole: every difference is zero, nothing to write.
        clear();
        base = height;
        reserveRows(count);
        size = count;
        measured.assign(size_t(count), false);
        return;
    }
    // Nodes hold sums over ranges and cannot be shifted, but the plain difference of each row can.
    // The tree is undone at the old size and rebuilt at the new one.
    unbuild();
    reserveRows(size + count);
    qint64 *t = tree.get();
    std::memmove(t + 1 + row + count, t + 1 + row, size_t(size - row) * sizeof(qint64));
    for (int i = 0; i < count; ++i)
        t[1 + row + i] = height - base;
    size += count;
    measured.insert(measured.begin() + row, size_t(count), false);
    rebuild();
}

void KivHistoryHeightCache::remove(int first, int last)
{
    unbuild();
    qint64 *t = tree.get();
    // Must run before the rows are moved, while t still holds the differences of the removed ones.
    for (int r = first; r <= last; ++r) {
        if (measured[size_t(r)]) {
            measuredSum -= base + t[size_t(r) + 1];
            --measuredCount;
        }
    }
    const int removed = last - first + 1;
    std::memmove(t + 1 + first, t + 2 + last, size_t(size - last - 1) * sizeof(qint64));
    std::memset(t + 1 + size - removed, 0, size_t(removed) * sizeof(qint64));
    size -= removed;
    measured.erase(measured.begin() + first, measured.begin() + last + 1);
    rebuild();
}

void KivHistoryHeightCache::unbuild()
{
    const int n = count();
    qint64 *t = tree.get();
    // Downwards, so that a node is taken from its parent while it is still a whole sum. With n =
    // 4, node 4 loses nodes 3 and 2, then node 2 loses node 1.
    for (int i = n; i >= 1; --i) {
        const int parent = i + lowBit(i);
        if (parent <= n)
            t[size_t(parent)] -= t[size_t(i)];
    }
}

void KivHistoryHeightCache::rebuild()
{
    const int n = count();
    qint64 *t = tree.get();
    // Upwards, a node is complete before it is added to its parent, so one pass is enough.
    for (int i = 1; i <= n; ++i) {
        const int parent = i + lowBit(i);
        if (parent <= n)
            t[size_t(parent)] += t[size_t(i)];
    }
}
