/*
 * Prepares the commands that move data: each constructor keeps its arguments for Execute and sets
 * compression on the library at once. That setting belongs to the shared library, not to the
 * command, so a command should be executed before the next one is made with another flag.
 */
#include "V730QVCommands.h"

TCommandGetDirList::TCommandGetDirList(IQvLibrary& library, bool compression, QByteArray remotePath)
    : TCommand(library), m_remote(std::move(remotePath))
{
    m_library.SetCompressionEnabled(compression);
}

TCommandSendFilePart::TCommandSendFilePart(IQvLibrary& library, bool compression, QByteArray localPath,
                                           QByteArray remotePath, uint64_t offset, uint64_t size)
    : TCommand(library), m_local(std::move(localPath)), m_remote(std::move(remotePath)), m_offset(offset), m_size(size)
{
    m_library.SetCompressionEnabled(compression);
}

TCommandRetrFilePart::TCommandRetrFilePart(IQvLibrary& library, bool compression, QByteArray remotePath,
                                           QByteArray localPath, uint64_t offset, uint64_t size)
    : TCommand(library), m_remote(std::move(remotePath)), m_local(std::move(localPath)), m_offset(offset), m_size(size)
{
    m_library.SetCompressionEnabled(compression);
}

// The stage callback and its user pointer are only stored and handed on by Execute. The pointer is
// not owned here, so its target must live as long as the library may call back.
TCommandCallPlugin::TCommandCallPlugin(IQvLibrary& library, bool compression, uint32_t pluginId,
                                       QByteArray requestPath, QByteArray answerPath, QvPluginStageCallback stage,
                                       void* stageUser)
    : TCommand(library), m_pluginId(pluginId), m_request(std::move(requestPath)), m_answer(std::move(answerPath)),
      m_stage(stage), m_stageUser(stageUser)
{
    m_library.SetCompressionEnabled(compression);
}
