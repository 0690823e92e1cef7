/*
 * Keeps the start and the end of whatever is streamed to std::cout during a test and prints it
 * only if the test fails. A listener swaps the buffer in at test start and puts the saved one back
 * at test end, so the two calls must come in pairs.
 */
#include "BoundedConsole.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <iostream>

TBoundedOutput::TBoundedOutput(std::size_t headBytes, std::size_t tailBytes)
    : m_headBytes(headBytes), m_tailBytes(tailBytes)
{
}

void TBoundedOutput::Clear()
{
    m_head.clear();
    m_tail.clear();
    m_total = 0;
}

std::string TBoundedOutput::Text() const
{
    // With 4 head and 3 tail bytes, writing "abcdefghij" leaves "abcd" and "efghij"; only "hij" is
    // shown and 10 - 4 - 3 = 3 bytes are reported left out.
    const std::size_t tail = std::min(m_tail.size(), m_tailBytes);
    const std::size_t leftOut = m_total - m_head.size() - tail;
    std::string text = m_head;
    if (leftOut > 0)
        text += "\n[... " + std::to_string(leftOut) + " bytes of console output left out ...]\n";
    text.append(m_tail, m_tail.size() - tail, tail);
    return text;
}

TBoundedOutput::int_type TBoundedOutput::overflow(int_type c)
{
    if (traits_type::eq_int_type(c, traits_type::eof()))
        return traits_type::not_eof(c);
    const char ch = traits_type::to_char_type(c);
    xsputn(&ch, 1);
    return c;
}

std::streamsize TBoundedOutput::xsputn(const char* s, std::streamsize n)
{
    std::size_t left = static_cast<std::size_t>(n);
    m_total += left;
    const std::size_t toHead = std::min(left, m_headBytes - m_head.size());
    m_head.append(s, toHead);
    left -= toHead;
    if (left > 0) {
        m_tail.append(s + toHead, left);
        // Waiting for twice the limit means each cut drops more than m_tailBytes bytes, so small
        // writes rarely shift the string.
        if (m_tail.size() > 2 * m_tailBytes)
            m_tail.erase(0, m_tail.size() - m_tailBytes);
    }
    return n;
}

namespace {

class TBoundedConsoleListener final : public ::testing::EmptyTestEventListener
{
public:
    void OnTestStart(const ::testing::TestInfo&) override
    {
        // Flushed first, so that earlier text goes to the old buffer.
        std::cout.flush();
        m_output.Clear();
        m_saved = std::cout.rdbuf(&m_output);
    }
    void OnTestEnd(const ::testing::TestInfo& info) override
    {
        std::cout.rdbuf(m_saved);
        const std::string text = m_output.Text();
        if (info.result()->Failed() && !text.empty())
            std::printf("Console output of the test:\n%s\n", text.c_str());
        m_output.Clear();
    }

private:
    // A few megabytes at most, whatever the test wrote.
    TBoundedOutput m_output {64 * 1024, 2 * 1024 * 1024};
    std::streambuf* m_saved = nullptr;
};

} // namespace

void InstallBoundedConsole()
{
    ::testing::UnitTest::GetInstance()->listeners().Append(new TBoundedConsoleListener);
}
