#ifndef KIVOLECONTROLHANDLER_H
#define KIVOLECONTROLHANDLER_H

#include <QHash>
#include <QList>

#include "objects/KivTextObjectHandler.h"

class KivOleControlInterface;
class KivOleHostInterface;
class QTextCursor;
class QTextEdit;

/**
 * Places the widgets of hosted controls where the layout puts their object
 * characters. It paints nothing; the widgets are children of the viewport.
 */
class KivOleControlHandler : public KivTextObjectHandler
{
    Q_OBJECT

public:
    /** @p parent is the text edit that shows the document. */
    explicit KivOleControlHandler(QObject *parent);

    /** Inserts @p control at @p cursor as one object character; nothing for a null control. */
    void insertControl(QTextCursor *cursor, KivOleControlInterface *control, KivOleHostInterface *host);
    void hideControls();
    void clearControls();

    QSizeF intrinsicSize(QTextDocument *doc, int posInDocument, const QTextFormat &format) override;
    void drawObject(QPainter *painter, const QRectF &rect, QTextDocument *doc, int posInDocument,
                    const QTextFormat &format) override;

    /** The controls inserted so far, in insertion order. Internal: only the tests call it. */
    const QList<KivOleControlInterface *> &controls() const { return controlList; }

private:
    bool isSelected(int posInDocument);
    bool holdsControl(QTextDocument *doc, int posInDocument, KivOleControlInterface *control) const;

    QTextEdit *textEdit;
    QWidget *viewport;
    QList<KivOleControlInterface *> controlList;
    // Document position each control's widget was last placed for.
    QHash<KivOleControlInterface *, int> placedAt;
};

#endif // KIVOLECONTROLHANDLER_H
