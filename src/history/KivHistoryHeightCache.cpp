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
    if (measured[r]) {
        measuredSum += height - heights[r];
    } else {
        measured[r] = 1;
        measuredSum += height;
        ++measuredCount;
    }
    if (heights[r] != height) {
        add(row, qint64(height) - heights[r]);
        heights[r] = height;
    }
}

void KivHistoryHeightCache::setEstimate(int row, int height)
{
    const size_t r = size_t(row);
    if (measured[r]) {
        measured[r] = 0;
        measuredSum -= heights[r];
        --measuredCount;
    }
    if (heights[r] != height) {
        add(row, qint64(height) - heights[r]);
        heights[r] = height;
    }
}

int KivHistoryHeightCache::meanMeasured(int fallback) const
{
    return measuredCount ? int(measuredSum / measuredCount) : fallback;
}

void KivHistoryHeightCache::clear()
{
    tree.assign(1, 0);
    heights.clear();
    measured.clear();
    measuredSum = 0;
    measuredCount = 0;
}

void KivHistoryHeightCache::append(int count, int height)
{
    if (tree.empty())
        tree.assign(1, 0);
    for (int k = 0; k < count; ++k) {
        heights.push_back(height);
        measured.push_back(0);
        // The new node covers (i - lowbit(i), i]: its own height plus the
        // nodes before it in that range, read from the sums already there.
        const int i = int(heights.size());
        tree.push_back(height + prefix(i - 1) - prefix(i - lowBit(i)));
    }
}

void KivHistoryHeightCache::insert(int row, int count, int height)
{
    heights.insert(heights.begin() + row, size_t(count), height);
    measured.insert(measured.begin() + row, size_t(count), 0);
    rebuild();
}

void KivHistoryHeightCache::remove(int first, int last)
{
    for (int r = first; r <= last; ++r) {
        if (measured[size_t(r)]) {
            measuredSum -= heights[size_t(r)];
            --measuredCount;
        }
    }
    heights.erase(heights.begin() + first, heights.begin() + last + 1);
    measured.erase(measured.begin() + first, measured.begin() + last + 1);
    rebuild();
}

void KivHistoryHeightCache::rebuild()
{
    const int n = count();
    tree.assign(size_t(n) + 1, 0);
    for (int i = 1; i <= n; ++i) {
        tree[size_t(i)] += heights[size_t(i) - 1];
        const int parent = i + lowBit(i);
        if (parent <= n)
            tree[size_t(parent)] += tree[size_t(i)];
    }
}
