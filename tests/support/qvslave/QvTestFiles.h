#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <vector>

// Whole-file and test-data helpers shared by the QV library's suites, its
// interface tests and the throughput benchmark, all of which link the slave.
namespace qvfiles {

using Bytes = std::vector<uint8_t>;

// Raise std::runtime_error when the file cannot be read or written.
Bytes ReadFile(const std::filesystem::path& path);
void WriteFile(const std::filesystem::path& path, const Bytes& bytes);
// Bytes of a fixed pattern that deflate cannot shrink.
Bytes IncompressibleBytes(std::size_t size, uint32_t seed = 1);

} // namespace qvfiles
