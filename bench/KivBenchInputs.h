// SPDX-FileCopyrightText: 2026 The kivrichtextedit developers
// SPDX-License-Identifier: MIT

#ifndef KIVBENCHINPUTS_H
#define KIVBENCHINPUTS_H

#include <QImage>
#include <QString>
#include <QTextCharFormat>

#include <functional>

class QTextCursor;
class QTextEdit;
class QWidget;

namespace benchmark {
class State;
}

// Everything the benchmarks feed the widgets is made here, in a temporary folder
// that lives as long as the process.
namespace KivBench {

/** A full path in the process's temporary folder. */
QString tempPath(const QString &fileName);

/** A photograph-like picture: smooth colour fields, hard-edged shapes and sensor noise. */
QImage photoLikeImage(const QSize &size, quint32 seed);

/**
 * The 4000 x 3000 test photograph saved as @p kind: "jpeg_q75", "jpeg_q90",
 * "jpeg_progressive" or "png". Made on first use.
 */
QString photoFile(const QString &kind);

/** A small picture of its own for message @p index, made on first use. */
QString smallPictureFile(int index, const QSize &size);

/** One chat message: bold sender, text, a link, every tenth one a picture. */
struct Message
{
    QString sender;
    QString text;
    QString href;
    QString linkText;
    QString picture; // empty for most messages
};
Message message(int index);

/** A message as the HTML paragraph a client would append. */
QString messageHtml(const Message &message);

/** Inserts the link of @p message at @p cursor as a stock QTextEdit shows an <a>. */
void insertStockLink(QTextCursor &cursor, const Message &message);

/**
 * Appends @p message as a new block through the cursor API. @p linkFormat is the
 * format of the link text; @p insertLink, when set, inserts the link instead and
 * @p insertPicture the picture.
 */
void appendMessage(QTextCursor &cursor, const Message &message, bool firstBlock,
                   const std::function<void(QTextCursor &, const Message &)> &insertLink,
                   const std::function<void(QTextCursor &, const QString &)> &insertPicture);

/** The HTML of messages [first, first + count). */
QString historyHtml(int first, int count);

/** Shows @p widget, lets every pending event run and finishes the layout of @p edit. */
void settle(QWidget *widget, QTextEdit *edit);

/**
 * Peak resident memory that @p work adds above what the process held before it,
 * in MiB (the kernel's high-water mark is reset first).
 */
double peakRssGrowthMiB(const std::function<void()> &work);

/** Registers @p release to run after the benchmarks, while the application still exists. */
void releaseAfterRun(const std::function<void()> &release);
/** Runs what releaseAfterRun() collected. */
void releaseAll();

/**
 * The timed loop of the hover benchmarks: each iteration moves the mouse, no
 * button held, to the next of 16 points along the last lines of @p viewport, so
 * that the view sees it go over text, links and the space beside them.
 */
void hoverLastLines(benchmark::State &state, QWidget *viewport);

} // namespace KivBench

#endif // KIVBENCHINPUTS_H
