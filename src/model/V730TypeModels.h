#pragma once

#include "V730Nodes.h"

#include <QStringList>

#include <memory>
#include <vector>

class TV730IniFile;
class TV730NodeClassList;
class TV730TypedDynListNode;

// Formats a pattern of the installation's templates and tag models with the
// node's Id as its one text argument: "%s" stands for the Id and "%%" for a
// "%". Any other directive, a second "%s" or a lone "%" makes the formatting
// fail (false, result untouched). The text never reaches a printf-style
// routine: the files are outside data.
bool FormatWithId(const QString& pattern, const QString& id, QString& result);

// A configuration template: the INI text with which a node of a type starts
// (its section headers carry "%s" for the node's Id). Its Id is the template's
// file name below the family's local type folder; it is only ever read.
class TV730CfgModel : public TV730Node
{
    V730_OBJECT_CLASS(TV730CfgModel, TV730Node)

public:
    explicit TV730CfgModel(const TV730Construction& construction);
    ~TV730CfgModel() override;

    // The template, loaded on first use (a missing or unreadable file raises
    // the object base's load failure); null for a template without a file.
    TV730IniFile* GetIni();

    bool LoadFromFile() override;
    // Templates are installation data: storing does nothing.
    bool StoreToFile() override { return true; }

private:
    std::unique_ptr<TV730IniFile> m_ini;
};

// The signals that a type declares: name patterns ("%s" for the node's Id),
// each with a flag word. Its file lies beside its type list's types.ini and is
// read on first use.
class TV730TagModel : public TV730Node
{
    V730_OBJECT_CLASS(TV730TagModel, TV730Node)

public:
    explicit TV730TagModel(const TV730Construction& construction);

    // The folder of the type list's types.ini; the file is the one named Id
    // in it (none for an Id that is not a plain name).
    void SetFolder(const QString& folder);
    const QString& FileName() const { return m_file; }

    int GetCount();
    QString GetPattern(int index);
    int GetFlags(int index);
    // The signal state of pattern index: for the template node (no Id) 1 (on)
    // with flag bit 0, else 3 (off); for a node with an Id 2 (on by type) with
    // bits 0 and 1, else 0 (not set).
    int GetState(int index, bool forTemplate);

    // Reads the lines of section "/Tags".
    bool LoadFromIniFile(TV730IniFile& ini) override;
    bool StoreToFile() override { return true; }

protected:
    // Not from the sources table: the file follows its type list's folder.
    void ResolveSources() override {}
    bool GetPublished(const QString& name, QVariant& value) override;

private:
    struct TPattern
    {
        QString Pattern;
        int Flags = 1;
    };

    const TPattern& pattern(int index);
    void ensureRead();

    QString m_file;
    bool m_read = false;
    std::vector<TPattern> m_patterns;
};

// The shared templates and tag models of one type list, found by name.
class TV730CfgModelList : public TV730List
{
    V730_OBJECT_CLASS(TV730CfgModelList, TV730List)

public:
    using TV730List::TV730List;
};

class TV730TagModelList : public TV730List
{
    V730_OBJECT_CLASS(TV730TagModelList, TV730List)

public:
    using TV730List::TV730List;
};

// A type description of one family of typed nodes: what a type code of the
// list files means, which controller program serves it, its template and tag
// model, and which node class represents it (through the family's registry).
// Its Id is the number of its section in the family's types.ini.
class TV730CustomModel : public TV730Node
{
    V730_OBJECT_CLASS(TV730CustomModel, TV730Node)

public:
    explicit TV730CustomModel(const TV730Construction& construction);
    ~TV730CustomModel() override;

    int RootType() const { return m_rootType; }
    // The code the registry maps to a node class ("type" of types.ini).
    int TypeCode() const { return m_typeCode; }
    int DefType() const { return m_defType; }
    const QString& Description() const { return m_description; }
    const QString& ProgramName() const { return m_programName; }
    bool SingleAgent() const { return m_singleAgent; }
    TV730CfgModel* CfgModel() const { return m_cfgModel; }
    TV730TagModel* TagModel() const { return m_tagModel; }
    // The shared objects of the type list (not owned).
    void SetCfgModel(TV730CfgModel* cfgModel) { m_cfgModel = cfgModel; }
    void SetTagModel(TV730TagModel* tagModel) { m_tagModel = tagModel; }

    // The family's registry; null for a description of no family.
    virtual TV730NodeClassList* NodeClasses() const = 0;

    // A node of this type: the class of the type code, else of DefType, else
    // of code 0; null when the registry has none. A node without an Id (a
    // template node) is loaded at once from the type's template.
    std::unique_ptr<TV730TypedDynListNode> CreateNode(const QString& id, bool isNew);
    // The type's template node, made once and kept.
    TV730TypedDynListNode* GetPrototype();

    // Reads the keys of the description's section of types.ini.
    bool ReadListEntry(const TV730IniFile& ini, const QString& section) override;
    // Only the keys that every family's descriptions share: "roottype",
    // "type", "deftype" and "description".
    void ReadTypeKeys(const TV730IniFile& ini, const QString& section);

protected:
    bool GetPublished(const QString& name, QVariant& value) override;

private:
    int m_rootType = -1;
    int m_typeCode = -1;
    int m_defType = -1;
    QString m_description;
    QString m_programName;
    bool m_singleAgent = false;
    TV730CfgModel* m_cfgModel = nullptr;
    TV730TagModel* m_tagModel = nullptr;
    std::unique_ptr<TV730TypedDynListNode> m_prototype;
};

// The type descriptions of one family, read from the family's local
// types.ini (never from or to the controller), with the templates and tag
// models they share.
class TV730CustomModelList : public TV730List
{
    V730_OBJECT_CLASS(TV730CustomModelList, TV730List)

public:
    explicit TV730CustomModelList(const TV730Construction& construction);
    ~TV730CustomModelList() override;

    // The classes of the family's descriptions and templates.
    virtual const TV730ClassInfo& ModelClass() const = 0;
    virtual const TV730ClassInfo& CfgModelClass() const = 0;

    TV730CustomModel* FindModel(const QString& id);
    TV730CustomModel* GetModel(int index);
    // The description "0" made at every load; null before loading.
    TV730CustomModel* DefaultModel() const { return m_defaultModel.get(); }
    TV730CfgModelList& GetCfgModels();
    TV730TagModelList& GetTagModels();
    // The distinct program names of the types, sorted.
    const QStringList& GetProgramNames();
    // A node of the default type without a description: an entry of the list
    // file whose type nobody describes; null for a list without default type.
    std::unique_ptr<TV730TypedDynListNode> CreateUntypedNode(const QString& id);

    // Every section "<Section><number>" is a description, except the
    // export family's 8 and those served by the "stub" program.
    bool LoadFromIniFile(TV730IniFile& ini) override;
    // Type descriptions are never written.
    bool StoreToFile() override { return false; }

protected:
    // The shared template of the name, made and kept on first use.
    TV730CfgModel* cfgModelNamed(const QString& name);
    std::unique_ptr<TV730CustomModel> newModel(const QString& id) const;

private:
    void readModel(const TV730IniFile& ini, const QString& section, const QString& id);
    TV730TagModel* tagModelNamed(const QString& name);

    std::unique_ptr<TV730CustomModel> m_defaultModel;
    QStringList m_programNames;
    std::unique_ptr<TV730CfgModelList> m_cfgModels;
    std::unique_ptr<TV730TagModelList> m_tagModels;
};
