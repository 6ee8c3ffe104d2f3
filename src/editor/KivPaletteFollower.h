#ifndef KIVPALETTEFOLLOWER_H
#define KIVPALETTEFOLLOWER_H

#include <QObject>
#include <QPointer>

class KivTextDocument;
class QWidget;

/**
 * Keeps the link text of a widget's document in the style's link colour when the
 * palette changes (the style's default follows the palette): watches the widget's
 * palette events, as the widget's own class has no handler for them.
 */
class KivPaletteFollower : public QObject
{
    Q_OBJECT

public:
    /** Watches @p widget, its parent, for the document @p document. */
    KivPaletteFollower(QWidget *widget, KivTextDocument *document);
    ~KivPaletteFollower() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPointer<KivTextDocument> document;
};

#endif // KIVPALETTEFOLLOWER_H
