#pragma once

#include <QString>

#include <memory>

class IV730ConfigRoot;
class TV730ClassInfo;
class TV730CustomModel;
class TV730CustomObject;

// What a persistent class of the model is created with. Every class takes the
// same record, so that one factory type serves every class reference.
struct TV730CreateParams
{
    IV730ConfigRoot* Root = nullptr;
    // The node's Id; for a list that belongs to a node, the owner node's Id.
    QString Id;
    // A node created by the user since its list was read.
    bool IsNew = false;
    // The class of the nodes a dynamic list creates.
    const TV730ClassInfo* NodeClass = nullptr;
    // The type description of a typed node.
    TV730CustomModel* Model = nullptr;
};

// The model's class reference: a class name, its parent's class reference
// and a factory. The sources table is keyed by class name and looked up along
// the parent chain; the type registries and the dynamic lists create their
// nodes through the factory. A class declares its reference with
// V730_OBJECT_CLASS; abstract classes have no factory.
class TV730ClassInfo
{
public:
    using TFactory = std::unique_ptr<TV730CustomObject> (*)(const TV730CreateParams& params);

    TV730ClassInfo(QString name, const TV730ClassInfo* parent, TFactory factory)
        : m_name(std::move(name)), m_parent(parent), m_factory(factory)
    {
    }
    TV730ClassInfo(const TV730ClassInfo&) = delete;
    TV730ClassInfo& operator=(const TV730ClassInfo&) = delete;

    const QString& Name() const { return m_name; }
    const TV730ClassInfo* Parent() const { return m_parent; }
    bool CanCreate() const { return m_factory != nullptr; }

    // True for this class and for every class below the ancestor.
    bool InheritsFrom(const TV730ClassInfo& ancestor) const;
    // A new, completed object of this class; null for a class without factory.
    std::unique_ptr<TV730CustomObject> Create(const TV730CreateParams& params) const;

private:
    QString m_name;
    const TV730ClassInfo* m_parent;
    TFactory m_factory;
};

// Declares the class reference of a class of the model; the first line of the
// class body. It leaves the access at public.
#define V730_OBJECT_CLASS(ClassName, ParentName)                                                           \
public:                                                                                                    \
    static const TV730ClassInfo& StaticClass()                                                             \
    {                                                                                                      \
        static const TV730ClassInfo info(QStringLiteral(#ClassName), &ParentName::StaticClass(),           \
                                         V730ClassFactory<ClassName>());                                   \
        return info;                                                                                       \
    }                                                                                                      \
    const TV730ClassInfo& ClassType() const override { return StaticClass(); }
