/*
 * Pins the order in which FileErrorText picks its words: end of file on the stream first, then the
 * system text of errno, and a fixed text when errno is 0.
 */
#include "FileErrorText.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

namespace {

TEST(FileErrorText, EndOfFileWinsOverAPendingSystemError)
{
    std::istringstream in("ab");
    char out[4];
    // Asking for four of two bytes sets eofbit as well as failbit.
    in.read(out, 4);
    errno = ENOENT;
    EXPECT_EQ(FileErrorText(in), "Unexpected end of file.");
}

TEST(FileErrorText, SystemTextOfErrnoOtherwise)
{
    errno = 0;
    std::ifstream missing("no such folder/no such file");
    ASSERT_FALSE(missing.is_open());
    EXPECT_EQ(FileErrorText(missing), std::strerror(ENOENT));

    errno = EACCES;
    EXPECT_EQ(FileErrorText(), std::strerror(EACCES));
}

TEST(FileErrorText, UnknownWhenNothingTellsWhy)
{
    std::istringstream in;
    in.setstate(std::ios::failbit);
    errno = 0;
    EXPECT_EQ(FileErrorText(in), "Unknown file error.");
}

} // namespace
