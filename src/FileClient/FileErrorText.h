#pragma once

#include <ios>
#include <string>

// Why the last operation on a file stream failed: "Unexpected end of file."
// at end-of-file, otherwise the system's text for errno.
std::string FileErrorText(const std::ios& stream);

// The system's text for errno, or "Unknown file error." when errno is 0.
std::string FileErrorText();
