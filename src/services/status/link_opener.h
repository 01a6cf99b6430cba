#pragma once
// Opens an address from the maker's servers in the default web browser, and
// only when it is an http or https address.
#include <QUrl>

#include <functional>

namespace orvu {

// False (and nothing opened) for any other scheme.
bool open_web_link(const QUrl& url);
// Test seam: what opens the link instead of QDesktopServices (empty restores it).
void set_link_opener_for_tests(std::function<void(const QUrl&)> opener);

}  // namespace orvu
