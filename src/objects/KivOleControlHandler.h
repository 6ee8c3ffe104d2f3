#ifndef KIVOLECONTROLHANDLER_H
#define KIVOLECONTROLHANDLER_H

#include <QList>
#include <QObject>
#include <QTextObjectInterface>
#include <QTransform>

class KivOleControlInterface;
class KivOleHostInterface;
class QTextCursor;
class QTextEdit;

/**
 * Places the widgets of hosted controls where the layout puts their object
 * characters. It paints nothing; the widgets are children of the viewport.
 */
class KivOleControlHandler : public QObject, public QTextObjectInterface
{
    Q_OBJECT
    Q_INTERFACES(QTextObjectInterface)

public:
    /** @p parent is the text edit that shows the document. */
    explicit KivOleControlHandler(QObject *parent);
    ~KivOleControlHandler() override;

    void insertControl(QTextCursor *cursor, KivOleControlInterface *control, KivOleHostInterface *host);
    void hideControls();
    void clearControls();

    QSizeF intrinsicSize(QTextDocument *doc, int posInDocument, const QTextFormat &format) override;
    void drawObject(QPainter *painter, const QRectF &rect, QTextDocument *doc, int posInDocument,
                    const QTextFormat &format) override;

    /** The controls inserted so far, in insertion order. */
    const QList<KivOleControlInterface *> &controls() const { return controlList; }

private:
    bool isSelected(int posInDocument);

    QObject *parentObject;
    QTextEdit *textEdit;
    QWidget *viewport;
    QTransform transform;
    QList<KivOleControlInterface *> controlList;
};

#endif // KIVOLECONTROLHANDLER_H
