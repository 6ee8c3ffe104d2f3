// SPDX-FileCopyrightText: 2026 The kivrichtextedit developers
// SPDX-License-Identifier: MIT

// Built once against each package of a project that finds both: the program
// must be linked against the widget library of its own Qt and run with it.
#include <QApplication>
#include <QTextDocument>

#include <KivRichTextBrowserView.h>

#include <cstdio>
#include <cstring>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    static_assert(QT_VERSION_MAJOR == EXPECTED_QT_MAJOR, "built against the other Qt");
    const char expected[] = {char('0' + EXPECTED_QT_MAJOR), '.', '\0'};
    if (std::strncmp(qVersion(), expected, 2) != 0) {
        std::fprintf(stderr, "both packages: runs with Qt %s, built for Qt %d\n", qVersion(), EXPECTED_QT_MAJOR);
        return 1;
    }
    KivRichTextBrowserView view;
    view.setHtml(QStringLiteral("<p>Qt %1</p>").arg(EXPECTED_QT_MAJOR));
    if (view.document()->toPlainText() != QStringLiteral("Qt %1").arg(EXPECTED_QT_MAJOR)) {
        std::fprintf(stderr, "both packages: the view lost its text\n");
        return 2;
    }
    std::printf("both packages: Qt %s widget library works\n", qVersion());
    return 0;
}
