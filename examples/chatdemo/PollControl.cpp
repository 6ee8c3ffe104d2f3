// SPDX-FileCopyrightText: 2026 The kivrichtextedit developers
// SPDX-License-Identifier: MIT

#include "PollControl.h"

#include "DemoColors.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// Shows a poll as a row of checkable buttons and keeps the local user's choice apart from the
// other votes. m_ownVote holds the chosen index or -1, and votes() adds it to the stored counts on
// the fly, so moving or withdrawing a vote never edits them. A click goes to vote(), which changes
// the choice and has updateTexts() redraw the labels and the total.
constexpr int MinWidth = 240;
constexpr int CardWidth = 380;
}

PollControl::PollControl(const QString &question, const QStringList &options, const QList<int> &votes,
                         QObject *parent)
    : ChatControl(parent)
    , m_question(question)
    , m_options(options)
    , m_votes(votes)
{
    // Options without a count start at 0: three options with the single count 4 become 4, 0, 0.
    while (m_votes.size() < m_options.size())
        m_votes.append(0);

    QFrame *frame = card();
    auto *layout = new QVBoxLayout(frame);
    layout->setContentsMargins(10, 8, 10, 8);
    layout->setSpacing(6);
    auto *title = new QLabel(QStringLiteral("<b>%1</b>").arg(m_question.toHtmlEscaped()), frame);
    m_total = new QLabel(frame);
    // On the card, whose background is the palette's alternate base.
    m_total->setStyleSheet(QStringLiteral("color: %1;")
                              .arg(DemoColors::secondaryText(frame->palette(), QPalette::AlternateBase).name()));
    auto *header = new QHBoxLayout;
    header->addWidget(title, 1);
    header->addWidget(m_total);
    layout->addLayout(header);

    auto *row = new QHBoxLayout;
    row->setSpacing(6);
    for (int i = 0; i < m_options.size(); ++i) {
        auto *button = new QPushButton(frame);
        button->setCheckable(true);
        connect(button, &QPushButton::clicked, this, [this, i] { vote(i); });
        row->addWidget(button);
        m_buttons.append(button);
    }
    layout->addLayout(row);
    updateTexts();
}

PollControl::~PollControl() = default;

QString PollControl::describe() const
{
    QStringList counts;
    for (int i = 0; i < m_options.size(); ++i)
        counts << QStringLiteral("%1 %2").arg(m_options.at(i)).arg(votes(i));
    // Both values go into one arg() call, so a %2 inside the question is not taken for a
    // placeholder.
    QString text = tr("Poll \"%1\": %2").arg(m_question, counts.join(QStringLiteral(", ")));
    if (m_ownVote >= 0)
        text += tr(" (you voted %1)").arg(m_options.at(m_ownVote));
    return text;
}

int PollControl::votes(int index) const
{
    if (index < 0 || index >= m_votes.size())
        return 0;
    return m_votes.at(index) + (index == m_ownVote ? 1 : 0);
}

void PollControl::vote(int index)
{
    if (index < 0 || index >= m_options.size())
        return;
    // Choosing option 1 and then 2 leaves 2; choosing 2 again gives -1, no vote.
    m_ownVote = (index == m_ownVote) ? -1 : index;
    updateTexts();
}

QSize PollControl::preferredSize(qreal availableWidth) const
{
    const QSize hint = card()->sizeHint();
    const int width = qMax(MinWidth, qMin(qMax(CardWidth, hint.width()), int(availableWidth)));
    return QSize(width, hint.height());
}

void PollControl::updateTexts()
{
    int total = 0;
    for (int i = 0; i < m_buttons.size(); ++i) {
        total += votes(i);
        m_buttons.at(i)->setText(QStringLiteral("%1  ·  %2").arg(m_options.at(i)).arg(votes(i)));
        // A click toggles only the clicked button, so the others are synchronised here; otherwise
        // the previous choice would stay pressed. setChecked() does not emit clicked, so vote() is
        // not re-entered.
        m_buttons.at(i)->setChecked(i == m_ownVote);
    }
    m_total->setText(total == 1 ? tr("1 vote") : tr("%1 votes").arg(total));
    Q_EMIT stateChanged(this);
}
