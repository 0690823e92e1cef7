#include "FileErrorText.h"

#include <cerrno>
#include <system_error>

std::string FileErrorText(const std::ios& stream)
{
    if (stream.eof())
        return "Unexpected end of file.";
    return FileErrorText();
}

std::string FileErrorText()
{
    const int error = errno;
    if (error == 0)
        return "Unknown file error.";
    // The same text as strerror, without its shared buffer.
    return std::generic_category().message(error);
}
