/*
 * An event filter puts back the flags read at construction on every read-only change, so flags set
 * on the edit later are lost at the next one.
 */
#include "KivInteractionFlagsKeeper.h"

#include <QEvent>
#include <QTextEdit>

KivInteractionFlagsKeeper::KivInteractionFlagsKeeper(QTextEdit *edit)
    : QObject(edit)
    , edit(edit)
    , flags(edit->textInteractionFlags())
{
    edit->installEventFilter(this);
}

bool KivInteractionFlagsKeeper::eventFilter(QObject *watched, QEvent *event)
{
    // setReadOnly() has set its flags when it sends the change.
    if (watched == edit && event->type() == QEvent::ReadOnlyChange)
        edit->setTextInteractionFlags(flags);
    // The base class returns false, so the edit still receives the event.
    return QObject::eventFilter(watched, event);
}
