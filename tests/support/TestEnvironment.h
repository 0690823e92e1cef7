#pragma once

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

// Applies the "--ovx-env=NAME=value|NAME=value" argument that every test gets
// from its CTest registration (time zone, locale, fixture folder), before the
// process reads any of them. Every test main calls it first.
inline void ApplyTestEnvironment(int argc, char** argv)
{
    static const char kPrefix[] = "--ovx-env=";
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], kPrefix, sizeof kPrefix - 1) != 0)
            continue;
        std::string all(argv[i] + sizeof kPrefix - 1);
        size_t start = 0;
        while (start <= all.size()) {
            size_t end = all.find('|', start);
            if (end == std::string::npos)
                end = all.size();
            const std::string item = all.substr(start, end - start);
            const size_t eq = item.find('=');
            if (eq != std::string::npos && eq > 0)
                setenv(item.substr(0, eq).c_str(), item.substr(eq + 1).c_str(), 1);
            start = end + 1;
        }
    }
    tzset();
}
