// SPDX-FileCopyrightText: 2026 The kivrichtextedit developers
// SPDX-License-Identifier: MIT
#include "history/KivHistoryHeightCache.h"

namespace {

inline int lowBit(int i)
{
    return i & -i;
}

} // namespace

qint64 KivHistoryHeightCache::prefix(int n) const
{
    qint64 sum = 0;
    for (int i = n; i > 0; i -= lowBit(i))
        sum += tree[size_t(i)];
    return sum;
}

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
        if (next <= n && tree[size_t(next)] <= rest) {
            pos = next;
            rest -= tree[size_t(next)];
        }
    }
    return qMin(pos, n - 1);
}

void KivHistoryHeightCache::setMeasured(int row, int height)
{
    const size_t r = size_t(row);
    const int old = this->height(row);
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
    tree.assign(1, 0);
    measured.clear();
    measuredSum = 0;
    measuredCount = 0;
}

void KivHistoryHeightCache::append(int count, int height)
{
    for (int k = 0; k < count; ++k) {
        measured.push_back(false);
        // The new node covers (i - lowbit(i), i]: its own height plus the
        // nodes before it in that range, read from the sums already there.
        const int i = int(tree.size());
        tree.push_back(height + prefix(i - 1) - prefix(i - lowBit(i)));
    }
}

void KivHistoryHeightCache::insert(int row, int count, int height)
{
    if (this->count() == 0) {
        // A history opened whole: every node of equal heights, in closed form.
        tree.resize(size_t(count) + 1);
        for (int i = 1; i <= count; ++i)
            tree[size_t(i)] = qint64(height) * lowBit(i);
        measured.assign(size_t(count), false);
        return;
    }
    unbuild();
    tree.insert(tree.begin() + 1 + row, size_t(count), height);
    measured.insert(measured.begin() + row, size_t(count), false);
    rebuild();
}

void KivHistoryHeightCache::remove(int first, int last)
{
    unbuild();
    for (int r = first; r <= last; ++r) {
        if (measured[size_t(r)]) {
            measuredSum -= tree[size_t(r) + 1];
            --measuredCount;
        }
    }
    tree.erase(tree.begin() + 1 + first, tree.begin() + 2 + last);
    measured.erase(measured.begin() + first, measured.begin() + last + 1);
    rebuild();
}

void KivHistoryHeightCache::unbuild()
{
    const int n = count();
    for (int i = n; i >= 1; --i) {
        const int parent = i + lowBit(i);
        if (parent <= n)
            tree[size_t(parent)] -= tree[size_t(i)];
    }
}

void KivHistoryHeightCache::rebuild()
{
    const int n = count();
    for (int i = 1; i <= n; ++i) {
        const int parent = i + lowBit(i);
        if (parent <= n)
            tree[size_t(parent)] += tree[size_t(i)];
    }
}
