// What the event log says about the device and the program: the hardware model, the boot time, the
// operating system's version, the locale's country and the program's language. Values that cannot
// change while the program runs are read once. Any thread.
#pragma once

#include <cstdint>
#include <string>

// The kernel's hardware name ("x86_64"); empty when the kernel gives none. Read once.
const std::string& ZVLDeviceModel();
// The wall-clock time of the last boot in milliseconds since 1970 (read anew on each call).
std::int64_t SystemBootTimeMillis();
// The operating system's version string. Read once.
const std::string& ZVLOperatingSystemVersion();
// The current locale's country code ("DE"); empty when the locale names none. Read once.
const std::string& ZVLLocaleCountryCode();
// The main bundle's first preferred localisation, else "en". Read once.
const std::string& ZVLPreferredLanguageCode();
