// SPDX-FileCopyrightText: 2026 The kivrichtextedit developers
// SPDX-License-Identifier: MIT

#include "PictureViewer.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QImageReader>
#include <QKeyEvent>
#include <QLabel>
#include <QScreen>
#include <QScrollArea>
#include <QVBoxLayout>

// Opens an image file at full size in a scrollable window. The constructor decodes the file once,
// puts the picture or an error text in a label, places that in a scroll area and derives the
// window size from the label.
PictureViewer::PictureViewer(const QString &path, QWidget *parent)
    : QWidget(parent, Qt::Window)
    , m_path(path)
{
    // Closing frees the object, so it must be created with new, and pointers to it dangle
    // afterwards.
    setAttribute(Qt::WA_DeleteOnClose);
    QImageReader reader(path);
    reader.setAutoTransform(true);
    const QImage picture = reader.read();
    m_pictureSize = picture.size();

    m_label = new QLabel;
    m_label->setAlignment(Qt::AlignCenter);
    if (picture.isNull())
        m_label->setText(tr("%1 cannot be read: %2").arg(QFileInfo(path).fileName(), reader.errorString()));
    else
        m_label->setPixmap(QPixmap::fromImage(picture));

    m_area = new QScrollArea;
    m_area->setAlignment(Qt::AlignCenter);
    // The scroll area takes ownership and sizes the label to its hint here, so text or pixmap must
    // be set earlier.
    m_area->setWidget(m_label);
    m_area->setBackgroundRole(QPalette::Dark);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_area);

    setWindowTitle(picture.isNull() ? QFileInfo(path).fileName()
                                    : tr("%1 (%2 × %3)")
                                          .arg(QFileInfo(path).fileName())
                                          .arg(picture.width())
                                          .arg(picture.height()));

    // The whole picture when it fits in most of the screen, else as much as fits.
    QSize wanted = m_label->sizeHint() + QSize(4, 4);
    // With 1920 x 1080 available, a 3000 x 500 picture wants 3004 x 504 and gets 1632 x 504.
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        wanted = wanted.boundedTo(screen->availableSize() * 0.85);
    resize(wanted.expandedTo(QSize(240, 160)));
}

PictureViewer::~PictureViewer() = default;

void PictureViewer::keyPressEvent(QKeyEvent *e)
{
    if (e->key() == Qt::Key_Escape && e->modifiers() == Qt::NoModifier) {
        close();
        return;
    }
    QWidget::keyPressEvent(e);
}
