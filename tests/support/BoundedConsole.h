#pragma once

#include <cstddef>
#include <streambuf>
#include <string>

// What a test writes to std::cout stays out of the output while the test
// runs and is shown, cut to its first and last part, only when the test
// fails. The QV library logs every datagram to std::cout at TRACE: a fault
// that makes it loop must not print gigabytes into the test output.
class TBoundedOutput final : public std::streambuf
{
public:
    TBoundedOutput(std::size_t headBytes, std::size_t tailBytes);

    void Clear();
    // The first and the last bytes written, with a line that tells how many
    // between them were left out.
    std::string Text() const;

protected:
    int_type overflow(int_type c) override;
    std::streamsize xsputn(const char* s, std::streamsize n) override;

private:
    std::size_t m_headBytes;
    std::size_t m_tailBytes;
    std::string m_head;
    std::string m_tail; // up to twice m_tailBytes, so that cutting it stays cheap
    std::size_t m_total = 0;
};

// Installs the cut for every test of the run; call before RUN_ALL_TESTS.
void InstallBoundedConsole();
