#pragma once

#include "Global.h"
#include "LinkFactory.h"

#include <functional>
#include <memory>

class TV730Request;

// What the facade needs of the windows and of other parts, given by the
// application (tests give fakes), so that the comm layer needs no widgets.
// A function that is not set is a step that is skipped, except
// PrepareMirror and EnsureModemChannel, whose absence is a failure.
struct TV730ProtocolServices
{
    // Opens the wait window (or nests in the open one) with its Cancel button.
    std::function<void(const QString& caption)> ShowWait;
    // Ends one show request of the wait window.
    std::function<void()> HideWait;
    // True while a wait window is open.
    std::function<bool()> WaitOpen;
    // Empties the default local mirror and makes it the main window's; false
    // when it cannot be prepared.
    std::function<bool()> PrepareMirror;
    // Brings the modem line up when it is down; false when it cannot be made.
    std::function<bool()> EnsureModemChannel;
    // A message box over the main window: the error icon, or the information one.
    std::function<void(const QString& text, bool error)> ShowMessage;
};

// The protocol facade: every controller operation of the program passes here.
// It shows the progress, disables the user interface, runs the operation on
// the link chosen for the current connection, and turns the link's result code
// into the program's exception through one table. The main window's services
// (MainFormUI, MainFormProtocol) are read when an operation runs; GUI thread
// only.
class TV730Protocol final : public IProtocolInterface
{
public:
    explicit TV730Protocol(TV730ProtocolServices services, const TLinkFactory& factory = LinkFactory());
    ~TV730Protocol() override;
    TV730Protocol(const TV730Protocol&) = delete;
    TV730Protocol& operator=(const TV730Protocol&) = delete;

    // Releases the current link and chooses one for the main window's mode and
    // access protocol. A maker's exception leaves no link and passes on.
    void SelectLink();
    bool HasLink() const { return bool(m_link); }

    // Raises the exception that the result table gives the code; codes that
    // pass raise nothing.
    static void RaiseResultError(int code);

    int ChangeAuthParams(const QString& name, const QString& password, const QString& newName,
                         const QString& newPassword) override;
    int GetFile(const QString& localFolder, const QString& remoteFolder, const QString& fileName,
                bool quiet) override;
    int SendFile(const QString& localFolder, const QString& remoteFolder, const QString& fileName,
                 bool quiet) override;
    int CreateDir(const QString& remoteFolder, bool quiet) override;
    int DeleteFile(const QString& remotePath, bool quiet) override;
    int GetFileList(const QString& remoteFolder, TFileList& list, bool quiet) override;
    int CallPlugin(const QString& request, QString& answer, int pluginNumber, bool quiet) override;
    int ReadControllerSettings() override;
    int GetArchive(const QString& archiveFileName) override;
    int GetDateTime(TDateTime& dateTime) override;
    int SetDateTime(bool checked, TDateTime dateTime) override;
    int ReadConfiguration() override;
    int WriteConfiguration() override;
    int GetTimeCorrection(qint32& delta) override;
    int SetTimeCorrection(qint32 delta) override;
    int GetTSState(TV730TSState& state) override;
    // The tunnel operation: runs the request and shows the controller's answer.
    int Tunnel(TV730IniFile& attributes) override { return SetTunnel(attributes); }
    int SetTunnel(TV730IniFile& attributes);
    // Goes to the link directly, without the operation's steps; 130 without one.
    int Commit() override;

private:
    enum class TMirror
    {
        Keep,
        Prepare,
    };
    // How an operation shows itself: its caption (empty: no wait window).
    struct TFrame
    {
        QString Caption;
        bool Quiet = false;
        TMirror Mirror = TMirror::Keep;
    };

    // The operation frame around one request made on the current link.
    template <class Request, class... Args>
    int Run(const TFrame& frame, Args&&... args);
    int RunFrame(const TFrame& frame, TV730Request& request);
    void BeginOperation(const QString& caption);
    void EndOperation(bool quiet);
    int RunRequest(TV730Request& request);
    bool CheckChannel() const;

    TV730ProtocolServices m_services;
    const TLinkFactory& m_factory;
    std::shared_ptr<IProtocolInterface> m_link;
};
