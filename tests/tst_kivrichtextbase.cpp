#include <QtTest>

#include <QAbstractTextDocumentLayout>
#include <QScrollBar>
#include <QTextBlock>

#include "KivRichTextBase.h"

class tst_KivRichTextBase : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void dummy() { KivRichTextBase w; QVERIFY(w.document()); }
};

QTEST_MAIN(tst_KivRichTextBase)
#include "tst_kivrichtextbase.moc"
