// SPDX-FileCopyrightText: 2026 The kivrichtextedit developers
// SPDX-License-Identifier: MIT

#ifndef FILETRANSFERCONTROL_H
#define FILETRANSFERCONTROL_H

#include <QTimer>

#include "ChatControl.h"

class QLabel;
class QProgressBar;
class QPushButton;

/**
 * An incoming file: name, size, a progress bar that a timer advances, and a
 * Cancel button. Once the transfer ends, received or cancelled, the card drops
 * its progress bar and button and asks for a new layout at its smaller size.
 */
class FileTransferControl : public ChatControl
{
    Q_OBJECT

public:
    enum class State { Receiving, Received, Cancelled };

    /**
     * A transfer of @p fileName, @p totalBytes long, that has @p percent done;
     * it advances by @p stepPercent every @p intervalMs milliseconds.
     */
    FileTransferControl(const QString &fileName, qint64 totalBytes, int percent, QObject *parent = nullptr,
                        int intervalMs = 250, int stepPercent = 1);
    ~FileTransferControl() override;

    QString describe() const override;

    State state() const { return m_state; }
    int percent() const { return m_percent; }
    QPushButton *cancelButton() const { return m_cancel; }

public Q_SLOTS:
    void cancel();

protected:
    QSize preferredSize(qreal availableWidth) const override;

private:
    void advance();
    void finish(State state);
    void updateTexts();

    QString m_fileName;
    qint64 m_totalBytes;
    int m_percent;
    int m_stepPercent;
    State m_state = State::Receiving;
    QTimer m_timer;
    QLabel *m_status = nullptr;
    QProgressBar *m_progress = nullptr;
    QPushButton *m_cancel = nullptr;
};

#endif // FILETRANSFERCONTROL_H
