#pragma once
// What the process writes on its standard error while a piece of a test
// runs (file descriptor 2 itself, so libraries' own printers count too).
#include <functional>
#include <string>

namespace orvu::test {

std::string stderr_during(const std::function<void()>& run);

}  // namespace orvu::test
