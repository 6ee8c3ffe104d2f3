// SPDX-FileCopyrightText: 2026 The kivrichtextedit developers
// SPDX-License-Identifier: MIT

#include "KivLayoutBounds.h"

#include <QSet>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextLength>
#include <QTextList>
#include <QTextTable>
#include <QVector>

#include <algorithm>

namespace {

struct Range
{
    int property;
    qreal low;
    qreal high;
};

constexpr qreal S = KivLayoutBounds::MaxSpacing;
constexpr qreal E = KivLayoutBounds::MaxExtent;

const Range DoubleRanges[] = {
    {QTextFormat::BlockTopMargin, -S, S},
    {QTextFormat::BlockBottomMargin, -S, S},
    {QTextFormat::BlockLeftMargin, -S, S},
    {QTextFormat::BlockRightMargin, -S, S},
    {QTextFormat::TextIndent, -S, S},
    {QTextFormat::FrameBorder, 0, S},
    {QTextFormat::FrameMargin, -S, S},
    {QTextFormat::FramePadding, 0, S},
    {QTextFormat::FrameTopMargin, -S, S},
    {QTextFormat::FrameBottomMargin, -S, S},
    {QTextFormat::FrameLeftMargin, -S, S},
    {QTextFormat::FrameRightMargin, -S, S},
    {QTextFormat::TableCellSpacing, 0, S},
    {QTextFormat::TableCellPadding, 0, S},
    {QTextFormat::TableCellTopPadding, 0, S},
    {QTextFormat::TableCellBottomPadding, 0, S},
    {QTextFormat::TableCellLeftPadding, 0, S},
    {QTextFormat::TableCellRightPadding, 0, S},
    {QTextFormat::TableCellTopBorder, 0, S},
    {QTextFormat::TableCellBottomBorder, 0, S},
    {QTextFormat::TableCellLeftBorder, 0, S},
    {QTextFormat::TableCellRightBorder, 0, S},
    {QTextFormat::FontLetterSpacing, -S, S},
    {QTextFormat::FontWordSpacing, -S, S},
    {QTextFormat::FontPointSize, 0, KivLayoutBounds::MaxFontPoints},
    {QTextFormat::ImageWidth, 0, E},
    {QTextFormat::ImageHeight, 0, E},
};

const Range IntRanges[] = {
    {QTextFormat::BlockIndent, 0, KivLayoutBounds::MaxIndentLevels},
    {QTextFormat::ListIndent, 0, KivLayoutBounds::MaxIndentLevels},
    {QTextFormat::FontPixelSize, 0, KivLayoutBounds::MaxFontPixels},
};

// NaN goes to the low end.
qreal bounded(qreal value, qreal low, qreal high)
{
    if (!(value >= low))
        return low;
    return value > high ? high : value;
}

bool clampLength(QTextLength &length)
{
    qreal high = 0;
    switch (length.type()) {
    case QTextLength::FixedLength:
        high = E;
        break;
    case QTextLength::PercentageLength:
        high = 100;
        break;
    default:
        return false;
    }
    const qreal raw = length.rawValue();
    const qreal value = bounded(raw, 0, high);
    if (value == raw)
        return false;
    length = QTextLength(length.type(), value);
    return true;
}

// The frames of @p frame that hold a position of [from, end], and theirs.
void framesIn(QTextFrame *frame, int from, int end, QVector<QTextFrame *> *found)
{
    const QList<QTextFrame *> children = frame->childFrames();
    // In document order: skip those that end before the range.
    auto it = std::lower_bound(children.begin(), children.end(), from,
                               [](QTextFrame *child, int position) { return child->lastPosition() < position; });
    for (; it != children.end() && (*it)->firstPosition() <= end; ++it) {
        found->append(*it);
        framesIn(*it, from, end, found);
    }
}

} // namespace

