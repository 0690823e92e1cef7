// A stand-in for a plug-in library: it raises an exception of a class of its
// own, invisible outside this shared object.

#include <stdexcept>

namespace {

class EModuleError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

} // namespace

extern "C" __attribute__((visibility("default"))) void ovx_throw_module_error()
{
    throw EModuleError("Ошибка модуля");
}
