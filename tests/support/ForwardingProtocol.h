/*
 * Each operation is a single call on m_target with the caller's own arguments, and its result
 * comes back unchanged. A derived double overrides the operations it cares about and can still
 * reach the target by calling the TForwardingProtocol version from its override. Only calls made
 * through the double are seen: when the target calls one of its own operations, that call does not
 * come back through the override. A pure virtual operation added to IMainFormProtocol has to be
 * forwarded here too, or the class becomes abstract and doubles that do not implement it no longer
 * compile.
 */
#pragma once

#include "Global.h"

// Passes every operation of IMainFormProtocol on to another implementation
// (a FakeController, usually). Test doubles derive from it to record or
// change a few operations and leave the rest to the target.
class TForwardingProtocol : public IMainFormProtocol
{
public:
    // Keeps a reference, not a copy: the target has to outlive this object, and changes made to it
    // directly show through the double.
    explicit TForwardingProtocol(IMainFormProtocol& target) : m_target(target) {}

    quint8 GetAccessInterface() const override { return m_target.GetAccessInterface(); }
    quint8 GetAccessProtocol() const override { return m_target.GetAccessProtocol(); }
    int ChangeAuthParams(const QString& name, const QString& password, const QString& newName,
                         const QString& newPassword) override
    {
        return m_target.ChangeAuthParams(name, password, newName, newPassword);
    }
    TNetConnectData GetIPAddress() const override { return m_target.GetIPAddress(); }
    TQVMasterSettings GetQVMasterSettings() const override { return m_target.GetQVMasterSettings(); }
    TFTPConnection GetFTPConnection() const override { return m_target.GetFTPConnection(); }
    // An override that only records the call should pass quiet on as it came, since the target
    // receives exactly what is given here.
    bool GetFile(const QString& localFolder, const QString& remoteFolder, const QString& fileName,
                 bool quiet) override
    {
        return m_target.GetFile(localFolder, remoteFolder, fileName, quiet);
    }
    bool SendFile(const QString& localFolder, const QString& remoteFolder, const QString& fileName,
                  bool quiet) override
    {
        return m_target.SendFile(localFolder, remoteFolder, fileName, quiet);
    }
    bool CreateDir(const QString& remoteFolder, bool quiet) override { return m_target.CreateDir(remoteFolder, quiet); }
    bool DeleteFile(const QString& remotePath, bool quiet) override { return m_target.DeleteFile(remotePath, quiet); }
    // The caller's list itself goes to the target, so whatever the target puts in it before
    // returning false stays there. The same holds for the other reference parameters, such as
    // answer, dateTime and state.
    bool GetFileList(const QString& remoteFolder, TFileList& list, bool quiet) override
    {
        return m_target.GetFileList(remoteFolder, list, quiet);
    }
    bool CallPlugin(const QString& request, QString& answer, int pluginNumber) override
    {
        return m_target.CallPlugin(request, answer, pluginNumber);
    }
    bool ReadControllerSettings() override { return m_target.ReadControllerSettings(); }
    bool GetArchive(const QString& archiveFileName) override { return m_target.GetArchive(archiveFileName); }
    QString GetLocalMirrorDir() const override { return m_target.GetLocalMirrorDir(); }
    void SetLocalMirrorDir(const QString& folder) override { m_target.SetLocalMirrorDir(folder); }
    void SetProtocolSettings(const TProtocolSettings& settings) override { m_target.SetProtocolSettings(settings); }
    bool ReadConfiguration() override { return m_target.ReadConfiguration(); }
    bool WriteConfiguration() override { return m_target.WriteConfiguration(); }
    int GetDateTime(TDateTime& dateTime) override { return m_target.GetDateTime(dateTime); }
    int SetDateTime(bool checked, TDateTime dateTime) override { return m_target.SetDateTime(checked, dateTime); }
    int GetTimeCorrection(qint32& delta) override { return m_target.GetTimeCorrection(delta); }
    int SetTimeCorrection(qint32 delta) override { return m_target.SetTimeCorrection(delta); }
    int GetTSState(TV730TSState& state) override { return m_target.GetTSState(state); }
    void SetCounter(int value, bool second) override { m_target.SetCounter(value, second); }
    void AddCounter(int delta, bool second) override { m_target.AddCounter(delta, second); }
    // Being const here protects only the reference; the target behind it is not const, so a const
    // operation may still reach an overload that changes it.
    int GetCounter(bool second) const override { return m_target.GetCounter(second); }
    void ShowConverterForm(int exportNumber) override { m_target.ShowConverterForm(exportNumber); }
    bool IsLocalMode() const override { return m_target.IsLocalMode(); }
    QString GetLocalConfigFile() const override { return m_target.GetLocalConfigFile(); }
    int Tunnel(TV730IniFile& attributes) override { return m_target.Tunnel(attributes); }
    int Commit() override { return m_target.Commit(); }

private:
    // Not owned, and bound for the life of the object: a reference cannot be pointed at another
    // target later.
    IMainFormProtocol& m_target;
};
