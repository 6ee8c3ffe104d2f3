#ifndef KIVVIEWEXTRAS_H
#define KIVVIEWEXTRAS_H

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QString>

#include <functional>

class QHelpEvent;

/**
 * The opt-in settings of a view and the state they need, kept beside the view's
 * document rather than in the exported classes, whose layout clients compile
 * against. One per document, created on first use, a child of the document.
 */
class KivViewExtras : public QObject
{
    Q_OBJECT

public:
    explicit KivViewExtras(QObject *parent);
    ~KivViewExtras() override;

    /**
     * Watches @p viewport for tooltip requests, handed to onToolTip, and for the
     * mouse leaving it or entering one of its child widgets, reported to
     * onMouseLeft.
     */
    void watchToolTips(QObject *viewport);

    // Settings; every default is the behaviour without them.
    bool showLinkTargets = false;
    bool linkClickTolerance = false;
    bool pictureFileTransfer = false;
    /** The plain-text form of a copy names objects instead of carrying U+FFFC. */
    bool plainTextObjectNames = true;
    int contextMenuActions = 0;

    // The link run the mouse rests on, [linkStart, linkEnd), -1 when none.
    int linkStart = -1;
    int linkEnd = -1;
    QString linkHref;

    // A left press on a picture that may become a drag of its file.
    QString dragPicture;
    QPoint dragStart;

    /** Answers a tooltip request; true when it showed a tip. */
    std::function<bool(QHelpEvent *)> onToolTip;
    /** The mouse left the viewport's own area: out of it, or into a child widget (a hosted control). */
    std::function<void()> onMouseLeft;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPointer<QObject> watchedViewport;
};

#endif // KIVVIEWEXTRAS_H
