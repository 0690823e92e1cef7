/*
 * Passes each call of the interface to the C functions of the QV master library, adding the one
 * handle that the object owns. Init drops an earlier handle, settles the log folder and only then
 * creates the new handle, because the library takes the folder before its first object. Paths go
 * over as zero-terminated bytes, and text that comes back is copied into QByteArray.
 */
#include "QvLibrary.h"

#include "V730Global.h"

#include <QDir>
#include <QFile>

namespace {

// The library's log belongs under the program folder, whatever folder the
// program was started from; the library takes the place once, before its
// first object, and leaves making the folder to its host.
void PlaceLibraryLog()
{
    // A static local runs its initialiser once per process, so later Inits, also of other objects,
    // skip it. The result is kept only to have something to initialise: a refused folder doesn't
    // stop Init and isn't tried again.
    static const bool placed = [] {
        const QString folder = ExeFolder();
        // The name is joined without a separator, so this relies on ExeFolder() ending in one. The
        // library is given the parent folder, not "logger" itself.
        QDir().mkpath(folder + QStringLiteral("logger"));
        return qv_master_v2_set_log_folder(QFile::encodeName(folder).constData());
    }();
    Q_UNUSED(placed);
}

class TQvLibrary final : public IQvLibrary
{
public:
    ~TQvLibrary() override { Done(); }

    bool Init(QvCommandCallback started, QvCommandCallback sendEnded, QvCommandCallback finished,
              QvTextCallback error, QvTextCallback message, void* user, uint32_t maxDatagramSize) override
    {
        // Makes a repeated Init replace the handle instead of leaking it; if the creation below
        // then fails, the object is left with none.
        Done();
        PlaceLibraryLog();
        m_handle = qv_master_v2_init(started, sendEnded, finished, error, message, user, maxDatagramSize);
        return m_handle != nullptr;
    }

    void Done() override
    {
        qv_master_v2_done(m_handle);
        // Cleared so that the destructor or another Done doesn't hand a destroyed handle to the
        // library again.
        m_handle = nullptr;
    }

    bool SetCompressionEnabled(bool enabled) override
    {
        return qv_master_v2_set_compression_enabled(m_handle, enabled);
    }
    bool CmdSetIoSizeLimit(uint32_t size) override { return qv_master_v2_cmd_set_io_size_limit(m_handle, size); }
    bool CmdMkDir(const QByteArray& remotePath) override
    {
        return qv_master_v2_cmd_mk_dir(m_handle, remotePath.constData());
    }
    bool CmdDeleteFile(const QByteArray& remotePath) override
    {
        return qv_master_v2_cmd_delete_file(m_handle, remotePath.constData());
    }
    bool CmdGetDirList(const QByteArray& remotePath) override
    {
        return qv_master_v2_cmd_get_dir_list(m_handle, remotePath.constData());
    }
    bool CmdSendFilePart(const QByteArray& localPath, const QByteArray& remotePath, uint64_t offset,
                         uint64_t size) override
    {
        return qv_master_v2_cmd_send_file_part(m_handle, localPath.constData(), remotePath.constData(), offset, size);
    }
    // Both part transfers take the source first, so here the remote path leads, while
    // CmdSendFilePart starts with the local one. Both are QByteArray, so the compiler won't notice
    // a swap.
    bool CmdRetrFilePart(const QByteArray& remotePath, const QByteArray& localPath, uint64_t offset,
                         uint64_t size) override
    {
        return qv_master_v2_cmd_retr_file_part(m_handle, remotePath.constData(), localPath.constData(), offset, size);
    }
    bool CmdCallPlugin(uint32_t pluginId, const QByteArray& requestPath, const QByteArray& answerPath,
                       QvPluginStageCallback stage, void* stageUser) override
    {
        return qvmaster_v2_cmd_call_plugin(m_handle, pluginId, requestPath.constData(), answerPath.constData(), stage,
                                           stageUser);
    }

    int GetFrameToSend(const uint8_t*& data, uint32_t& length) override
    {
        return qv_master_v2_get_frame_to_send(m_handle, &data, &length);
    }
    bool ProcessInputFrame(const uint8_t* data, uint32_t length) override
    {
        return qv_master_v2_process_input_frame(m_handle, data, length);
    }
    bool IsBusy() override { return qv_master_v2_is_busy(m_handle); }
    void Stop() override { qv_master_v2_stop(m_handle); }
    int GetLastError() override { return qv_master_v2_get_last_error(m_handle); }
    // The copy keeps the text independent of the library's own buffer; a null pointer gives an
    // empty array.
    QByteArray GetLastErrorMsg() override { return QByteArray(qv_master_v2_get_last_error_msg(m_handle)); }

    void RewindDirList() override { qv_master_v2_rewind_dir_list(m_handle); }
    bool GetDirListItem(QByteArray& name, uint32_t& mode, uint32_t& uid, uint32_t& gid, uint64_t& time,
                        uint64_t& size) override
    {
        // The library returns a pointer to its own text, so the name is copied before returning.
        // After the last entry name keeps its old value, and an entry with a null name gets an
        // empty one.
        const char* text = nullptr;
        if (!qv_master_v2_get_dir_list_item(m_handle, &text, &mode, &uid, &gid, &time, &size))
            return false;
        name = QByteArray(text ? text : "");
        return true;
    }

private:
    // Null before Init, after Done and after a failed Init.
    QvMaster* m_handle = nullptr;
};

} // namespace

// The object starts without a handle, so Init has to succeed before the other calls have one to
// work on.
std::unique_ptr<IQvLibrary> MakeQvLibrary()
{
    return std::make_unique<TQvLibrary>();
}
