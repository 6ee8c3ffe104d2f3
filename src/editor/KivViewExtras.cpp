#include "KivViewExtras.h"

#include <QEvent>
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
    if (watchedViewport)
        watchedViewport->removeEventFilter(this);
    watchedViewport = viewport;
    if (viewport)
        viewport->installEventFilter(this);
}

bool KivViewExtras::eventFilter(QObject *watched, QEvent *event)
{
    // Qt asks for a tooltip after its usual delay, so link targets show with the
    // same timing as every other tooltip of the desktop.
    if (watched == watchedViewport && event->type() == QEvent::ToolTip && onToolTip)
        return onToolTip(static_cast<QHelpEvent *>(event));
    return QObject::eventFilter(watched, event);
}
