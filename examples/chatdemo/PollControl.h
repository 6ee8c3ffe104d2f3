// SPDX-FileCopyrightText: 2026 The kivrichtextedit developers
// SPDX-License-Identifier: MIT

#ifndef POLLCONTROL_H
#define POLLCONTROL_H

#include <QList>
#include <QStringList>

#include "ChatControl.h"

class QLabel;
class QPushButton;

/**
 * A poll in the chat: a question and one button per option that shows its
 * votes. Clicking an option casts the local user's vote there, moving it from
 * the option it was on; clicking the same option again takes it back.
 */
class PollControl : public ChatControl
{
    Q_OBJECT

public:
    /** A poll on @p question with @p options and the others' @p votes per option. */
    PollControl(const QString &question, const QStringList &options, const QList<int> &votes,
                QObject *parent = nullptr);
    ~PollControl() override;

    QString describe() const override;

    /** The votes of option @p index, the local user's included. */
    int votes(int index) const;
    /** The option the local user voted for, or -1. */
    int ownVote() const { return m_ownVote; }
    QPushButton *optionButton(int index) const { return m_buttons.value(index); }

public Q_SLOTS:
    void vote(int index);

protected:
    QSize preferredSize(qreal availableWidth) const override;

private:
    void updateTexts();

    QString m_question;
    QStringList m_options;
    QList<int> m_votes;
    int m_ownVote = -1;
    QList<QPushButton *> m_buttons;
    QLabel *m_total = nullptr;
};

#endif // POLLCONTROL_H
