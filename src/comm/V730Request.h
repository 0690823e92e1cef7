/*
 * Lets a protocol operation be prepared in one place and run in another through a common base. A
 * request is built with its link and arguments, asked HasLink(), then run with Execute(), whose
 * int is the outcome. Some requests keep references to objects of the caller, and those objects
 * must live until the request has run. The concrete classes are final and differ in their
 * arguments and in the link method they call.
 */
#pragma once

#include "Global.h"

#include <memory>

// A forward declaration is enough, as this header only holds and passes references to the type.
class TV730IniFile;

// One operation of the protocol facade bound to the link that was current when
// it was made. The request shares the link, so a link replaced while the
// request runs lives until the request is gone.
class TV730Request
{
public:
    // A null link is accepted here and is reported later by HasLink(), not by the constructor.
    explicit TV730Request(std::shared_ptr<IProtocolInterface> link) : m_link(std::move(link)) {}
    // Virtual, so that deleting a request through a base pointer also releases the strings and
    // other members of the derived class.
    virtual ~TV730Request() = default;
    // Deleting the copy operations also leaves the class without move operations, so a request has
    // to be passed by reference or pointer.
    TV730Request(const TV730Request&) = delete;
    TV730Request& operator=(const TV730Request&) = delete;

    // Makes exactly one call on the link and returns its result code.
    virtual int Execute() = 0;
    // False when no link was chosen: the request cannot run.
    bool HasLink() const { return bool(m_link); }

protected:
    // Dereferences the shared pointer unchecked: calling this, and so Execute, with a null link is
    // undefined behaviour.
    IProtocolInterface& Link() const { return *m_link; }

private:
    std::shared_ptr<IProtocolInterface> m_link;
};

class TV730ChangeAuthParamsRequest final : public TV730Request
{
public:
    TV730ChangeAuthParamsRequest(std::shared_ptr<IProtocolInterface> link, QString name, QString password,
                                 QString newName, QString newPassword);
    int Execute() override;

private:
    // Both credential pairs stay in memory as plain strings for as long as the request exists.
    QString m_name, m_password, m_newName, m_newPassword;
};

// GetFile and SendFile carry the same fields.
struct TV730FileArgs
{
    QString LocalFolder;
    QString RemoteFolder;
    QString FileName;
    bool Quiet = false;
};

class TV730GFRequest final : public TV730Request
{
public:
    TV730GFRequest(std::shared_ptr<IProtocolInterface> link, TV730FileArgs args);
    int Execute() override;

private:
    TV730FileArgs m_args;
};

class TV730SFRequest final : public TV730Request
{
public:
    TV730SFRequest(std::shared_ptr<IProtocolInterface> link, TV730FileArgs args);
    int Execute() override;

private:
    TV730FileArgs m_args;
};

class TV730CDRequest final : public TV730Request
{
public:
    TV730CDRequest(std::shared_ptr<IProtocolInterface> link, QString remoteFolder, bool quiet);
    int Execute() override;

private:
    QString m_remoteFolder;
    bool m_quiet;
};

class TV730DFRequest final : public TV730Request
{
public:
    TV730DFRequest(std::shared_ptr<IProtocolInterface> link, QString remotePath, bool quiet);
    int Execute() override;

private:
    QString m_remotePath;
    bool m_quiet;
};

class TV730GFLRequest final : public TV730Request
{
public:
    TV730GFLRequest(std::shared_ptr<IProtocolInterface> link, QString remoteFolder, TFileList& list, bool quiet);
    int Execute() override;

private:
    QString m_remoteFolder;
    // Refers to the caller's list, which must outlive the request; the result code comes from
    // Execute, not from the list.
    TFileList& m_list;
    bool m_quiet;
};

class TV730CPRequest final : public TV730Request
{
public:
    TV730CPRequest(std::shared_ptr<IProtocolInterface> link, QString request, int pluginNumber, bool quiet);
    int Execute() override;
    // What the link wrote as the plug-in's answer.
    const QString& Answer() const { return m_answer; }

private:
    QString m_request;
    // Owned by the request, so the reference returned by Answer() is valid only while the request
    // exists. Copy the text to keep it longer.
    QString m_answer;
    int m_pluginNumber;
    bool m_quiet;
};

class TV730GPRequest final : public TV730Request
{
public:
    using TV730Request::TV730Request;
    int Execute() override;
};

class TV730AFRequest final : public TV730Request
{
public:
    TV730AFRequest(std::shared_ptr<IProtocolInterface> link, QString archiveFileName);
    // A missing archive (-8) is no failure to the caller.
    int Execute() override;

private:
    QString m_archiveFileName;
};

class TV730GDTRequest final : public TV730Request
{
public:
    TV730GDTRequest(std::shared_ptr<IProtocolInterface> link, TDateTime& dateTime);
    int Execute() override;

private:
    // The caller's variable, passed to the link by Execute. Look at the result code before using
    // its value.
    TDateTime& m_dateTime;
};

class TV730SDTRequest final : public TV730Request
{
public:
    TV730SDTRequest(std::shared_ptr<IProtocolInterface> link, bool checked, TDateTime dateTime);
    int Execute() override;

private:
    bool m_checked;
    TDateTime m_dateTime;
};

class TV730GCTRequest final : public TV730Request
{
public:
    TV730GCTRequest(std::shared_ptr<IProtocolInterface> link, qint32& delta);
    int Execute() override;

private:
    // Reference to the caller's number; the request keeps no copy of its own to read back.
    qint32& m_delta;
};

class TV730SCTRequest final : public TV730Request
{
public:
    TV730SCTRequest(std::shared_ptr<IProtocolInterface> link, qint32 delta);
    int Execute() override;

private:
    // A value, not a reference, so a temporary or a literal may be passed to the constructor.
    qint32 m_delta;
};

class TV730GCRequest final : public TV730Request
{
public:
    using TV730Request::TV730Request;
    int Execute() override;
};

class TV730SCRequest final : public TV730Request
{
public:
    using TV730Request::TV730Request;
    int Execute() override;
};

class TV730GCTSRequest final : public TV730Request
{
public:
    TV730GCTSRequest(std::shared_ptr<IProtocolInterface> link, TV730TSState& state);
    int Execute() override;

private:
    // Must refer to a state object that is still alive when Execute runs.
    TV730TSState& m_state;
};

class TV730TunnelRequest final : public TV730Request
{
public:
    TV730TunnelRequest(std::shared_ptr<IProtocolInterface> link, TV730IniFile& attributes);
    int Execute() override;

private:
    // Not const: the link may read the attributes and also write to them, so nothing else should
    // use the object during Execute.
    TV730IniFile& m_attributes;
};
