/*
 * Reads, writes and generates byte contents for tests, throwing std::runtime_error when a file
 * cannot be opened.
 */
#include "QvTestFiles.h"

#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>

namespace qvfiles {

Bytes ReadFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + path.string());
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void WriteFile(const std::filesystem::path& path, const Bytes& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // A failed open is caught here too, since it leaves the stream in a failed state.
    if (!out)
        throw std::runtime_error("cannot write " + path.string());
}

Bytes IncompressibleBytes(std::size_t size, uint32_t seed)
{
    // The standard fixes this generator's sequence, so a seed gives the same bytes on every
    // platform.
    std::mt19937 generator(seed);
    Bytes bytes(size);
    for (auto& b : bytes)
        b = static_cast<uint8_t>(generator());
    return bytes;
}

} // namespace qvfiles
