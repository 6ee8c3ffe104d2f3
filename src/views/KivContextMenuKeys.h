#ifndef KIVCONTEXTMENUKEYS_H
#define KIVCONTEXTMENUKEYS_H

#include <QObject>
#include <QPoint>

class QTextEdit;

/**
 * Opens a view's context menu from the keyboard (the Menu key, Shift+F10) at the
 * text cursor, through the same request a right click makes. Installed on the
 * view as an event filter; the view's own class has no key handler for it.
 */
class KivContextMenuKeys : public QObject
{
    Q_OBJECT

public:
    explicit KivContextMenuKeys(QTextEdit *view);
    ~KivContextMenuKeys() override;

    /**
     * Where a menu opened from the keyboard stands, in viewport coordinates: below
     * the text cursor, kept inside the viewport when the cursor is scrolled away.
     */
    static QPoint menuPosition(const QTextEdit *view);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool openMenu();

    QTextEdit *view;
};

#endif // KIVCONTEXTMENUKEYS_H
