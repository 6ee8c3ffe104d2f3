// SPDX-FileCopyrightText: 2026 The kivrichtextedit developers
// SPDX-License-Identifier: MIT

#ifndef CHATCOMPOSEVIEW_H
#define CHATCOMPOSEVIEW_H

#include <KivRichTextEditView.h>

class ChatMessage;

/**
 * The compose area: an edit view whose thumbnails report clicks and double
 * clicks to the window, and which hands its content over as a message.
 */
class ChatComposeView : public KivRichTextEditView
{
    Q_OBJECT

public:
    explicit ChatComposeView(QWidget *parent = nullptr);
    ~ChatComposeView() override;

    /**
     * The content as a message from @p sender: text (with its addresses turned
     * into links), line breaks and pictures, in order. The view is left as it is.
     */
    ChatMessage message(const QString &sender) const;

    /** The image files of the thumbnails in the view, in order. */
    QStringList pictures() const;

Q_SIGNALS:
    /** A thumbnail was pressed. */
    void pictureClicked(const QString &path);
    /** A thumbnail was double-clicked: the user wants the picture at full size. */
    void pictureOpenRequested(const QString &path);

protected:
    void imageThumbClickEvent(const QString &path) override;
    void imageThumbDoubleClickEvent(const QString &path) override;
    void keyPressEvent(QKeyEvent *e) override;
};

#endif // CHATCOMPOSEVIEW_H
