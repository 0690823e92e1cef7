/*
 * Plays a command as a small state machine: a Cmd call that the script accepts stores a code and a
 * number of datagrams, GetFrameToSend hands out made-up frames, and ProcessInputFrame counts the
 * answers down until the last one runs the finished callback. m_command links these steps. The
 * callbacks and the user pointer come from Init, which must therefore run before an answer
 * completes or refuses a command.
 */
#include "ScriptedQvLibrary.h"

#include <QFile>

// The first two callbacks are not kept, so the script never runs them.
bool TScriptedQvLibrary::Init(QvCommandCallback, QvCommandCallback, QvCommandCallback finished, QvTextCallback error,
                              QvTextCallback message, void* user, uint32_t maxDatagramSize)
{
    Calls.append(QStringLiteral("Init %1").arg(maxDatagramSize));
    m_finished = finished;
    m_error = error;
    m_message = message;
    m_user = user;
    return true;
}

bool TScriptedQvLibrary::SetCompressionEnabled(bool enabled)
{
    Calls.append(QStringLiteral("SetCompressionEnabled %1").arg(enabled));
    const bool previous = Compression;
    Compression = enabled;
    return previous;
}

// Common entry of the Cmd calls. The call is recorded even when it is refused, and a refusal
// leaves the current command and its count as they were. With Accept holding false and true, the
// first start fails, the second succeeds, and so do later ones because the queue is then empty.
bool TScriptedQvLibrary::start(const QString& call, int code)
{
    Calls.append(call);
    const bool accepted = Accept.empty() || Accept.front();
    if (!Accept.empty())
        Accept.pop_front();
    if (accepted) {
        m_command = code;
        m_framesLeft = FramesPerCommand;
    }
    return accepted;
}

bool TScriptedQvLibrary::CmdSetIoSizeLimit(uint32_t size)
{
    return start(QStringLiteral("CmdSetIoSizeLimit %1").arg(size), 12);
}

bool TScriptedQvLibrary::CmdMkDir(const QByteArray& remotePath)
{
    return start(QStringLiteral("CmdMkDir ") + QString::fromLatin1(remotePath), 2);
}

bool TScriptedQvLibrary::CmdDeleteFile(const QByteArray& remotePath)
{
    return start(QStringLiteral("CmdDeleteFile ") + QString::fromLatin1(remotePath), 4);
}

bool TScriptedQvLibrary::CmdGetDirList(const QByteArray& remotePath)
{
    return start(QStringLiteral("CmdGetDirList ") + QString::fromLatin1(remotePath), 3);
}

// The offset is recorded in decimal but the size in hexadecimal: offset 16 and size 4096 end the
// text with "16 1000".
bool TScriptedQvLibrary::startTransfer(const char* call, const QByteArray& from, const QByteArray& to,
                                       uint64_t offset, uint64_t size, int code)
{
    return start(QStringLiteral("%1 %2 %3 %4 %5")
                     .arg(QLatin1StringView(call), QString::fromLatin1(from), QString::fromLatin1(to))
                     .arg(offset)
                     .arg(size, 0, 16),
                 code);
}

bool TScriptedQvLibrary::CmdSendFilePart(const QByteArray& localPath, const QByteArray& remotePath, uint64_t offset,
                                         uint64_t size)
{
    return startTransfer("CmdSendFilePart", localPath, remotePath, offset, size, 8);
}

bool TScriptedQvLibrary::CmdRetrFilePart(const QByteArray& remotePath, const QByteArray& localPath, uint64_t offset,
                                         uint64_t size)
{
    return startTransfer("CmdRetrFilePart", remotePath, localPath, offset, size, 7);
}

// The callback and the path are stored before the start is decided, so a refused call replaces
// them too.
bool TScriptedQvLibrary::CmdCallPlugin(uint32_t pluginId, const QByteArray&, const QByteArray& answerPath,
                                       QvPluginStageCallback stage, void* stageUser)
{
    m_stage = stage;
    m_stageUser = stageUser;
    m_answerPath = answerPath;
    return start(QStringLiteral("CmdCallPlugin %1").arg(pluginId), 13);
}

int TScriptedQvLibrary::GetFrameToSend(const uint8_t*& data, uint32_t& length)
{
    Calls.append(QStringLiteral("GetFrameToSend"));
    if (m_command == 0 || m_framesLeft <= 0) {
        data = nullptr;
        length = 0;
        return -1;
    }
    // The member keeps the bytes alive after the return, until the next frame is built. Code 7
    // with two datagrams left gives "frame 7 2"; asking again before an answer gives the same
    // text, as only an accepted answer lowers the count.
    m_frame = QByteArray("frame ") + QByteArray::number(m_command) + ' ' + QByteArray::number(m_framesLeft);
    data = reinterpret_cast<const uint8_t*>(m_frame.constData());
    length = uint32_t(m_frame.size());
    return 0;
}

bool TScriptedQvLibrary::ProcessInputFrame(const uint8_t*, uint32_t)
{
    Calls.append(QStringLiteral("ProcessInputFrame"));
    const bool accepted = AcceptAnswers.empty() || AcceptAnswers.front();
    if (!AcceptAnswers.empty())
        AcceptAnswers.pop_front();
    // A refused answer reports its text but leaves the command running with its count unchanged.
    if (!accepted && m_command != 0 && !RefusalText.isEmpty())
        m_error(m_command, RefusalText.constData(), m_user);
    if (!accepted || m_command == 0)
        return false;
    if (m_command == 13 && !PluginStages.empty()) {
        const int stage = PluginStages.front();
        PluginStages.pop_front();
        // The text is written and the file closed before the callback runs, so the callback can
        // read the new stage from the file.
        QFile answer(QFile::decodeName(m_answerPath));
        if (answer.open(QIODevice::WriteOnly | QIODevice::Append))
            answer.write(StageText);
        answer.close();
        m_stage(stage, m_answerPath.constData(), m_stageUser);
    }
    if (--m_framesLeft > 0)
        return true;
    // The command is cleared before the callbacks run, so that a callback may start the next one;
    // clearing it afterwards would wipe out the new code.
    const int command = m_command;
    m_command = 0;
    if (!ErrorText.isEmpty())
        m_error(command, ErrorText.constData(), m_user);
    m_finished(command, m_user);
    return true;
}

// Ends the command without the finished callback. Answers that arrive later return false because
// no command is set.
void TScriptedQvLibrary::Stop()
{
    Calls.append(QStringLiteral("Stop"));
    m_command = 0;
}

void TScriptedQvLibrary::RewindDirList()
{
    Calls.append(QStringLiteral("RewindDirList"));
    m_entry = 0;
}

// Walks Entries with a cursor that only RewindDirList resets. At the end it returns false and
// leaves the output arguments untouched.
bool TScriptedQvLibrary::GetDirListItem(QByteArray& name, uint32_t& mode, uint32_t& uid, uint32_t& gid,
                                        uint64_t& time, uint64_t& size)
{
    if (m_entry >= Entries.size())
        return false;
    const TEntry& entry = Entries[m_entry++];
    name = entry.name;
    mode = entry.mode;
    uid = entry.uid;
    gid = entry.gid;
    time = entry.time;
    size = entry.size;
    return true;
}

void TScriptedQvLibrary::FireModuleMessage(int code, const char* text)
{
    m_message(code, text, m_user);
}

void TScriptedQvLibrary::FireError(int code, const char* text)
{
    m_error(code, text, m_user);
}
