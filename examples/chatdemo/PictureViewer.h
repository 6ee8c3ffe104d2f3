// SPDX-FileCopyrightText: 2026 The kivrichtextedit developers
// SPDX-License-Identifier: MIT

#ifndef PICTUREVIEWER_H
#define PICTUREVIEWER_H

#include <QSize>
#include <QString>
#include <QWidget>

class QLabel;
class QScrollArea;

/**
 * A window that shows one picture at full size, scrollable when it is larger
 * than the screen. It deletes itself when closed; Escape closes it.
 */
class PictureViewer : public QWidget
{
    Q_OBJECT

public:
    /** A viewer of the image file @p path; a window of @p parent, or top-level. */
    explicit PictureViewer(const QString &path, QWidget *parent = nullptr);
    ~PictureViewer() override;

    QString path() const { return m_path; }
    /** The size of the picture shown; empty when the file could not be read. */
    QSize pictureSize() const { return m_pictureSize; }

protected:
    void keyPressEvent(QKeyEvent *e) override;

private:
    QString m_path;
    QSize m_pictureSize;
    QScrollArea *m_area = nullptr;
    QLabel *m_label = nullptr;
};

#endif // PICTUREVIEWER_H
