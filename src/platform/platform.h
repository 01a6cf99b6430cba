#pragma once
// Our layer over the operating system services the program relies on.
// One header; the implementation for this platform sits in platform_linux.cpp.
