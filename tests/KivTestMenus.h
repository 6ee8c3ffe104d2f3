// SPDX-FileCopyrightText: 2026 The kivrichtextedit developers
// SPDX-License-Identifier: MIT

#ifndef KIVTESTMENUS_H
#define KIVTESTMENUS_H

#include <QApplication>
#include <QMenu>
#include <QPoint>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <QWindow>

#include <functional>

// Context menus as the QtTest executables open them: through the window, as a
// real right button.
namespace KivTest {

// Right-clicks @p viewportPoint of @p view, hands the context menu to @p inMenu
// and closes it; false when no menu came up.
inline bool rightClick(QTextEdit *view, const QPoint &viewportPoint, const std::function<void(QMenu *)> &inMenu)
{
    bool ran = false;
    QTimer::singleShot(0, view, [&] {
        if (auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget())) {
            ran = true;
            inMenu(menu);
        }
        if (QApplication::activePopupWidget())
            QApplication::activePopupWidget()->close();
    });
    QWindow *handle = view->window()->windowHandle();
    const QPoint windowPoint = handle->mapFromGlobal(view->viewport()->mapToGlobal(viewportPoint));
    QTest::mouseClick(handle, Qt::RightButton, Qt::NoModifier, windowPoint);
    return ran;
}

// Clicks the item of @p menu that reads @p text.
inline void choose(QMenu *menu, const QString &text)
{
    for (QAction *action : menu->actions()) {
        if (action->text() == text)
            QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier, menu->actionGeometry(action).center());
    }
}

} // namespace KivTest

#endif // KIVTESTMENUS_H
