#pragma once

#include "IEC61850ServerModel.h"

#include <QString>
#include <QStringList>

#include <array>
#include <vector>

class TTagSetTable;

// The tabs of the server map editor, in their order.
enum class TIECTab { LogicalNode, DataSet, RCB, GOOSE, SUBGSE };

// What the server map editor asks the user; the window answers through the
// program's input box, error box and Yes/No question.
class IIECMapQuestions
{
public:
    virtual ~IIECMapQuestions() = default;
    // False when the user cancels; the value holds the answer otherwise.
    virtual bool InputText(const QString& caption, const QString& prompt, QString& value) = 0;
    virtual void ShowError(const QString& text) = 0;
    virtual bool AskYesNo(const QString& text) = 0;
};

// The fields of the RCB panel. DataSetIndex is the entry of the prepared
// data set list (-1: none).
struct TRCBFields
{
    int DataSetIndex = -1;
    QString RptId;
    qint64 ConfRev = 0;
    bool Buffered = false;
    qint64 BufTm = 0;
    qint64 IntgPd = 0;
    std::array<bool, 5> Triggers{};
    std::array<bool, 8> Options{};
};

struct TGOOSEFields
{
    int DataSetIndex = -1;
    QString GoID;
    qint64 ConfRev = 0;
    qint64 VlanPrio = 0;
    qint64 VlanId = 0;
    qint64 AppId = 0;
    // The "MAC адрес" text as typed.
    QString Mac;
    qint64 RetrStb = 0;
    qint64 RetrEvent = 0;
    qint64 RetrCnt = 0;
    int If = 0;
    bool Enable = false;
};

struct TSUBGSEFields
{
    int DataSetIndex = -1;
    qint64 ConfRev = 0;
    qint64 AppId = 0;
    int If = 0;
};

// One logical node of the data set tab's tree and its attribute names.
struct TIECNodeEntry
{
    QString Node;
    QStringList Attributes;
};

// The logic of the server map editor window: the model it edits, the
// selected item of each tab, the commands of the tabs and what their panels
// show and store. The logical-node grid is the tag set table handed in; the
// node shown keeps its attributes equal to the grid's rows.
class TIEC61850SlaveMapEditor
{
public:
    static constexpr qint64 kMaxNumber = 2147483647;
    static constexpr qint64 kMaxVlanPrio = 7;
    static constexpr qint64 kMaxVlanId = 4096;
    static constexpr qint64 kMaxAppId = 65535;
    static const QString kNodeField;    // "IECTag"
    static const QString kParentEntry;  // "LLN0"
    static const QString kUnfitNameText;
    static const QString kUnfitAttributeText;
    static const QString kUnfitSignalText;

    TIEC61850SlaveMapEditor(TTagSetTable& nodeTable, IIECMapQuestions& questions);
    ~TIEC61850SlaveMapEditor();
    TIEC61850SlaveMapEditor(const TIEC61850SlaveMapEditor&) = delete;
    TIEC61850SlaveMapEditor& operator=(const TIEC61850SlaveMapEditor&) = delete;

    // The grid's band "Список элементов": the attribute column and the
    // signal column, which also takes typed text.
    static void BuildColumns(TTagSetTable& table);

    TIEC61850ServerModel& Model() { return m_model; }
    bool LoadMap(const QString& text);
    // Posts the grid first.
    QString SaveMap();
    int ItemCount() const { return m_model.ItemCount(); }

    // Posts a pending edit of the grid, then fills what the tab shows from
    // the model and selects its first item when none is selected yet.
    void PrepareTab(TIECTab tab);
    QStringList Names(TIECTab tab) const;
    // -1 while nothing is selected (the panel is hidden).
    int Selected(TIECTab tab) const { return m_selected[size_t(tab)]; }
    void Select(TIECTab tab, int index);

