#include "qvmasterex.h"

namespace {

// The value hosts are told to stay above; the datagram layer itself accepts
// sizes down to qv::dgram_layer::kMinIoSize.
constexpr uint32_t kAdvisedMinIoSizeLimit = 43;

} // namespace

extern "C" {

int qv_master_v2_version(void)
{
    return 2;
}

uint32_t qv_master_v2_get_min_io_size_limit(void)
{
    return kAdvisedMinIoSizeLimit;
}

bool qv_master_v2_is_compression_enabled(void)
{
    return false;
}

}
