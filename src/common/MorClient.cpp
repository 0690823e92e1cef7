/*
 * Calls exports of the MorClient library by name. Each wrapper resolves its export through one
 * shared holder, which loads the library on demand, and answers kMorClientMissing when no function
 * pointer comes back.
 */
#include "MorClient.h"

#include "DLLUtils.h"

#include <QLibrary>

#include <memory>

namespace {

// The exports as the library declares them (extern "C").
using TDeleteAbonent = int (*)(qint32, qint32);
using TNoArguments = int (*)();

class TMorClientLibrary
{
public:
    ~TMorClientLibrary() { Unload(); }

    QFunctionPointer Resolve(const char* procName)
    {
        if (!m_library && !Load())
            return nullptr;
        return m_library->resolve(procName);
    }

    void Unload()
    {
        // Destroying a QLibrary does not unload it, so unload has to come before reset. The next
        // Resolve then loads afresh.
        if (m_library)
            m_library->unload();
        m_library.reset();
    }

private:
    bool Load()
    {
        m_library = LoadDll(QStringLiteral("MorClient"));
        return m_library != nullptr;
    }

    std::unique_ptr<QLibrary> m_library;
};

TMorClientLibrary& morClient()
{
    // Created at first use; its destructor unloads the library at exit if UnloadMorClient was not
    // called.
    static TMorClientLibrary library;
    return library;
}

int callWithoutArguments(const char* procName)
{
    const auto proc = reinterpret_cast<TNoArguments>(morClient().Resolve(procName));
    return proc ? proc() : kMorClientMissing;
}

} // namespace

int MorClientDeleteAbonent(qint32 first, qint32 second)
{
    const auto proc = reinterpret_cast<TDeleteAbonent>(morClient().Resolve("DeleteAbonent"));
    return proc ? proc(first, second) : kMorClientMissing;
}

int MorClientDeleteAllAbonents()
{
    return callWithoutArguments("DeleteAllAbonents");
}

int MorClientCloseComPorts()
{
    return callWithoutArguments("CloseComPorts");
}

void UnloadMorClient()
{
    morClient().Unload();
}
