#include "KivViewExtras.h"

#include <QEvent>
#include <QChildEvent>
#include <QHelpEvent>

KivViewExtras::KivViewExtras(QObject *parent)
    : QObject(parent)
{
}

KivViewExtras::~KivViewExtras() = default;

void KivViewExtras::watchToolTips(QObject *viewport)
{
    if (watchedViewport == viewport)
        return;
    if (watchedViewport) {
        watchedViewport->removeEventFilter(this);
        for (QObject *child : watchedViewport->children())
            child->removeEventFilter(this);
    }
    watchedViewport = viewport;
    if (!viewport)
        return;
    viewport->installEventFilter(this);
    for (QObject *child : viewport->children()) {
        if (child->isWidgetType())
            child->installEventFilter(this);
    }
}

bool KivViewExtras::eventFilter(QObject *watched, QEvent *event)
{
    // Qt asks for a tooltip after its usual delay, so link targets show with the
    // same timing as every other tooltip of the desktop.
    if (watched == watchedViewport) {
        if (event->type() == QEvent::ToolTip && onToolTip)
            return onToolTip(static_cast<QHelpEvent *>(event));
        if (event->type() == QEvent::Leave && onMouseLeft)
            onMouseLeft();
        // Moving into a child, the viewport sees no leave: the child's enter tells.
        if (event->type() == QEvent::ChildAdded) {
            QObject *child = static_cast<QChildEvent *>(event)->child();
            if (child->isWidgetType())
                child->installEventFilter(this);
        }
    } else if (event->type() == QEvent::Enter && watchedViewport && watched->parent() == watchedViewport
               && onMouseLeft) {
        onMouseLeft();
    }
    return QObject::eventFilter(watched, event);
}
