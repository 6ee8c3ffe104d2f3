// SPDX-FileCopyrightText: 2026 The kivrichtextedit developers
// SPDX-License-Identifier: MIT

// The demo chat window of kivrichtextedit.
//
//   chatdemo                       the window with a seeded conversation
//   chatdemo --messages 500        a longer history
//   chatdemo --screenshot out.png  lays the window out, paints it to a PNG and exits
//   chatdemo --dark                the Fusion style with its dark palette
//   chatdemo --db h.sqlite --history 1000000
//                                  the history kept in an SQLite file (made with that
//                                  many generated messages when missing), shown whole
//   chatdemo --scroll-to top|middle|bottom
//                                  where the history is shown first

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>
#include <QPalette>
#include <QPixmap>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTimer>

#include <KivMessageHistoryView.h>

#include <cstdio>
#include <functional>

#include "ChatDatabaseWindow.h"
#include "ChatHistoryDatabase.h"
#include "ChatHistoryModel.h"
#include "ChatHistoryView.h"
#include "ChatWindow.h"
#include "DemoColors.h"
#include "DemoConversation.h"
#include "DemoPictures.h"

namespace {

constexpr int MaxMessages = 100000;
constexpr int MaxStoredMessages = 10000000;
const QSize DefaultWindowSize(980, 820);

int fail(const QString &message)
{
    std::fprintf(stderr, "chatdemo: %s\n", qPrintable(message));
    return 1;
}

// Shows window and runs the application; with a screenshot file, paints the
// window into that PNG instead and exits. place puts the history where it is
// first shown, once the window is laid out.
int run(QWidget &window, const std::function<void()> &place, const QString &screenshot)
{
    if (screenshot.isEmpty()) {
        window.show();
        place();
        return QApplication::exec();
    }

    const QString file = QFileInfo(screenshot).absoluteFilePath();
    // Laid out and painted like a shown window, without appearing on a screen.
    window.setAttribute(Qt::WA_DontShowOnScreen);
    window.show();
    QApplication::processEvents();
    place();
    // Hosted controls are moved to their characters while the history is drawn:
    // the first rendering places them, the second shows them in place.
    window.grab();
    const QPixmap shot = window.grab();
    if (!shot.save(file, "PNG"))
        return fail(QStringLiteral("cannot write %1").arg(file));
    std::printf("%s\n", qPrintable(file));
    return 0;
}

bool parseSize(const QString &text, QSize *size)
{
    static const QRegularExpression pattern(QStringLiteral("^(\\d{2,5})x(\\d{2,5})$"));
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch())
        return false;
    *size = QSize(match.captured(1).toInt(), match.captured(2).toInt());
    return size->width() >= 200 && size->height() >= 200 && size->width() <= 8000 && size->height() <= 8000;
}

} // namespace

