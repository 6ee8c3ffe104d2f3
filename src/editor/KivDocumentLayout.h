#ifndef KIVDOCUMENTLAYOUT_H
#define KIVDOCUMENTLAYOUT_H

#include <private/qtextdocumentlayout_p.h>

/**
 * Qt's document layout, with one change for browser mode: an image that takes no
 * room is not placed as a float.
 *
 * Qt gives every image that HTML brings (setHtml, append, insertHtml) a frame,
 * and places every zero-width inline object that has a frame as a float. In
 * browser mode all plain images measure 0 x 0, so each one would join the
 * root frame's float list, which every line of the document then looks
 * through: the cost of a layout grows with lines times pictures.
 */
class KivDocumentLayout : public QTextDocumentLayout
{
    Q_OBJECT

public:
    KivDocumentLayout(QTextDocument *doc, bool oleControlsOnly);
    ~KivDocumentLayout() override;

protected:
    void positionInlineObject(QTextInlineObject item, int posInDocument, const QTextFormat &format) override;

private:
    const bool oleControlsOnly;
};

#endif // KIVDOCUMENTLAYOUT_H
