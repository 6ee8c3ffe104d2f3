#ifndef KIVINTERACTIONFLAGSKEEPER_H
#define KIVINTERACTIONFLAGSKEEPER_H

#include <QObject>

class QTextEdit;

/**
 * Keeps a text edit's interaction flags across setReadOnly(), which replaces
 * them with its own choice for either state (a read-only text edit could then
 * no longer select with the keyboard). A child of the text edit, it restores
 * the flags the edit had when the keeper was made.
 */
class KivInteractionFlagsKeeper : public QObject
{
    Q_OBJECT

public:
    explicit KivInteractionFlagsKeeper(QTextEdit *edit);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QTextEdit *const edit;
    const Qt::TextInteractionFlags flags;
};

#endif // KIVINTERACTIONFLAGSKEEPER_H
