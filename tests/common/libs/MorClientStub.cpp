// A stand-in for the subscriber-client library: its three exports answer
// fixed results and keep what they were given for the test to read.

namespace {

int lastFirst = 0;
int lastSecond = 0;
int deleteAllCalls = 0;
int closeCalls = 0;

} // namespace

#define OVX_EXPORT extern "C" __attribute__((visibility("default")))

OVX_EXPORT int DeleteAbonent(int first, int second)
{
    lastFirst = first;
    lastSecond = second;
    return 1;
}

OVX_EXPORT int DeleteAllAbonents()
{
    return ++deleteAllCalls + 10;
}

OVX_EXPORT int CloseComPorts()
{
    return ++closeCalls + 20;
}

OVX_EXPORT void ovx_last_abonent(int* first, int* second)
{
    *first = lastFirst;
    *second = lastSecond;
}