    // "Добавить" of data sets, RCBs, GOOSE and SUBGSE: asks the name; false
    // when nothing was added.
    bool AddItem(TIECTab tab);
    bool RenameItem(TIECTab tab);
    // Asks first; false when nothing was deleted.
    bool DeleteItem(TIECTab tab);

    // ---- Logical Node tab --------------------------------------------------
    // The "Добавить" menu, rebuilt when the tab is prepared and after every
    // addition.
    const QStringList& NodeMenu() const { return m_nodeMenu; }
    void AddNode(const QString& name);
    TLogicalNode* ShownNode() const { return m_shownNode; }
    // The "Режим" list position of the shown node (Mode - 1).
    int NodeModeIndex() const;
    void SetNodeModeIndex(int index);
    // The attribute names of the shown node's class: the grid's popup menu
    // and the drop-down of the grid's "Добавить".
    const QStringList& AttributeMenu() const;
    // The grid's "Добавить" (empty) or one of its drop-down (the attribute).
    void AddAttributeRow(const QString& attribute);
    void DeleteAttributeRow();
    // The popup menu: the attribute of the current row, or a new row when
    // the grid is empty.
    void ChooseAttribute(const QString& attribute);
    // Enclosed in single quotes unless already there.
    static QString QuotedSignal(const QString& text);

    // ---- Data Set tab ------------------------------------------------------
    // Rebuilt when the tab is prepared.
    const std::vector<TIECNodeEntry>& NodeTree() const { return m_nodeTree; }
    TIECDataSet* ShownDataSet() const;
    // "Previous Record": node "." attribute joins the data set unless there.
    void AddMember(const QString& node, const QString& attribute);
    // "Next Record".
    void RemoveMember(int index);
    // "Up" (-1) and "Down" (+1): the member's new place (it stays put at the
    // ends).
    int MoveMember(int index, int step);

    // ---- RCB, GOOSE and SUBGSE tabs ----------------------------------------
    // The "DataSet" entries of the tab, set when it is prepared.
    const QStringList& DataSetChoices(TIECTab tab) const { return m_dataSetChoices[size_t(tab)]; }
    TRCBFields RCBFields() const;
    void StoreRCB(const TRCBFields& fields);
    TGOOSEFields GOOSEFields() const;
    // DstAddr only when the "MAC адрес" text passes the check.
    void StoreGOOSE(const TGOOSEFields& fields);
    // "5-й байт" (byte 5) or "6-й байт" (byte 6): a hexadecimal text becomes
    // those two characters of the address and the panel is stored; false,
    // storing nothing, for any other text.
    bool SetMacByte(TGOOSEFields& fields, int byte, const QString& text);
    TSUBGSEFields SUBGSEFields() const;
    void StoreSUBGSE(const TSUBGSEFields& fields);

private:
    struct TKindTexts;
    static const TKindTexts& textsOf(TIECTab tab);
    bool nameTaken(TIECTab tab, const QString& name) const;
    bool askName(TIECTab tab, const QString& caption, const QString& prompt, QString& name);
    void renameReferences(const QString& from, const QString& to);
    void addItem(TIECTab tab, const QString& name);
    void deleteItem(TIECTab tab, int index);
    void showNode(int index);
    void syncNode();
    bool typeAttribute(const QString& fieldName, const QString& text);
    bool typeSignal(const QString& text);
    QString dataSetOf(TIECTab tab, int index) const;
    int dataSetIndex(TIECTab tab, const QString& name) const;
    template <class T>
    T* selectedItem(const TIECItemList<T>& list, TIECTab tab) const;

    TTagSetTable& m_table;
    IIECMapQuestions& m_questions;
    TIEC61850ServerModel m_model;
    std::array<int, 5> m_selected{-1, -1, -1, -1, -1};
    std::array<QStringList, 5> m_dataSetChoices;
    QStringList m_nodeMenu;
    std::vector<TIECNodeEntry> m_nodeTree;
    TLogicalNode* m_shownNode = nullptr;
};
