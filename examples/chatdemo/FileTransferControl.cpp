// SPDX-FileCopyrightText: 2026 The kivrichtextedit developers
// SPDX-License-Identifier: MIT

#include "FileTransferControl.h"

#include "DemoColors.h"

#include <QApplication>
#include <QGridLayout>
#include <QLabel>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>

namespace {
// Shows a file transfer as a card whose percentage a timer raises until it reaches 100 or the user
// cancels. The constructor builds the widgets, then either finishes at once or starts the timer,
// whose ticks go to advance(). finish() is the one way out of the Receiving state, for both
// outcomes. Progress and state changes alike end in updateTexts(), which refreshes the card and
// emits stateChanged.
constexpr int MinWidth = 220;
constexpr int CardWidth = 360;
}

FileTransferControl::FileTransferControl(const QString &fileName, qint64 totalBytes, int percent,
                                         QObject *parent, int intervalMs, int stepPercent)
    : ChatControl(parent)
    , m_fileName(fileName)
    , m_totalBytes(totalBytes)
    , m_percent(qBound(0, percent, 100))
    , m_stepPercent(qMax(1, stepPercent))
{
    QFrame *frame = card();
    auto *icon = new QLabel(frame);
    icon->setPixmap(QApplication::style()->standardIcon(QStyle::SP_FileIcon).pixmap(32, 32));
    // The label's text is markup, so the name is escaped to show characters such as & and <
    // literally.
    auto *name = new QLabel(QStringLiteral("<b>%1</b>").arg(m_fileName.toHtmlEscaped()), frame);
    m_status = new QLabel(frame);
    // On the card, whose background is the palette's alternate base.
    m_status->setStyleSheet(QStringLiteral("color: %1;")
                              .arg(DemoColors::secondaryText(frame->palette(), QPalette::AlternateBase).name()));
    m_progress = new QProgressBar(frame);
    m_progress->setRange(0, 100);
    m_progress->setTextVisible(false);
    m_progress->setFixedHeight(10);
    m_cancel = new QPushButton(tr("Cancel"), frame);

    auto *layout = new QGridLayout(frame);
    layout->setContentsMargins(10, 8, 10, 8);
    layout->setHorizontalSpacing(10);
    layout->setVerticalSpacing(4);
    layout->addWidget(icon, 0, 0, 2, 1, Qt::AlignTop);
    layout->addWidget(name, 0, 1);
    layout->addWidget(m_status, 1, 1);
    layout->addWidget(m_cancel, 0, 2, 2, 1, Qt::AlignVCenter);
    layout->addWidget(m_progress, 2, 0, 1, 3);
    layout->setColumnStretch(1, 1);

    connect(m_cancel, &QPushButton::clicked, this, &FileTransferControl::cancel);
    connect(&m_timer, &QTimer::timeout, this, &FileTransferControl::advance);
    // Both branches write to the label and the bar, so the widgets must exist by now. A transfer
    // created at 100 never starts its timer.
    if (m_percent >= 100) {
        finish(State::Received);
    } else {
        updateTexts();
        m_timer.start(intervalMs);
    }
}

FileTransferControl::~FileTransferControl() = default;

QString FileTransferControl::describe() const
{
    // The C locale and SI units give the same text for each user: 1500000 bytes read as 1.5 MB.
    const QString size = QLocale::c().formattedDataSize(m_totalBytes, 1, QLocale::DataSizeSIFormat);
    switch (m_state) {
    case State::Received:
        return tr("%1, %2, received").arg(m_fileName, size);
    case State::Cancelled:
        return tr("%1, %2, cancelled at %3 %").arg(m_fileName, size).arg(m_percent);
    case State::Receiving:
        break;
    }
    return tr("%1, %2, %3 % received").arg(m_fileName, size).arg(m_percent);
}

void FileTransferControl::cancel()
{
    // A transfer that has ended keeps its outcome, so a late call cannot turn received into
    // cancelled.
    if (m_state == State::Receiving)
        finish(State::Cancelled);
}

QSize FileTransferControl::preferredSize(qreal availableWidth) const
{
    // The layout knows what the texts need in the current font; the height drops
    // with the progress bar and the button once the transfer ends.
    const QSize hint = card()->sizeHint();
    // Wants CardWidth, or more if the texts need it, yields to the available width, but stops at
    // MinWidth. With a hint of 300, 800 available gives 360, 310 gives 310 and 150 gives 220.
    const int width = qMax(MinWidth, qMin(qMax(CardWidth, hint.width()), int(availableWidth)));
    return QSize(width, hint.height());
}

void FileTransferControl::advance()
{
    // Capped because a step can overshoot: 98 with a step of 5 becomes 100.
    m_percent = qMin(100, m_percent + m_stepPercent);
    if (m_percent >= 100)
        finish(State::Received);
    else
        updateTexts();
}

void FileTransferControl::finish(State state)
{
    m_timer.stop();
    // Must be set before updateTexts(), which picks the wording by state.
    m_state = state;
    m_progress->hide();
    m_cancel->hide();
    updateTexts();
    // The card is shorter now; the line it stands on must shrink with it.
    requestRelayout();
}

void FileTransferControl::updateTexts()
{
    m_progress->setValue(m_percent);
    const QString size = QLocale::c().formattedDataSize(m_totalBytes, 1, QLocale::DataSizeSIFormat);
    switch (m_state) {
    case State::Receiving:
        m_status->setText(tr("%1 · %2 % received").arg(size).arg(m_percent));
        break;
    case State::Received:
        m_status->setText(tr("%1 · received").arg(size));
        break;
    case State::Cancelled:
        m_status->setText(tr("%1 · cancelled at %2 %").arg(size).arg(m_percent));
        break;
    }
    // The first emission happens during construction, before the creator can connect to the
    // signal.
    Q_EMIT stateChanged(this);
}
