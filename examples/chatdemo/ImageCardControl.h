// SPDX-FileCopyrightText: 2026 The kivrichtextedit developers
// SPDX-License-Identifier: MIT

#ifndef IMAGECARDCONTROL_H
#define IMAGECARDCONTROL_H

#include <QPoint>
#include <QSize>
#include <QString>

#include "ChatControl.h"

class QLabel;

/**
 * A picture in the history: the picture scaled to fit a card, never enlarged.
 *
 * The history view shows hosted controls only (plain image objects take no room
 * there), so pictures reach it as this control. A double click asks for the
 * picture at full size.
 */
class ImageCardControl : public ChatControl
{
    Q_OBJECT

public:
    /** The largest room a picture takes in the history. */
    static constexpr int MaxWidth = 260;
    static constexpr int MaxHeight = 160;

    /** A card for the image file @p path; a file that is no readable image shows a placeholder. */
    explicit ImageCardControl(const QString &path, QObject *parent = nullptr);
    ~ImageCardControl() override;

    QString describe() const override;
    /** Names the picture file in the format, so the history's menu offers Copy picture and Save picture as. */
    void initFormat(QTextCharFormat &format) override;

    QString path() const { return m_path; }
    /** The full size of the picture; empty when it could not be read. */
    QSize pictureSize() const { return m_pictureSize; }
    QLabel *label() const { return m_label; }
    /** The device pixel ratio the shown picture was made for. */
    qreal renderedRatio() const { return m_renderedRatio; }

Q_SIGNALS:
    /** The card was double-clicked. */
    void openRequested(const QString &path);

protected:
    QSize preferredSize(qreal availableWidth) const override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void renderPicture(qreal ratio);

    QString m_path;
    QSize m_pictureSize;
    QSize m_shownSize;
    QLabel *m_label = nullptr;
    QPoint m_pressPoint;
    qreal m_renderedRatio = 0;
};

#endif // IMAGECARDCONTROL_H
