// SPDX-FileCopyrightText: 2026 The kivrichtextedit developers
// SPDX-License-Identifier: MIT
#ifndef KIVHISTORYWINDOWVIEW_H
#define KIVHISTORYWINDOWVIEW_H

#include "KivRichTextBrowserView.h"

class KivMessageHistoryViewPrivate;

/**
 * The browser view that shows a history view's window: a resize keeps the
 * reading position, and a copy that reaches past the window is the history
 * view's.
 */
class KivHistoryWindowView : public KivRichTextBrowserView
{
    Q_OBJECT

public:
    explicit KivHistoryWindowView(KivMessageHistoryViewPrivate *owner, QWidget *parent = nullptr);
    ~KivHistoryWindowView() override;

    /** The text of document positions @p from to @p to, each hosted control as "[describe()]". */
    static QString rangeText(const QTextDocument *doc, int from, int to);

    /** The base copy of the selection inside the window. */
    QMimeData *windowMimeData() const;

protected:
    void resizeEvent(QResizeEvent *e) override;
    void scrollContentsBy(int dx, int dy) override;
    QMimeData *createMimeDataFromSelection() const override;

private:
    KivMessageHistoryViewPrivate *owner;
};

#endif // KIVHISTORYWINDOWVIEW_H