bool KivLayoutBounds::clamp(QTextFormat &format)
{
    bool changed = false;
    for (const Range &range : DoubleRanges) {
        if (!format.hasProperty(range.property))
            continue;
        const qreal raw = format.doubleProperty(range.property);
        qreal high = range.high;
        if (range.property == QTextFormat::FontLetterSpacing
            && format.intProperty(QTextFormat::FontLetterSpacingType) == QFont::PercentageSpacing)
            high = MaxLineHeightPercent;
        const qreal value = bounded(raw, range.low, high);
        if (value != raw) {
            format.setProperty(range.property, value);
            changed = true;
        }
    }
    for (const Range &range : IntRanges) {
        if (!format.hasProperty(range.property))
            continue;
        const int raw = format.intProperty(range.property);
        const int value = int(bounded(raw, range.low, range.high));
        if (value != raw) {
            format.setProperty(range.property, value);
            changed = true;
        }
    }
    if (format.hasProperty(QTextFormat::LineHeight)) {
        const qreal raw = format.doubleProperty(QTextFormat::LineHeight);
        const bool percent = format.intProperty(QTextFormat::LineHeightType) == QTextBlockFormat::ProportionalHeight;
        const qreal value = bounded(raw, percent ? 0 : -S, percent ? MaxLineHeightPercent : S);
        if (value != raw) {
            format.setProperty(QTextFormat::LineHeight, value);
            changed = true;
        }
    }
    for (int property : {int(QTextFormat::FrameWidth), int(QTextFormat::FrameHeight)}) {
        if (!format.hasProperty(property))
            continue;
        QTextLength length = format.lengthProperty(property);
        if (clampLength(length)) {
            format.setProperty(property, length);
            changed = true;
        }
    }
    if (format.hasProperty(QTextFormat::TableColumnWidthConstraints)) {
        QVector<QTextLength> lengths = format.lengthVectorProperty(QTextFormat::TableColumnWidthConstraints);
        bool lengthChanged = false;
        for (QTextLength &length : lengths)
            lengthChanged |= clampLength(length);
        if (lengthChanged) {
            format.setProperty(QTextFormat::TableColumnWidthConstraints, lengths);
            changed = true;
        }
    }
    return changed;
}

bool KivLayoutBounds::clampDocument(QTextDocument *doc, int from, int length)
{
    const int end = from + length;
    // Found first and changed after: a change invalidates the iterators.
    QVector<QPair<int, QTextBlockFormat>> blockFormats;
    QVector<QPair<int, QTextCharFormat>> blockCharFormats;
    struct Run
    {
        int position;
        int length;
        QTextCharFormat format;
    };
    QVector<Run> runs;
    QSet<QTextList *> lists;
    // The formats of a document are shared and never change under their
    // index: each one is looked at once, however many blocks use it.
    QSet<int> sane;
    auto needsClamp = [&sane](int index, QTextFormat format) {
        if (sane.contains(index))
            return false;
        if (!clamp(format)) {
            sane.insert(index);
            return false;
        }
        return true;
    };
    const QTextBlock last = doc->findBlock(end);
    for (QTextBlock block = doc->findBlock(from); block.isValid(); block = block.next()) {
        if (needsClamp(block.blockFormatIndex(), block.blockFormat())) {
            QTextBlockFormat blockFormat = block.blockFormat();
            clamp(blockFormat);
            blockFormats.append({block.position(), blockFormat});
        }
        if (needsClamp(block.charFormatIndex(), block.charFormat())) {
            QTextCharFormat blockCharFormat = block.charFormat();
            clamp(blockCharFormat);
            blockCharFormats.append({block.position(), blockCharFormat});
        }
        if (QTextList *list = block.textList())
            lists.insert(list);
        for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (needsClamp(fragment.charFormatIndex(), fragment.charFormat())) {
                QTextCharFormat format = fragment.charFormat();
                clamp(format);
                runs.append({fragment.position(), fragment.length(), format});
            }
        }
        if (block == last)
            break;
    }
    QVector<QTextFrame *> frames;
    frames.append(doc->rootFrame());
    framesIn(doc->rootFrame(), from, end, &frames);

    QTextCursor cursor(doc);
    bool editing = false;
    auto edit = [&cursor, &editing] {
        if (!editing)
            cursor.joinPreviousEditBlock();
        editing = true;
    };
    for (const auto &entry : blockFormats) {
        edit();
        cursor.setPosition(entry.first);
        cursor.setBlockFormat(entry.second);
    }
    for (const auto &entry : blockCharFormats) {
        edit();
        cursor.setPosition(entry.first);
        cursor.setBlockCharFormat(entry.second);
    }
    for (const Run &run : runs) {
        edit();
        cursor.setPosition(run.position);
        cursor.setPosition(run.position + run.length, QTextCursor::KeepAnchor);
        cursor.setCharFormat(run.format);
    }
    for (QTextList *list : lists) {
        QTextListFormat format = list->format();
        if (clamp(format)) {
            edit();
            list->setFormat(format);
        }
    }
    for (QTextFrame *frame : frames) {
        QTextFrameFormat format = frame->frameFormat();
        const bool frameChanged = clamp(format);
        auto *table = qobject_cast<QTextTable *>(frame);
        if (frameChanged) {
            edit();
            if (table)
                table->setFormat(format.toTableFormat());
            else
                frame->setFrameFormat(format);
        }
        if (!table)
            continue;
        for (int row = 0; row < table->rows(); ++row) {
            for (int column = 0; column < table->columns(); ++column) {
                QTextTableCell cell = table->cellAt(row, column);
                // A spanning cell once, at its own corner.
                if (cell.row() != row || cell.column() != column)
                    continue;
                QTextCharFormat cellFormat = cell.format();
                if (clamp(cellFormat)) {
                    edit();
                    cell.setFormat(cellFormat);
                }
            }
        }
    }
    if (editing)
        cursor.endEditBlock();
    return editing;
}
