#pragma once

#include "V730FamilyModels.h"
#include "V730TypedNodes.h"

#include <map>
#include <memory>

// The controller's communication channels ("links"): serial ports and TCP or
// UDP sockets, the top-level list "links". Devices, modem pools, export and
// time synchronisation tasks name a link by its branch. The controller also
// names its serial ports and network adapters in two alias files, which the
// configurator reads and never writes.

// Any link: the settings of the channel driver that every kind shares.
class TV730CustomLink : public TV730TypedDynListNode
{
    V730_OBJECT_CLASS(TV730CustomLink, TV730TypedDynListNode)

public:
    using TV730TypedDynListNode::TV730TypedDynListNode;

    // The type description; null for a type the link family does not describe.
    TV730LinkModel* GetModel() const;
    // Replaces this link by one of the other type (see
    // TV730TypedDynListNode::SetModel); the link in the list afterwards is
    // returned.
    TV730TypedDynListNode* SetModel(TV730LinkModel* model);

    QString GetCaption() const override;

protected:
    void OnCreate() override;
    // "port" and "ipdev" of every socket; "ip" and "IPFamily" of a client.
    void AddSocketProperties();
    void AddClientProperties();
};

class TV730TCPServerLink : public TV730CustomLink
{
    V730_OBJECT_CLASS(TV730TCPServerLink, TV730CustomLink)

public:
    using TV730CustomLink::TV730CustomLink;

protected:
    void OnCreate() override;
};

class TV730TCPClientLink : public TV730TCPServerLink
{
    V730_OBJECT_CLASS(TV730TCPClientLink, TV730TCPServerLink)

public:
    using TV730TCPServerLink::TV730TCPServerLink;

protected:
    void OnCreate() override;
};

class TV730COMLink : public TV730CustomLink
{
    V730_OBJECT_CLASS(TV730COMLink, TV730CustomLink)

public:
    using TV730CustomLink::TV730CustomLink;

protected:
    void OnCreate() override;
};

class TV730UDPServerLink : public TV730CustomLink
{
    V730_OBJECT_CLASS(TV730UDPServerLink, TV730CustomLink)

public:
    using TV730CustomLink::TV730CustomLink;

protected:
    void OnCreate() override;
};

class TV730UDPClientLink : public TV730UDPServerLink
{
    V730_OBJECT_CLASS(TV730UDPClientLink, TV730UDPServerLink)

public:
    using TV730UDPServerLink::TV730UDPServerLink;

protected:
    void OnCreate() override;
};

// One entry of an alias file: a device name of the controller and what the
// operator calls it.
class TV730Alias : public TV730Node
{
    V730_OBJECT_CLASS(TV730Alias, TV730Node)

public:
    using TV730Node::TV730Node;

    const QString& DeviceName() const { return m_deviceName; }
    const QString& Description() const { return m_description; }
    void SetNames(const QString& deviceName, const QString& description);

private:
    QString m_deviceName;
    QString m_description;
};

class TV730SerialPortAlias : public TV730Alias
{
    V730_OBJECT_CLASS(TV730SerialPortAlias, TV730Alias)

public:
    using TV730Alias::TV730Alias;
};

class TV730NetAdapterAlias : public TV730Alias
{
    V730_OBJECT_CLASS(TV730NetAdapterAlias, TV730Alias)

public:
    using TV730Alias::TV730Alias;
};

// An alias file: every section "<prefix><number>" is an alias with that
// number as Id. The list is found by device name too (case-sensitive, the
// first alias of a name). The controller owns the file: the list is never
// stored or sent.
class TV730AliasList : public TV730List
{
    V730_OBJECT_CLASS(TV730AliasList, TV730List)

public:
    using TV730List::TV730List;

    TV730Alias* GetAlias(int index) { return static_cast<TV730Alias*>(GetItem(index)); }
    // Null when no alias has the name; the list loads first.
    TV730Alias* FindByDeviceName(const QString& deviceName);
    // The device names with their descriptions, in the list's order.
    void FillChoices(TV730ValueList& list);

