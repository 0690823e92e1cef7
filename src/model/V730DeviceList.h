#pragma once

#include "V730Devices.h"

#include <QMap>

#include <memory>
#include <optional>

class TV730ProcessList;

// The top-level list "devices". Besides keeping the devices it keeps the
// controller's start entries of the polling programs in step with them (each
// device type names the program that polls it, and each link or device
// needs an instance of its own) and maps the serial numbers of serial.xml in
// the storage folder to devices.
class TV730DeviceList : public TV730TypedDynList
{
    V730_OBJECT_CLASS(TV730DeviceList, TV730TypedDynList)

public:
    using TV730TypedDynList::TV730TypedDynList;
    ~TV730DeviceList() override;

    TV730CustomDevice* GetItem(int index) { return static_cast<TV730CustomDevice*>(TV730TypedDynList::GetItem(index)); }
    TV730DeviceModelList* GetModels();
    TV730CustomDevice* Add(TV730DeviceModel* model);
    TV730TypedDynListNode* AddNode(TV730CustomModel* model) override;
    bool Remove(TV730DynListNode* node) override;
    bool Delete(const QString& reference) override;

    // The signals of the devices: "dev$<Id>..." and those of the own device
    // "self...".
    QStringList OwnTagPrefixes() const override;
    QString GetCaption() const override { return QStringLiteral("списка устройств"); }

    // False from an addition, a removal or a changed "linkname" until the
    // next synchronisation.
    bool StartEntriesValid() const { return m_startEntriesValid; }
    // The devices and the list file, then the start entries when they are
    // out of step; a failed save leaves them out of step for the next one.
    bool Save() override;
    // Makes the start entries of the "start" subsystem those the devices
    // need: entries of other programs (the user's) are left alone, entries of
    // the polling programs for branches no device has are removed, missing
    // ones are added, and the controller's scanner is there once.
    void SyncStartEntries();

    // The device serial.xml names for the meter S with the key K; null when
    // it names none. The first look-up fetches the file: a failure passes on
    // once, and the map stays empty until the root is reset.
    TV730CustomDevice* FindBySerialMap(const QString& serial, int key);

    // The map of the text of serial.xml, a sequence of elements without a
    // common root: "S+K" to the device reference D of each element "r". Of
    // the elements of one key the map keeps the one whose line "S+K=D" comes
    // first in sorted order (the least D), whatever their order in the file. A text that is no XML raises "Ошибка в формате
    // XML: <reason> (строка <n>, позиция <m>)".
    static QMap<QString, QString> ParseSerialFile(const QString& text);

protected:
    void DoItemChanged(TV730CustomObject* sender, TV730CustomProperty* source) override;

private:
    // Scanner program and arguments of the hardware class.
    struct TScanner
    {
        QString Program;
        QString Options;
    };
    static TScanner scannerOf(int hardwareClass);
    void loadSerialMap();

    bool m_startEntriesValid = true;
    std::optional<QMap<QString, QString>> m_serialMap;
};

void RegisterDeviceListClass();
