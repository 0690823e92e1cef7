/*
 * Keeps the tables that turn type codes and class names into class descriptions.
 * InitClassRegistries builds the tables and publishes them through the global pointers, the
 * families then fill them with Add and RegisterV730Class, and the rest of the model only looks
 * things up. The objects belong to one private TOwned instance, so the globals are plain views
 * that DoneClassRegistries sets back to null. The class descriptions themselves are held by
 * address and are never freed here.
 */
#include "V730ClassRegistry.h"

#include "V730ClassInfo.h"

#include <memory>

TV730NodeClassList* DeviceNodeClasses = nullptr;
TV730NodeClassList* LinkNodeClasses = nullptr;
TV730NodeClassList* SubSystemNodeClasses = nullptr;
TV730NodeClassList* SrvNodeClasses = nullptr;
TV730NodeClassList* ExportNodeClasses = nullptr;
TV730NodeClassList* SyncNodeClasses = nullptr;
TV730NodeClassList* AccountNodeClasses = nullptr;
TV730NodeClassList* PlcIINodeClasses = nullptr;
TV730NodeClassList* TimePlanNodeClasses = nullptr;
TV730ModelClassList* ModelListClasses = nullptr;

namespace {

// The registries in the order of the start-up step.
TV730NodeClassList** const kRegistries[] = {
    &DeviceNodeClasses, &LinkNodeClasses,    &SubSystemNodeClasses, &SrvNodeClasses,     &ExportNodeClasses,
    &SyncNodeClasses,   &AccountNodeClasses, &PlcIINodeClasses,     &TimePlanNodeClasses,
};

// The first name is the key compared with the list class's Name(), the second is looked up later
// by FindV730Class. Both must match the registered names letter for letter, or the lookup gives
// null.
const char* const kModelListRows[][2] = {
    {"TV730DeviceList", "TV730DeviceModelList"},       {"TV730LinkList", "TV730LinkModelList"},
    {"TV730SubSystemList", "TV730SubSystemModelList"}, {"TV730SrvList", "TV730SrvModelList"},
    {"TV730ExportList", "TV730ExportModelList"},       {"TV730SyncList", "TV730SyncModelList"},
    {"TV730AccountList", "TV730AccountModelList"},     {"TV730PlcIIList", "TV730PlcIIModelList"},
    {"TV730TimePlanList", "TV730TimePlanModelList"},
};

struct TOwned
{
    std::unique_ptr<TV730NodeClassList> registries[std::size(kRegistries)];
    std::unique_ptr<TV730ModelClassList> modelLists;
    std::map<QString, const TV730ClassInfo*> classes;
};

TOwned& owned()
{
    // Built on the first call, so RegisterV730Class works even before InitClassRegistries has run.
    static TOwned tables;
    return tables;
}

} // namespace

void TV730NodeClassList::Add(int code, const TV730ClassInfo& nodeClass)
{
    // Only the address is stored, so the description must outlive the table. A second Add for the
    // same code replaces the first.
    m_classes.insert_or_assign(code, &nodeClass);
}

const TV730ClassInfo* TV730NodeClassList::FindClass(int code) const
{
    const auto found = m_classes.find(code);
    return found == m_classes.end() ? nullptr : found->second;
}

const TV730ClassInfo* TV730NodeClassList::ChooseClass(int code, int defType) const
{
    // With 3 and 0 registered, code 7 and default type 3 give the class of 3; with default type 5
    // the search goes on to 0.
    for (int candidate : {code, defType, 0}) {
        if (const TV730ClassInfo* nodeClass = FindClass(candidate))
            return nodeClass;
    }
    return nullptr;
}

void TV730ModelClassList::Add(const QString& listClassName, const QString& modelListClassName)
{
    m_rows.insert_or_assign(listClassName, modelListClassName);
}

QString TV730ModelClassList::FindModelListClassName(const TV730ClassInfo& listClass) const
{
    const auto found = m_rows.find(listClass.Name());
    return found == m_rows.end() ? QString() : found->second;
}

const TV730ClassInfo* TV730ModelClassList::FindModelListClass(const TV730ClassInfo& listClass) const
{
    const QString name = FindModelListClassName(listClass);
    return name.isEmpty() ? nullptr : FindV730Class(name);
}

void RegisterV730Class(const TV730ClassInfo& info)
{
    owned().classes.insert_or_assign(info.Name(), &info);
}

const TV730ClassInfo* FindV730Class(const QString& name)
{
    const auto found = owned().classes.find(name);
    return found == owned().classes.end() ? nullptr : found->second;
}

void InitClassRegistries()
{
    // ModelListClasses is set last, so it marks a finished build. A repeated call returns here and
    // keeps the filled registries.
    if (ModelListClasses)
        return;
    TOwned& tables = owned();
    for (size_t i = 0; i < std::size(kRegistries); ++i) {
        tables.registries[i] = std::make_unique<TV730NodeClassList>();
        *kRegistries[i] = tables.registries[i].get();
    }
    tables.modelLists = std::make_unique<TV730ModelClassList>();
    for (const auto& row : kModelListRows)
        tables.modelLists->Add(QString::fromUtf8(row[0]), QString::fromUtf8(row[1]));
    ModelListClasses = tables.modelLists.get();
}

void DoneClassRegistries()
{
    TOwned& tables = owned();
    // Each global is cleared before its object is freed, so it never points to a deleted registry.
    for (size_t i = 0; i < std::size(kRegistries); ++i) {
        *kRegistries[i] = nullptr;
        tables.registries[i].reset();
    }
    ModelListClasses = nullptr;
    tables.modelLists.reset();
    tables.classes.clear();
}
