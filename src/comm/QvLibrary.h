#pragma once

#include "qvmasterex.h"

#include <QByteArray>

#include <cstdint>
#include <memory>

// The calls the QV binding makes of the QV master library, one method per
// exported function, so that tests can script the library's answers and
// callbacks. The object owns at most one library handle; every method other
// than Init works on it. Paths are the bytes the library gets.
class IQvLibrary
{
public:
    virtual ~IQvLibrary() = default;

    // Creates the handle; the callbacks get user as their last argument. False
    // when the library could not make one.
    virtual bool Init(QvCommandCallback started, QvCommandCallback sendEnded, QvCommandCallback finished,
                      QvTextCallback error, QvTextCallback message, void* user, uint32_t maxDatagramSize) = 0;
    // Destroys the handle; later calls act on no handle.
    virtual void Done() = 0;

    virtual bool SetCompressionEnabled(bool enabled) = 0;
    virtual bool CmdSetIoSizeLimit(uint32_t size) = 0;
    virtual bool CmdMkDir(const QByteArray& remotePath) = 0;
    virtual bool CmdDeleteFile(const QByteArray& remotePath) = 0;
    virtual bool CmdGetDirList(const QByteArray& remotePath) = 0;
    virtual bool CmdSendFilePart(const QByteArray& localPath, const QByteArray& remotePath, uint64_t offset,
                                 uint64_t size) = 0;
    virtual bool CmdRetrFilePart(const QByteArray& remotePath, const QByteArray& localPath, uint64_t offset,
                                 uint64_t size) = 0;
    virtual bool CmdCallPlugin(uint32_t pluginId, const QByteArray& requestPath, const QByteArray& answerPath,
                               QvPluginStageCallback stage, void* stageUser) = 0;

    // 0 with the datagram (valid until the next call) or -1 when there is none.
    virtual int GetFrameToSend(const uint8_t*& data, uint32_t& length) = 0;
    virtual bool ProcessInputFrame(const uint8_t* data, uint32_t length) = 0;
    virtual bool IsBusy() = 0;
    virtual void Stop() = 0;
    virtual int GetLastError() = 0;
    virtual QByteArray GetLastErrorMsg() = 0;

    virtual void RewindDirList() = 0;
    // The next entry of the last listing; false after the last one.
    virtual bool GetDirListItem(QByteArray& name, uint32_t& mode, uint32_t& uid, uint32_t& gid, uint64_t& time,
                                uint64_t& size) = 0;
};

// The library itself, linked with the program. Its log file goes to
// logger/qvmaster.log under ExeFolder() as it is at the first Init.
std::unique_ptr<IQvLibrary> MakeQvLibrary();
