#include "core/redact.h"

#include <QRegularExpression>
#include <QUrl>

namespace orvu {

namespace {
const QString kMask = QStringLiteral("***");
}

QString redact(const QString& text) {
    QString out = text;
    // scheme://user:pass@host  ->  scheme://***@host
    static const QRegularExpression userinfo(QStringLiteral(R"(([A-Za-z][A-Za-z0-9+.\-]*://)[^/\s@?#]+@)"));
    out.replace(userinfo, QStringLiteral("\\1***@"));
    // username=..., password=... query or form values
    static const QRegularExpression query(QStringLiteral(R"(((?:^|[?&;\s])(?:username|password|user|pass|token)=)[^&#\s]*)"),
                                          QRegularExpression::CaseInsensitiveOption);
    out.replace(query, QStringLiteral("\\1***"));
    // /live/<user>/<pass>/..., /movie/..., /series/..., /timeshift/...
    static const QRegularExpression stream(QStringLiteral(R"((/(?:live|movie|series|timeshift)/)[^/\s?#]+/[^/\s?#]+(/|\b))"),
                                           QRegularExpression::CaseInsensitiveOption);
    out.replace(stream, QStringLiteral("\\1***/***\\2"));
    return out;
}

QString redact(const QString& text, const QStringList& secrets) {
    QString out = redact(text);
    for (const QString& s : secrets) {
        if (s.isEmpty()) continue;
        out.replace(s, kMask);
        const QString enc = QString::fromUtf8(QUrl::toPercentEncoding(s));
        if (enc != s) out.replace(enc, kMask, Qt::CaseInsensitive);
    }
    return out;
}

}  // namespace orvu
