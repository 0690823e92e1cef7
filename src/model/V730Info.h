#pragma once

#include "V730CustomObject.h"

// The controller's descriptor primary.ini: its identity, its software and
// hardware type, the folders of its configuration, presets, data and command
// files, and its firmware version, which must be new enough for this program.
// Only ever read: the descriptor writes nothing back, and its identity
// ("Id", "Name", "Userware") stays read-only also in the extended mode.
class TV730Info : public TV730CustomObject
{
    V730_OBJECT_CLASS(TV730Info, TV730CustomObject)

public:
    explicit TV730Info(const TV730Construction& construction);

    // The folders end with "/"; each reader loads primary.ini on first use.
    QString GetUserware();
    QString GetConfiguration();
    QString GetPreset();
    QString GetStorage();
    QString GetCommand();
    QString GetSoftwareType();
    // The hardware class: 1 VX730 (and anything unknown), 2 ZRV, 3 the -02/-03
    // family and Q5T5.
    int GetVXType();
    // Raises EVX730InvalidVersionExcetion for firmware below 2.0.2.4; "-"
    // passes.
    void CheckVersion();

    // Reads [Main], [Path] and [Version]; Preset is not read but fixed, and
    // Command defaults to /tmp/.
    bool LoadFromFile() override;

    static int VXTypeOfSoftware(const QString& softwareType);

protected:
    bool GetPublished(const QString& name, QVariant& value) override;

private:
    QString textOf(const QString& name);
};
