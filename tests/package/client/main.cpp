// A client of the installed package: it must find the headers by their public
// names and link and run against the installed library alone.
#include <QApplication>
#include <QTextCursor>

#include <KivOleControlInterface.h>
#include <KivOleHostInterface.h>
#include <KivRichTextBase.h>

class ClientView : public KivRichTextBase
{
    Q_OBJECT
public:
    using KivRichTextBase::KivRichTextBase;
    int positionAtOrigin()
    {
        QPoint origin(1, 1);
        return cursorPositionFromPoint(origin);
    }
};

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    ClientView view;
    view.resize(300, 200);
    view.setPlainText(QStringLiteral("hello from an installed client"));
    view.show();
    QApplication::processEvents();
    if (!view.verticalScrollInBottom(0))
        return 1;
    if (view.positionAtOrigin() != 0)
        return 2;
    if (!view.inherits("KivRichTextBase"))
        return 3;
    return 0;
}

#include "main.moc"
