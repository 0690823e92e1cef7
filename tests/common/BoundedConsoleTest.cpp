#include "BoundedConsole.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace {

// A flood keeps its first and last bytes and tells how many went between; a
// short output comes back whole.
TEST(BoundedConsole, KeepsTheHeadAndTheTailOfAFlood)
{
    TBoundedOutput output(10, 20);
    std::ostream out(&output);
    out << "short";
    EXPECT_EQ(output.Text(), "short");

    output.Clear();
    std::size_t total = 0;
    const auto write = [&](const std::string& text) {
        out << text;
        total += text.size();
    };
    write("0123456789");
    for (int i = 0; i < 100000; ++i)
        write("line " + std::to_string(i) + '\n');
    write("the end");
    out.flush();
    EXPECT_EQ(output.Text(), "0123456789\n[... " + std::to_string(total - 30)
                                 + " bytes of console output left out ...]\n8\nline 99999\nthe end");
}

} // namespace
