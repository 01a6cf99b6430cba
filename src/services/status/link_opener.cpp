/*
 * Hands http and https addresses to the system's browser and refuses others. The opener is a
 * replaceable function held in a function-local static, so a test can catch the address instead.
 */
#include "services/status/link_opener.h"

#include <QDesktopServices>

namespace orvu {

namespace {
std::function<void(const QUrl&)>& _opener() {
    static std::function<void(const QUrl&)> fn;
    return fn;
}
}  // namespace

bool open_web_link(const QUrl& url) {
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        return false;
    if (_opener())
        _opener()(url);
    else
        QDesktopServices::openUrl(url);
    return true;
}

void set_link_opener_for_tests(std::function<void(const QUrl&)> opener) { _opener() = std::move(opener); }

}  // namespace orvu
