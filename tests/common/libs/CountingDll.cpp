// A stand-in for an outside library that tells the test when it is unloaded:
// built twice under two names, so that the order of unloading shows.

namespace {

void (*unloadHook)(const char*) = nullptr;

__attribute__((destructor)) void reportUnload()
{
    if (unloadHook)
        unloadHook(OVX_DLL_NAME);
}

} // namespace

extern "C" __attribute__((visibility("default"))) void ovx_set_unload_hook(void (*hook)(const char*))
{
    unloadHook = hook;
}

extern "C" __attribute__((visibility("default"))) const char* ovx_dll_name()
{
    return OVX_DLL_NAME;
}
