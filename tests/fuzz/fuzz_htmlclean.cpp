// SPDX-FileCopyrightText: 2026 The kivrichtextedit developers
// SPDX-License-Identifier: MIT

// Style-attribute and object-character removal on arbitrary strings: what
// comes out holds neither, and is what went in with parts left out.

#include <QApplication>
#include <QRegularExpression>
#include <QString>

#include "KivFuzzEnvironment.h"
#include "KivRichTextBase.h"

#include <cstddef>
#include <cstdint>

namespace {

class CleaningEdit : public KivRichTextBase
{
    Q_OBJECT
public:
    using KivRichTextBase::KivRichTextBase;
    using KivRichTextBase::removeHtmlStyleAttributes;
    using KivRichTextBase::removeObjectReplacementChar;
};

CleaningEdit *edit = nullptr;

// Checked with another engine than the one that removes. The letters are
// matched as Qt's HTML parser compares attribute names, by toLower(): Unicode
// case folding would also take U+017F (long s) for an "s", which Qt does not.
const QRegularExpression &styleAttribute()
{
    static const QRegularExpression expression(QStringLiteral("[sS][tT][yY][lL][eE]=\"[^><\"]*\""));
    return expression;
}

bool isSubsequence(const QString &part, const QString &whole)
{
    int j = 0;
    for (int i = 0; i < whole.size() && j < part.size(); ++i) {
        if (whole.at(i) == part.at(j))
            ++j;
    }
    return j == part.size();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***argv)
{
    KivFuzzEnvironment::initialize((*argv)[0]);
    edit = new CleaningEdit;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size < 1)
        return 0;
    // The first byte picks the decoding: UTF-8 as the clipboard's bytes are
    // read, or raw UTF-16 with unpaired surrogates and all.
    QString input;
    if (data[0] & 1)
        input = QString::fromUtf16(reinterpret_cast<const char16_t *>(data + 1), int((size - 1) / 2));
    else
        input = QString::fromUtf8(reinterpret_cast<const char *>(data + 1), int(size - 1));

    QString html = input;
    edit->removeHtmlStyleAttributes(html);
    KIV_FUZZ_CHECK(!html.contains(styleAttribute()), "a style attribute is left");
    KIV_FUZZ_CHECK(isSubsequence(html, input), "style removal changed what it kept");

    QString text = input;
    edit->removeObjectReplacementChar(text);
    KIV_FUZZ_CHECK(!text.contains(QChar(QChar::ObjectReplacementCharacter)), "an object character is left");
    KIV_FUZZ_CHECK(text.size() == input.size() - input.count(QChar(QChar::ObjectReplacementCharacter)),
                   "object character removal took other characters");

    return 0;
}

#include "fuzz_htmlclean.moc"
