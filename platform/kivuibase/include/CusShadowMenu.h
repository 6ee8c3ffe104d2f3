// SPDX-FileCopyrightText: 2026 The kivrichtextedit developers
// SPDX-License-Identifier: MIT

#ifndef KIVUIBASE_CUSSHADOWMENU_H
#define KIVUIBASE_CUSSHADOWMENU_H

#include <QMenu>

#include "kivuibase_export.h"

/**
 * The client's popup menu: a QMenu with a flat panel and a soft drop shadow
 * below and to the right of it.
 *
 * It is used exactly like a QMenu. The shadow is drawn inside the menu's own
 * window, in a translucent strip of ShadowWidth pixels along the right and
 * bottom edges, so the panel's top-left corner stands where the menu is opened.
 * Where windows cannot be translucent (X11 without a compositing manager, frame
 * buffers) the menu has no strip and draws a plain 1 px frame instead; this is
 * decided each time the menu is shown.
 * The panel follows the widget's palette; submenus added with addMenu() are
 * plain QMenus.
 */
class KIVUIBASE_EXPORT CusShadowMenu : public QMenu
{
    Q_OBJECT

public:
    /** Width in pixels of the shadow strip along the right and bottom edges. */
    static constexpr int ShadowWidth = 6;

    /** An empty menu, with the shadow where the platform can show it. */
    explicit CusShadowMenu(QWidget *parent = nullptr);
    /** The same, with @p title for when it is a submenu. */
    explicit CusShadowMenu(const QString &title, QWidget *parent = nullptr);
    ~CusShadowMenu() override;

    /** The panel's rectangle in widget coordinates: the menu without its shadow strip. */
    QRect panelRect() const;

    /** Whether the menu draws its shadow (as it was last shown), else a plain frame. */
    bool hasShadow() const;

    /** Whether a menu window can be translucent on this platform and screen now. */
    static bool canBeTranslucent();

    /** Chooses shadow or plain frame anew at each showing: a compositing manager may have come or gone. */
    void setVisible(bool visible) override;

protected:
    /** Paints the shadow strip beside QMenu's panel and items. */
    void paintEvent(QPaintEvent *e) override;

private:
    void init();
    void applyLook(bool shadow);

    bool shadowShown = false;
};

#endif // KIVUIBASE_CUSSHADOWMENU_H
