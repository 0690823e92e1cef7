// A stand-in for the maker's tools library: it keeps the interface pointers
// UnregisterClient receives for the test to read.

namespace {

void* lastClient = nullptr;
int unregisterCalls = 0;

} // namespace

#define OVX_EXPORT extern "C" __attribute__((visibility("default")))

OVX_EXPORT void UnregisterClient(void* client)
{
    lastClient = client;
    ++unregisterCalls;
}

OVX_EXPORT int ovx_unregistered(void** client)
{
    *client = lastClient;
    return unregisterCalls;
}
