// SPDX-FileCopyrightText: 2026 The kivrichtextedit developers
// SPDX-License-Identifier: MIT

#include "CusShadowMenu.h"

#include <QGuiApplication>
#include <QPainter>
#include <QScreen>

// Qt's xcb connection is public from Qt 6 on, where Qt is built for X11.
#if defined(KIV_HAVE_XCB) && QT_CONFIG(xcb)
#define KIV_ASK_XCB
#endif

#if defined(KIV_HAVE_QX11INFO)
#include <QX11Info>
#elif defined(KIV_ASK_XCB)
#include <xcb/xcb.h>

#include <cstdlib>
#include <string>
#endif

namespace {

// The shadow is the panel moved down-right by ShadowOffset and widened by
// ShadowBlur layers; both together fill the strip.
constexpr int ShadowOffset = 2;
constexpr int ShadowBlur = CusShadowMenu::ShadowWidth - ShadowOffset;
constexpr int ShadowLayerAlpha = 14;

// A compositing manager owns the selection _NET_WM_CM_S<screen> of the screen it
// composes (EWMH).
bool x11CompositorRuns()
{
#if defined(KIV_HAVE_QX11INFO)
    return QX11Info::isCompositingManagerRunning();
#elif defined(KIV_ASK_XCB)
    auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t *connection = x11 ? x11->connection() : nullptr;
    if (!connection)
        return false;
    // Qt's default screen is the one $DISPLAY names.
    char *host = nullptr;
    int display = 0;
    int screen = 0;
    if (!xcb_parse_display(nullptr, &host, &display, &screen))
        screen = 0;
    std::free(host);
    const std::string name = "_NET_WM_CM_S" + std::to_string(screen);
    xcb_intern_atom_reply_t *atom = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 1, uint16_t(name.size()), name.c_str()), nullptr);
    if (!atom)
        return false;
    const xcb_atom_t selection = atom->atom;
    std::free(atom);
    if (selection == XCB_ATOM_NONE)
        return false;
    xcb_get_selection_owner_reply_t *owner = xcb_get_selection_owner_reply(
        connection, xcb_get_selection_owner(connection, selection), nullptr);
    const bool owned = owner && owner->owner != XCB_WINDOW_NONE;
    std::free(owner);
    return owned;
#else
    // Without a way to ask, the opaque look is the one that never shows black.
    return false;
#endif
}

} // namespace

CusShadowMenu::CusShadowMenu(QWidget *parent)
    : QMenu(parent)
{
    init();
}

CusShadowMenu::CusShadowMenu(const QString &title, QWidget *parent)
    : QMenu(title, parent)
{
    init();
}

CusShadowMenu::~CusShadowMenu() = default;

void CusShadowMenu::init()
{
    applyLook(canBeTranslucent());
}

bool CusShadowMenu::canBeTranslucent()
{
    const QString platform = QGuiApplication::platformName();
    // On X11 a translucent window is composited only while a compositing manager
    // runs; without one its see-through parts show black.
    if (platform == QLatin1String("xcb"))
        return x11CompositorRuns();
    // Frame buffers and the like have no window system to blend windows. Wayland,
    // Windows and macOS always compose, and the offscreen platform keeps alpha.
    static const char *const opaque[] = {"eglfs", "linuxfb", "minimal", "minimalegl", "vnc", "directfb", "vkkhrdisplay"};
    for (const char *name : opaque) {
        if (platform == QLatin1String(name))
            return false;
    }
    return true;
}

void CusShadowMenu::applyLook(bool shadow)
{
    shadowShown = shadow;
    // The strip must stay see-through, and the platform must not add a shadow of
    // its own around the whole window.
    setAttribute(Qt::WA_TranslucentBackground, shadow);
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint);

    // QMenu paints its panel over the whole window; only a style-sheet margin
    // keeps the panel out of the strip. The style sheet does not lay the items
    // out inside that margin, though, so the contents margins do. The type
    // selector keeps the rules off plain QMenu children such as submenus.
    const int strip = shadow ? ShadowWidth : 0;
    setContentsMargins(0, 0, strip, strip);
    setStyleSheet(QStringLiteral(
        "CusShadowMenu { margin: 0px %1px %1px 0px; padding: 3px 0px;"
        " border: 1px solid palette(mid); background: palette(base); }"
        "CusShadowMenu::item { padding: 4px 24px 4px 20px; background: transparent;"
        " color: palette(text); }"
        "CusShadowMenu::item:selected { background: palette(highlight);"
        " color: palette(highlighted-text); }"
        "CusShadowMenu::item:disabled { color: palette(mid); }"
        "CusShadowMenu::separator { height: 1px; margin: 3px 6px; background: palette(midlight); }")
                      .arg(strip));
}

bool CusShadowMenu::hasShadow() const
{
    return shadowShown;
}

void CusShadowMenu::setVisible(bool visible)
{
    // A compositing manager may have started or stopped since the last showing.
    // The window's visual is chosen when it is made, so a change makes it anew.
    if (visible && !isVisible()) {
        const bool shadow = canBeTranslucent();
        if (shadow != shadowShown) {
            if (testAttribute(Qt::WA_WState_Created))
                destroy();
            applyLook(shadow);
        }
    }
    QMenu::setVisible(visible);
}

QRect CusShadowMenu::panelRect() const
{
    if (!shadowShown)
        return rect();
    return rect().adjusted(0, 0, -ShadowWidth, -ShadowWidth);
}

void CusShadowMenu::paintEvent(QPaintEvent *e)
{
    // Without translucency the panel fills the window and its style-sheet border
    // is the plain 1 px frame.
    if (shadowShown) {
        QPainter painter(this);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0, 0, 0, ShadowLayerAlpha));
        // Each layer is one pixel wider than the one it covers, so the alpha adds
        // up toward the panel and the edge fades out.
        const QRect core = panelRect().translated(ShadowOffset, ShadowOffset);
        for (int grow = ShadowBlur; grow >= 0; --grow)
            painter.drawRoundedRect(core.adjusted(-grow, -grow, grow, grow), grow, grow);
    }
    QMenu::paintEvent(e);
}
