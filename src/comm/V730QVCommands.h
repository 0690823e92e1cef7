#pragma once

#include "QvLibrary.h"

#include <QByteArray>

#include <cstdint>

// One command of the QV library, made with its arguments and started by
// Execute. The commands that move data switch the library's compression to
// the flag they are given when they are made, so that each command travels as
// the settings of its own start say.
class TCommand
{
public:
    explicit TCommand(IQvLibrary& library) : m_library(library) {}
    virtual ~TCommand() = default;
    TCommand(const TCommand&) = delete;
    TCommand& operator=(const TCommand&) = delete;

    // True when the library accepted the command.
    virtual bool Execute() = 0;

protected:
    IQvLibrary& m_library;
};

// The program transfers whole files: offset 0 and a size of all ones.
constexpr uint64_t WholeFileOffset = 0;
constexpr uint64_t WholeFileSize = ~uint64_t(0);

class TCommandSetLimitSize final : public TCommand
{
public:
    TCommandSetLimitSize(IQvLibrary& library, uint32_t size) : TCommand(library), m_size(size) {}
    bool Execute() override { return m_library.CmdSetIoSizeLimit(m_size); }

private:
    uint32_t m_size;
};

class TCommandCreateDir final : public TCommand
{
public:
    TCommandCreateDir(IQvLibrary& library, QByteArray remotePath) : TCommand(library), m_remote(std::move(remotePath)) {}
    bool Execute() override { return m_library.CmdMkDir(m_remote); }

private:
    QByteArray m_remote;
};

class TCommandDeleteFile final : public TCommand
{
public:
    TCommandDeleteFile(IQvLibrary& library, QByteArray remotePath) : TCommand(library), m_remote(std::move(remotePath)) {}
    bool Execute() override { return m_library.CmdDeleteFile(m_remote); }

private:
    QByteArray m_remote;
};

class TCommandGetDirList final : public TCommand
{
public:
    TCommandGetDirList(IQvLibrary& library, bool compression, QByteArray remotePath);
    bool Execute() override { return m_library.CmdGetDirList(m_remote); }

private:
    QByteArray m_remote;
};

class TCommandSendFilePart final : public TCommand
{
public:
    TCommandSendFilePart(IQvLibrary& library, bool compression, QByteArray localPath, QByteArray remotePath,
                         uint64_t offset, uint64_t size);
    bool Execute() override { return m_library.CmdSendFilePart(m_local, m_remote, m_offset, m_size); }

private:
    QByteArray m_local;
    QByteArray m_remote;
    uint64_t m_offset;
    uint64_t m_size;
};

class TCommandRetrFilePart final : public TCommand
{
public:
    TCommandRetrFilePart(IQvLibrary& library, bool compression, QByteArray remotePath, QByteArray localPath,
                         uint64_t offset, uint64_t size);
    bool Execute() override { return m_library.CmdRetrFilePart(m_remote, m_local, m_offset, m_size); }

private:
    QByteArray m_remote;
    QByteArray m_local;
    uint64_t m_offset;
    uint64_t m_size;
};

class TCommandCallPlugin final : public TCommand
{
public:
    TCommandCallPlugin(IQvLibrary& library, bool compression, uint32_t pluginId, QByteArray requestPath,
                       QByteArray answerPath, QvPluginStageCallback stage, void* stageUser);
    bool Execute() override { return m_library.CmdCallPlugin(m_pluginId, m_request, m_answer, m_stage, m_stageUser); }

private:
    uint32_t m_pluginId;
    QByteArray m_request;
    QByteArray m_answer;
    QvPluginStageCallback m_stage;
    void* m_stageUser;
};
