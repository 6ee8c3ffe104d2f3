#include "CusShadowMenu.h"

#include <QPainter>

namespace {

// The shadow is the panel moved down-right by ShadowOffset and widened by
// ShadowBlur layers; both together fill the strip.
constexpr int ShadowOffset = 2;
constexpr int ShadowBlur = CusShadowMenu::ShadowWidth - ShadowOffset;
constexpr int ShadowLayerAlpha = 14;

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
    // The strip must stay see-through, and the platform must not add a shadow of
    // its own around the whole window.
    setAttribute(Qt::WA_TranslucentBackground);
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint);

    // QMenu paints its panel over the whole window; only a style-sheet margin
    // keeps the panel out of the strip. The style sheet does not lay the items
    // out inside that margin, though, so the contents margins do. The type
    // selector keeps the rules off plain QMenu children such as submenus.
    setContentsMargins(0, 0, ShadowWidth, ShadowWidth);
    setStyleSheet(QStringLiteral(
        "CusShadowMenu { margin: 0px %1px %1px 0px; padding: 3px 0px;"
        " border: 1px solid palette(mid); background: palette(base); }"
        "CusShadowMenu::item { padding: 4px 24px 4px 20px; background: transparent;"
        " color: palette(text); }"
        "CusShadowMenu::item:selected { background: palette(highlight);"
        " color: palette(highlighted-text); }"
        "CusShadowMenu::item:disabled { color: palette(mid); }"
        "CusShadowMenu::separator { height: 1px; margin: 3px 6px; background: palette(midlight); }")
                      .arg(ShadowWidth));
}

QRect CusShadowMenu::panelRect() const
{
    return rect().adjusted(0, 0, -ShadowWidth, -ShadowWidth);
}

void CusShadowMenu::paintEvent(QPaintEvent *e)
{
    {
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
