#pragma once

#include <utility>

// Installs a value into a program-wide global for the guard's lifetime and puts
// the old value back afterwards. Tests use it to run code under a given mode,
// path or separator without leaking that state into the next test.
template <class T>
class TScopedGlobal
{
public:
    TScopedGlobal(T& global, T value)
        : m_global(global), m_saved(std::exchange(global, std::move(value)))
    {
    }
    ~TScopedGlobal() { m_global = std::move(m_saved); }

    TScopedGlobal(const TScopedGlobal&) = delete;
    TScopedGlobal& operator=(const TScopedGlobal&) = delete;

private:
    T& m_global;
    T m_saved;
};
