/*
 * Turns each protocol operation into an object: the constructor captures the link and the
 * arguments, and Execute later hands them to one method of that link. HasLink() must be true
 * before Execute runs, since Link() dereferences the pointer without a test. Input text is held by
 * value and outlives the caller's strings, while objects the link is to work on are held by
 * reference. Result codes go back to the caller unchanged, except in TV730AFRequest.
 */
#include "V730Request.h"

#include "V730IniFile.h"

TV730ChangeAuthParamsRequest::TV730ChangeAuthParamsRequest(std::shared_ptr<IProtocolInterface> link, QString name,
                                                           QString password, QString newName, QString newPassword)
    : TV730Request(std::move(link)), m_name(std::move(name)), m_password(std::move(password)),
      m_newName(std::move(newName)), m_newPassword(std::move(newPassword))
{
}

int TV730ChangeAuthParamsRequest::Execute()
{
    // The present name and password go first and the new pair last. All four are QString, so the
    // compiler would not notice a swap.
    return Link().ChangeAuthParams(m_name, m_password, m_newName, m_newPassword);
}

TV730GFRequest::TV730GFRequest(std::shared_ptr<IProtocolInterface> link, TV730FileArgs args)
    : TV730Request(std::move(link)), m_args(std::move(args))
{
}

int TV730GFRequest::Execute()
{
    return Link().GetFile(m_args.LocalFolder, m_args.RemoteFolder, m_args.FileName, m_args.Quiet);
}

TV730SFRequest::TV730SFRequest(std::shared_ptr<IProtocolInterface> link, TV730FileArgs args)
    : TV730Request(std::move(link)), m_args(std::move(args))
{
}

int TV730SFRequest::Execute()
{
    // Same argument order as GetFile: local folder, then remote folder. Both are strings, so
    // exchanging them would still compile.
    return Link().SendFile(m_args.LocalFolder, m_args.RemoteFolder, m_args.FileName, m_args.Quiet);
}

TV730CDRequest::TV730CDRequest(std::shared_ptr<IProtocolInterface> link, QString remoteFolder, bool quiet)
    : TV730Request(std::move(link)), m_remoteFolder(std::move(remoteFolder)), m_quiet(quiet)
{
}

int TV730CDRequest::Execute()
{
    return Link().CreateDir(m_remoteFolder, m_quiet);
}

TV730DFRequest::TV730DFRequest(std::shared_ptr<IProtocolInterface> link, QString remotePath, bool quiet)
    : TV730Request(std::move(link)), m_remotePath(std::move(remotePath)), m_quiet(quiet)
{
}

int TV730DFRequest::Execute()
{
    return Link().DeleteFile(m_remotePath, m_quiet);
}

// The list is bound, not copied, so Execute lets the link work directly on the caller's object.
TV730GFLRequest::TV730GFLRequest(std::shared_ptr<IProtocolInterface> link, QString remoteFolder, TFileList& list,
                                 bool quiet)
    : TV730Request(std::move(link)), m_remoteFolder(std::move(remoteFolder)), m_list(list), m_quiet(quiet)
{
}

int TV730GFLRequest::Execute()
{
    return Link().GetFileList(m_remoteFolder, m_list, m_quiet);
}

TV730CPRequest::TV730CPRequest(std::shared_ptr<IProtocolInterface> link, QString request, int pluginNumber,
                               bool quiet)
    : TV730Request(std::move(link)), m_request(std::move(request)), m_pluginNumber(pluginNumber), m_quiet(quiet)
{
}

int TV730CPRequest::Execute()
{
    // m_answer starts empty and is passed as the link's output argument, so Answer() has nothing
    // to show until this call has been made.
    return Link().CallPlugin(m_request, m_answer, m_pluginNumber, m_quiet);
}

int TV730GPRequest::Execute()
{
    return Link().ReadControllerSettings();
}

TV730AFRequest::TV730AFRequest(std::shared_ptr<IProtocolInterface> link, QString archiveFileName)
    : TV730Request(std::move(link)), m_archiveFileName(std::move(archiveFileName))
{
}

int TV730AFRequest::Execute()
{
    const int result = Link().GetArchive(m_archiveFileName);
    // ReadError is turned into Ok, so an Ok from here does not prove that an archive was obtained.
    // Any other code, failures included, passes through as it is.
    return result == ProtocolResult::ReadError ? ProtocolResult::Ok : result;
}

TV730GDTRequest::TV730GDTRequest(std::shared_ptr<IProtocolInterface> link, TDateTime& dateTime)
    : TV730Request(std::move(link)), m_dateTime(dateTime)
{
}

int TV730GDTRequest::Execute()
{
    return Link().GetDateTime(m_dateTime);
}

// The time is copied here, so a change to the caller's variable after construction does not reach
// the link.
TV730SDTRequest::TV730SDTRequest(std::shared_ptr<IProtocolInterface> link, bool checked, TDateTime dateTime)
    : TV730Request(std::move(link)), m_checked(checked), m_dateTime(dateTime)
{
}

int TV730SDTRequest::Execute()
{
    return Link().SetDateTime(m_checked, m_dateTime);
}

TV730GCTRequest::TV730GCTRequest(std::shared_ptr<IProtocolInterface> link, qint32& delta)
    : TV730Request(std::move(link)), m_delta(delta)
{
}

int TV730GCTRequest::Execute()
{
    return Link().GetTimeCorrection(m_delta);
}

// Takes the correction by value, unlike TV730GCTRequest, which binds to the caller's variable.
TV730SCTRequest::TV730SCTRequest(std::shared_ptr<IProtocolInterface> link, qint32 delta)
    : TV730Request(std::move(link)), m_delta(delta)
{
}

int TV730SCTRequest::Execute()
{
    return Link().SetTimeCorrection(m_delta);
}

int TV730GCRequest::Execute()
{
    return Link().ReadConfiguration();
}

int TV730SCRequest::Execute()
{
    return Link().WriteConfiguration();
}

TV730GCTSRequest::TV730GCTSRequest(std::shared_ptr<IProtocolInterface> link, TV730TSState& state)
    : TV730Request(std::move(link)), m_state(state)
{
}

int TV730GCTSRequest::Execute()
{
    return Link().GetTSState(m_state);
}

TV730TunnelRequest::TV730TunnelRequest(std::shared_ptr<IProtocolInterface> link, TV730IniFile& attributes)
    : TV730Request(std::move(link)), m_attributes(attributes)
{
}

int TV730TunnelRequest::Execute()
{
    // The link gets the caller's own attributes object, so whatever it changes there is visible to
    // the caller after Execute.
    return Link().Tunnel(m_attributes);
}
