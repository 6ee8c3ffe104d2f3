// SPDX-FileCopyrightText: 2026 The kivrichtextedit developers
// SPDX-License-Identifier: MIT
#include "KivPublicSuffixList.h"

#include <QStringList>
#include <QUrl>

#include <libpsl.h>

namespace {

// Loaded once: the newest of libpsl's built-in list and the distribution's file.
class List
{
public:
    List()
        : psl(psl_latest(nullptr))
    {
    }
    ~List() { psl_free(psl); }
    List(const List &) = delete;
    List &operator=(const List &) = delete;

    const psl_ctx_t *context() const { return psl ? psl : psl_builtin(); }

private:
    psl_ctx_t *psl;
};

const psl_ctx_t *context()
{
    static const List list;
    return list.context();
}

// The list holds both forms of international names; its queries take UTF-8.
QByteArray query(const QString &name)
{
    const QByteArray ace = QUrl::toAce(name);
    return ace.isEmpty() ? name.toLower().toUtf8() : ace.toLower();
}

} // namespace

bool KivPublicSuffixList::isListed(const QString &suffix)
{
    static const QStringList specialUse{QStringLiteral("example"), QStringLiteral("test"), QStringLiteral("localhost"),
                                        QStringLiteral("invalid"), QStringLiteral("local"), QStringLiteral("alt"),
                                        QStringLiteral("internal"), QStringLiteral("home.arpa")};
    if (specialUse.contains(suffix))
        return true;
    const psl_ctx_t *psl = context();
    return psl && psl_is_public_suffix2(psl, query(suffix).constData(), PSL_TYPE_ANY | PSL_TYPE_NO_STAR_RULE);
}

bool KivPublicSuffixList::isPublicSuffix(const QString &name)
{
    const psl_ctx_t *psl = context();
    return psl && psl_is_public_suffix2(psl, query(name).constData(), PSL_TYPE_ANY | PSL_TYPE_NO_STAR_RULE);
}
