// SPDX-FileCopyrightText: 2026 The kivrichtextedit developers
// SPDX-License-Identifier: MIT

// A window for the AT-SPI test: a history with text, two links (one whose text
// reads as another host), a hosted button and a card, and a compose view with a
// thumbnail. The button appends a message.

#include <QApplication>
#include <QImage>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QVBoxLayout>

#include "KivOleControlInterface.h"
#include "KivRichTextBrowserView.h"
#include "KivRichTextEditView.h"
#include "KivTestControls.h"

using KivTest::ButtonControl;

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("kivatspi_fixture"));
    QTemporaryDir dir;
    const QString picture = dir.filePath(QStringLiteral("beach.jpg"));
    QImage image(300, 200, QImage::Format_RGB32);
    image.fill(QColor(40, 120, 200));
    if (!image.save(picture, "JPEG"))
        return 1;

    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *history = new KivRichTextBrowserView;
    auto *compose = new KivRichTextEditView;
    layout->addWidget(history);
    layout->addWidget(compose);
    window.resize(600, 500);
    window.show();
    // No window manager gives it the focus on the test's X server.
    window.activateWindow();

    QTextCursor cursor(history->document());
    cursor.insertText(QStringLiteral("Ann: the notes are at "));
    QString href = QStringLiteral("https://example.org/notes");
    QString text = QStringLiteral("example.org/notes");
    history->insertHyperLink(&cursor, href, text);
    cursor.setCharFormat(QTextCharFormat());
    cursor.insertText(QStringLiteral(" "));
    ButtonControl append(QStringLiteral("Append"), QStringLiteral("Append button"));
    history->insertOleControl(&cursor, &append);
    cursor.setCharFormat(QTextCharFormat());
    cursor.insertText(QStringLiteral(" pay at "));
    // Its text reads as another host than it goes to: the warning must be heard.
    href = QStringLiteral("https://evil.example.net/");
    text = QStringLiteral("bank.example.com");
    history->insertHyperLink(&cursor, href, text);
    cursor.setCharFormat(QTextCharFormat());
    cursor.insertText(QStringLiteral(" "));
    // A card of labels, which names itself nothing.
    KivTest::FrameControl card(QStringLiteral("Poll: Lunch? 3 votes"));
    history->insertOleControl(&cursor, &card);
    history->setShowLinkTargets(true);
    ButtonControl poll(QStringLiteral("Vote"), QStringLiteral("Poll: Tacos 1"));
    QObject::connect(append.button, &QPushButton::clicked, history, [history, &poll] {
        QTextCursor end(history->document());
        end.movePosition(QTextCursor::End);
        end.setCharFormat(QTextCharFormat());
        end.insertText(QStringLiteral("\nBen: "));
        history->insertOleControl(&end, &poll);
    });

    compose->setPlainText(QStringLiteral("Look "));
    compose->moveCursor(QTextCursor::End);
    QString path = picture;
    compose->insertImageThumb(path);
    return app.exec();
}
