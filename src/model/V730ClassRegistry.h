#pragma once

#include <QString>

#include <map>

class TV730ClassInfo;

// The type registry of one family of typed nodes: the type code of a type
// description (key "type" of the family's types.ini) gives the node class.
class TV730NodeClassList
{
public:
    void Add(int code, const TV730ClassInfo& nodeClass);
    // The class registered for exactly this code, or null.
    const TV730ClassInfo* FindClass(int code) const;
    // The class of the code, else of the default type, else of code 0; null
    // when none of the three is registered (then no node is made).
    const TV730ClassInfo* ChooseClass(int code, int defType) const;
    int GetCount() const { return int(m_classes.size()); }

private:
    std::map<int, const TV730ClassInfo*> m_classes;
};

// The table from a top-level list class to the class of its list of type
// descriptions, by class names (case-sensitive).
class TV730ModelClassList
{
public:
    void Add(const QString& listClassName, const QString& modelListClassName);
    // The name registered for exactly this list class (no walk to ancestors);
    // empty when there is none.
    QString FindModelListClassName(const TV730ClassInfo& listClass) const;
    // That class among the registered classes (RegisterV730Class); null when
    // the row or the class is missing.
    const TV730ClassInfo* FindModelListClass(const TV730ClassInfo& listClass) const;
    int GetCount() const { return int(m_rows.size()); }

private:
    std::map<QString, QString> m_rows;
};

// The nine registries, the model-list table and the classes known by name,
// built by the model's start-up step (null before it and after its end).
// Each family fills its registry and registers its classes in that step.
extern TV730NodeClassList* DeviceNodeClasses;
extern TV730NodeClassList* LinkNodeClasses;
extern TV730NodeClassList* SubSystemNodeClasses;
extern TV730NodeClassList* SrvNodeClasses;
extern TV730NodeClassList* ExportNodeClasses;
extern TV730NodeClassList* SyncNodeClasses;
extern TV730NodeClassList* AccountNodeClasses;
extern TV730NodeClassList* PlcIINodeClasses;
extern TV730NodeClassList* TimePlanNodeClasses;
extern TV730ModelClassList* ModelListClasses;

// Makes a class findable by its name; a second class of the same name
// replaces the first.
void RegisterV730Class(const TV730ClassInfo& info);
const TV730ClassInfo* FindV730Class(const QString& name);

// Builds the registries (devices, links, subsystems, services, exports, time
// synchronisation, mail accounts, modem pools, schedules) and the model-list
// table; Done frees them and forgets the registered classes.
void InitClassRegistries();
void DoneClassRegistries();
