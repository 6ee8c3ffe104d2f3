// SPDX-FileCopyrightText: 2026 The kivrichtextedit developers
// SPDX-License-Identifier: MIT

#pragma once

#include "IUrlHelper.h"

class QUrl;

/** The URL helper component: opens safe addresses, copies any address. */
class KivUrlHelper final : public KivUtils::IUrlHelper
{
public:
    KivUrlHelper();
    ~KivUrlHelper() override;

    bool IsSafeUrl(const char *url) const override;
    std::string NormalizeUrl(const char *url) const override;
    bool OpenUrl(const char *url) override;
    bool OpenUrlAlternate(const char *url) override;

private:
    static QUrl parse(const char *url);
    static bool isSafe(const QUrl &url);
};