    bool LoadFromIniFile(TV730IniFile& ini) override;
    bool StoreToFile() override { return true; }
    bool Save() override { return true; }

protected:
    // The fixed aliases are there before the file is read, and also when the
    // controller has no file.
    void AfterConstruction() override;
    void AfterLoad() override;
    // What tells one file from the other.
    virtual QString SectionPrefix() const = 0;
    virtual QString DeviceKey() const = 0;
    // The order of an alias without "order": its section's position plus this.
    virtual int FirstPosition() const = 0;
    virtual TV730RootChoice Choices() const = 0;
    virtual std::unique_ptr<TV730Alias> NewAlias(const QString& id) const = 0;
    // Aliases the list holds whatever the file says.
    virtual void AddFixedAliases() {}
    TV730Alias* InsertAlias(const QString& id, int order, const QString& deviceName, const QString& description);

private:
    std::map<QString, TV730Alias*> m_byDeviceName;
};

// comports.ini: the serial ports, sections "/links/comports/<n>".
class TV730SerialPortAliasList : public TV730AliasList
{
    V730_OBJECT_CLASS(TV730SerialPortAliasList, TV730AliasList)

public:
    using TV730AliasList::TV730AliasList;

    QString GetCaption() const override { return QStringLiteral("списка последовательных портов"); }

protected:
    QString SectionPrefix() const override { return QStringLiteral("/links/comports/"); }
    QString DeviceKey() const override { return QStringLiteral("dev"); }
    int FirstPosition() const override { return 0; }
    TV730RootChoice Choices() const override { return TV730RootChoice::SerialPorts; }
    std::unique_ptr<TV730Alias> NewAlias(const QString& id) const override;
};

// netadapters.ini: the network adapters, sections "/links/netadapters/<n>",
// after the alias "0" "Произвольный" with no device name (any adapter).
class TV730NetAdaptersAliasList : public TV730AliasList
{
    V730_OBJECT_CLASS(TV730NetAdaptersAliasList, TV730AliasList)

public:
    using TV730AliasList::TV730AliasList;

    QString GetCaption() const override { return QStringLiteral("списка сетевых адаптеров"); }

protected:
    QString SectionPrefix() const override { return QStringLiteral("/links/netadapters/"); }
    QString DeviceKey() const override { return QStringLiteral("ipdev"); }
    int FirstPosition() const override { return 1; }
    TV730RootChoice Choices() const override { return TV730RootChoice::NetAdapters; }
    std::unique_ptr<TV730Alias> NewAlias(const QString& id) const override;
    void AddFixedAliases() override;
};

// The top-level list "links" with the two alias lists of the controller.
class TV730LinkList : public TV730TypedDynList
{
    V730_OBJECT_CLASS(TV730LinkList, TV730TypedDynList)

public:
    explicit TV730LinkList(const TV730Construction& construction);
    ~TV730LinkList() override;

    // A new link of the type, with the next Id.
    TV730CustomLink* Add(TV730LinkModel* model);
    // Null for a node of a class outside the link family.
    TV730CustomLink* GetItem(int index);
    TV730LinkModelList* GetModels();
    // Made and read on first use; owned by the list.
    TV730SerialPortAliasList& GetSerialPortAliases();
    TV730NetAdaptersAliasList& GetNetAdapterAliases();

    QString GetCaption() const override { return QStringLiteral("списка портов"); }

protected:
    void AfterLoad() override;

private:
    template <class T>
    T& aliases(std::unique_ptr<T>& list);

    std::unique_ptr<TV730SerialPortAliasList> m_serialPortAliases;
    std::unique_ptr<TV730NetAdaptersAliasList> m_netAdapterAliases;
};

// Registers the link classes for their type codes (0 to 5) and the link list
// by name; part of the model's start-up step.
void RegisterLinkClasses();
