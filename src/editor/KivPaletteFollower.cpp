#include "KivPaletteFollower.h"

#include <QEvent>
#include <QWidget>

#include "editor/KivTextDocument.h"

KivPaletteFollower::KivPaletteFollower(QWidget *widget, KivTextDocument *document)
    : QObject(widget)
    , document(document)
{
    widget->installEventFilter(this);
}

KivPaletteFollower::~KivPaletteFollower() = default;

bool KivPaletteFollower::eventFilter(QObject *watched, QEvent *event)
{
    // A widget with a palette of its own hears of the application's new palette
    // only as ApplicationPaletteChange; the style's default follows that one.
    if ((event->type() == QEvent::PaletteChange || event->type() == QEvent::ApplicationPaletteChange) && document)
        document->followStyleLinkColor();
    return QObject::eventFilter(watched, event);
}
