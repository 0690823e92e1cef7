/*
 * Builds the file set that the GPRS parameter tests load, change and compare. The constructor
 * calls putFiles, and a test may call it again to bring these files back before its next case.
 * Contents are placed on the fake controller and read back from it as bytes, so a test can compare
 * exactly what was uploaded.
 */
#pragma once

// A controller with the GPRS connection service and the point-to-point
// daemon's files of two SIM slots: slot 1 user "mts", slot 2 user "beeline",
// each with its password in both secrets files, another user's secret and
// lines the window does not own; the peer name "kvq".

#include "GprsParams.h"
#include "ProgramSettings.h"
#include "TypedListFixture.h"
#include "V730PropertyList.h"

// The last part of each peer path is the operator name set at the end of the fixture, with "2"
// added for the second slot; change them together.
inline const QString kPeer1 = QStringLiteral("/etc/ppp/peers/kvq");
inline const QString kPeer2 = QStringLiteral("/etc/ppp/peers/kvq2");
inline const QString kChat1 = QStringLiteral("/etc/ppp/chat-kvq");
inline const QString kChat2 = QStringLiteral("/etc/ppp/chat-kvq2");
inline const QString kChap = QStringLiteral("/etc/ppp/chap-secrets");
inline const QString kPap = QStringLiteral("/etc/ppp/pap-secrets");

class GprsParamsFixture : public TypedListFixture
{
protected:
    GprsParamsFixture() { putFiles(); }
    // Overwrites the same paths on each call but does not remove other files that a case has
    // added.
    void putFiles()
    {
        UseShippedTypes("srv");
        put("/usr/moravel/primary.ini", "[Main]\r\nName=Подстанция\r\nSoftwareType=VX730\r\n[Path]\r\n"
                                        "Configuration=/usr/moravel/cfg\r\nCommand=/usr/moravel/cmd\r\n"
                                        "[Version]\r\nVersion=2.1.0.4\r\n");
        put("/usr/moravel/cfg/srv/list.ini", "[/srv/list]\r\nnextid=1\r\n"
                                             "[/srv/list/aggprsconnect]\r\ntype=4\r\ndescription=GPRS\r\n");
        put("/usr/moravel/cfg/srv/aggprsconnect.ini", "[/srv/cfg/aggprsconnect]\r\nGSMType=2\r\n");
        // Only the user line ends in CR LF. Saving rewrites it with a plain line feed, so this
        // peer is uploaded at the first save even if its values are unchanged.
        raw(kPeer1, "# slot 1\nuser mts\r\nconnect 'chat -v -f /etc/ppp/chat-kvq'\nnoauth\n");
        raw(kPeer2, "user beeline\nconnect 'chat -f /etc/ppp/chat-kvq2'\n");
        raw(kChat1, "ABORT BUSY\nOK AT+CGDCONT=1,\"IP\",\"internet.mts.ru\"\nOK ATD*99#\n");
        raw(kChat2, "OK AT+CGDCONT=1,\"IP\",\"internet.beeline.ru\"\nOK ATD*99#\n");
        raw(kChap, "# client server secret\nother * topsecret\nmts * mtspass\nbeeline * blpass\n");
        raw(kPap, "mts * mtspass\nbeeline * blpass\n");
    }
    static QString ExceptionText(std::exception& error)
    {
        const auto* own = dynamic_cast<const EVX730Excetion*>(&error);
        return own ? own->Message() : QString::fromUtf8(error.what());
    }
    void raw(const QString& path, const QByteArray& bytes) { controller.PutFile(path, bytes); }
    QByteArray bytes(const QString& path) const { return controller.FileBytes(path); }
    // Keeps the order of the paths and drops those outside the daemon's folder, such as the
    // service's own files.
    QStringList ppp(const QStringList& paths) const
    {
        QStringList result;
        for (const QString& path : paths)
            if (path.startsWith("/etc/ppp/"))
                result << path;
        return result;
    }

    TScopedGlobal<QString> operatorName{ProgramSettings.PppOperatorName, QStringLiteral("kvq")};
};
