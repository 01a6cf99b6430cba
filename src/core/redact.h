#pragma once
// Strips credentials from any text that may reach a log, a toast or an error
// message: user info in addresses, username/password query values, and the
// user and password path segments of provider stream addresses.
#include <QString>
#include <QStringList>

namespace orvu {

QString redact(const QString& text);
// Also masks every literal occurrence (plain or percent-encoded) of |secrets|.
QString redact(const QString& text, const QStringList& secrets);

}  // namespace orvu