int main(int argc, char **argv)
{
#if QT_VERSION < QT_VERSION_CHECK(6, 0, 0)
    // Qt 6 always scales by the screen's pixel ratio; Qt 5 when asked, before
    // the application exists.
    QCoreApplication::setAttribute(Qt::AA_EnableHighDpiScaling);
    QCoreApplication::setAttribute(Qt::AA_UseHighDpiPixmaps);
#endif
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("chatdemo"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("The demo chat window of kivrichtextedit."));
    parser.addHelpOption();
    const QCommandLineOption screenshotOption(
        QStringLiteral("screenshot"), QStringLiteral("Paint the window with its history to the PNG <file> and exit."),
        QStringLiteral("file"));
    const QCommandLineOption messagesOption(
        QStringLiteral("messages"),
        QStringLiteral("Seed the history with <n> messages (default %1).").arg(DemoConversation::DefaultMessageCount),
        QStringLiteral("n"), QString::number(DemoConversation::DefaultMessageCount));
    const QCommandLineOption sizeOption(
        QStringLiteral("size"),
        QStringLiteral("Window size as <width>x<height> (default %1x%2).")
            .arg(DefaultWindowSize.width())
            .arg(DefaultWindowSize.height()),
        QStringLiteral("size"));
    const QCommandLineOption darkOption(QStringLiteral("dark"),
                                        QStringLiteral("Use the Fusion style with its dark palette."));
    const QCommandLineOption dbOption(
        QStringLiteral("db"),
        QStringLiteral("Keep the history in the SQLite <file>, made with --history generated messages when missing."),
        QStringLiteral("file"));
    const QCommandLineOption historyOption(
        QStringLiteral("history"),
        QStringLiteral("The number of messages a new --db file is made with (default 1000)."), QStringLiteral("n"),
        QStringLiteral("1000"));
    const QCommandLineOption scrollOption(QStringLiteral("scroll-to"),
                                          QStringLiteral("Show the history at its top, middle or bottom first."),
                                          QStringLiteral("top|middle|bottom"), QStringLiteral("bottom"));
    parser.addOptions({screenshotOption, messagesOption, sizeOption, darkOption, dbOption, historyOption, scrollOption});
    parser.process(app);

    bool ok = false;
    const int messageCount = parser.value(messagesOption).toInt(&ok);
    if (!ok || messageCount < 0 || messageCount > MaxMessages)
        return fail(QStringLiteral("--messages takes a number from 0 to %1").arg(MaxMessages));
    QSize windowSize = DefaultWindowSize;
    if (parser.isSet(sizeOption) && !parseSize(parser.value(sizeOption), &windowSize))
        return fail(QStringLiteral("--size takes <width>x<height>, each from 200 to 8000"));

    const QString scrollTo = parser.value(scrollOption);
    if (scrollTo != QLatin1String("top") && scrollTo != QLatin1String("middle") && scrollTo != QLatin1String("bottom"))
        return fail(QStringLiteral("--scroll-to takes top, middle or bottom"));
    const int historyCount = parser.value(historyOption).toInt(&ok);
    if (!ok || historyCount < 0 || historyCount > MaxStoredMessages)
        return fail(QStringLiteral("--history takes a number from 0 to %1").arg(MaxStoredMessages));

    if (parser.isSet(darkOption)) {
        QApplication::setStyle(QStringLiteral("Fusion"));
        QApplication::setPalette(DemoColors::darkPalette());
    }

    const DemoPictures pictures;
    if (!pictures.isValid())
        return fail(QStringLiteral("cannot write the demo pictures to a temporary folder"));
    // Pasted pictures are saved in the file-system library's temporary folder and
    // never deleted by the widgets; the demo keeps them in its own private folder,
    // removed at exit, unless the user chose a folder.
    if (qEnvironmentVariableIsEmpty("KIV_TEMP_DIR"))
        qputenv("KIV_TEMP_DIR", QFile::encodeName(QDir(pictures.folder()).filePath(QStringLiteral("pasted"))));

    if (parser.isSet(dbOption)) {
        const QString path = QFileInfo(parser.value(dbOption)).absoluteFilePath();
        const bool exists = QFileInfo::exists(path);
        ChatHistoryDatabase database(path);
        if (!database.isOpen())
            return fail(QStringLiteral("cannot open %1: %2").arg(path, database.errorText()));
        if (!exists) {
            std::fprintf(stderr, "chatdemo: writing %d messages to %s\n", historyCount, qPrintable(path));
            if (!database.generate(historyCount))
                return fail(QStringLiteral("cannot write %1: %2").arg(path, database.errorText()));
        }
        ChatHistoryModel model(&database);
        ChatDatabaseWindow window(&model, pictures);
        window.resize(windowSize);
        KivMessageHistoryView *history = window.historyView();
        const auto place = [&] {
            if (scrollTo == QLatin1String("top"))
                history->scrollToTop();
            else if (scrollTo == QLatin1String("middle"))
                history->scrollToRow(model.rowCount() / 2);
            else
                history->scrollToBottom();
        };
        return run(window, place, parser.value(screenshotOption));
    }

    ChatWindow window;
    window.resize(windowSize);
    const DemoConversation conversation(pictures);
    conversation.seedHistory(window.historyView(), messageCount);
    conversation.seedDraft(window.composeView());

    const auto place = [&] {
        QScrollBar *bar = window.historyView()->verticalScrollBar();
        if (scrollTo == QLatin1String("top"))
            bar->setValue(bar->minimum());
        else if (scrollTo == QLatin1String("middle"))
            bar->setValue((bar->minimum() + bar->maximum()) / 2);
        else
            window.historyView()->setVerticalScrollInBottom();
    };
    return run(window, place, parser.value(screenshotOption));
}
