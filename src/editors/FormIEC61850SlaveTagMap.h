/*
 * Declares the dialog that stands between the user and TIEC61850SlaveMapEditor, which it owns and
 * for which it answers questions through a private interface. A caller constructs it, loads a map,
 * runs the dialog and takes the text back with SaveMap. Each tab has its common widgets in one
 * entry of m_tabs, while the controls special to a tab lie in their own members. The accessors
 * hand out widgets that stay owned by the window.
 */
#pragma once

#include "IEC61850SlaveMapEditor.h"

#include <QDialog>

#include <array>
#include <memory>

class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QPushButton;
class QSpinBox;
class QTabWidget;
class QToolButton;
class QTreeWidget;
class TfrmTagSet;
class TV730Config;

// The IEC 61850 server map editor of an export: the logical nodes and the
// signals behind their attributes, data sets, report control blocks, GOOSE
// control blocks and GOOSE subscriptions, one tab each. The logic is the
// editor's; the window shows it and forwards the user's changes. OK is never
// refused.
class TfrmIEC61850SlaveTagMap final : public QDialog, private IIECMapQuestions
{
    Q_OBJECT

public:
    // The configuration is handed to the grid, which loads its tags from it during construction.
    TfrmIEC61850SlaveTagMap(QWidget* owner, TV730Config* config);
    ~TfrmIEC61850SlaveTagMap() override;

    // The reference is valid only as long as the window, which owns the editor.
    TIEC61850SlaveMapEditor& Editor() { return *m_editor; }
    // Passes on the editor's result. The lists and panels are filled later, by showEvent or
    // PrepareTab.
    bool LoadMap(const QString& text);
    QString SaveMap() { return m_editor->SaveMap(); }
    int ItemCount() const { return m_editor->ItemCount(); }

    // The parts the user works with, for the tests that drive the window.
    QTabWidget* RzPageControl1() const { return m_pages; }
    QListWidget* NameList(TIECTab tab) const { return m_tabs[size_t(tab)].List; }
    QWidget* Panel(TIECTab tab) const { return m_tabs[size_t(tab)].Panel; }
    QToolButton* AddButton(TIECTab tab) const { return m_tabs[size_t(tab)].Add; }
    QAction* DeleteAction(TIECTab tab) const { return m_tabs[size_t(tab)].Delete; }
    // Null for the logical node tab, which has no rename button.
    QToolButton* RenameButton(TIECTab tab) const { return m_tabs[size_t(tab)].Rename; }
    QMenu* NodeMenu() const { return m_nodeMenu; }
    TfrmTagSet* LNTagSet() const { return m_grid; }
    QLabel* LabelLNName() const { return m_nodeName; }
    QComboBox* ComboBoxLNMode() const { return m_mode; }
    QToolButton* GridAddButton() const { return m_gridAdd; }
    QAction* GridDeleteAction() const { return m_gridDelete; }
    QMenu* GridAttributeMenu() const { return m_gridAddMenu; }
    QMenu* GridPopupMenu() const { return m_gridPopup; }
    QTreeWidget* TreeViewLN() const { return m_tree; }
    QListWidget* ListBoxDSItems() const { return m_members; }
    // Index 0 adds a member, 1 removes it, 2 moves it up and 3 moves it down. An index outside 0
    // to 3 throws std::out_of_range.
    QPushButton* DataSetButton(int index) const { return m_memberButtons.at(size_t(index)); }

    // Filled once by buildRCBPanel; before that the pointers are null.
    struct TRCBControls
    {
        QComboBox* Parent = nullptr;
        QLineEdit* RptId = nullptr;
        QComboBox* DataSet = nullptr;
        QSpinBox* ConfRev = nullptr;
        QCheckBox* Buffered = nullptr;
        QSpinBox* BufTm = nullptr;
        QSpinBox* IntgPd = nullptr;
        // The sizes of both arrays must match those in TRCBFields, because showPanel and storeRCB
        // walk the two side by side with one index.
        std::array<QCheckBox*, 5> Triggers{};
        std::array<QCheckBox*, 8> Options{};
    };
    // Public also because a free function in the source file reads the panel through it.
    struct TGOOSEControls
    {
        QComboBox* Parent = nullptr;
        QLineEdit* GoID = nullptr;
        QComboBox* DataSet = nullptr;
        QSpinBox* ConfRev = nullptr;
        QSpinBox* VlanPrio = nullptr;
        QSpinBox* VlanId = nullptr;
        QSpinBox* AppId = nullptr;
        QLineEdit* Mac = nullptr;
        // These two repeat the last two bytes of Mac and are not stored on their own: typing here
        // changes the text of Mac.
        QLineEdit* Byte5 = nullptr;
        QLineEdit* Byte6 = nullptr;
        QSpinBox* RetrStb = nullptr;
        QSpinBox* RetrEvent = nullptr;
        QSpinBox* RetrCnt = nullptr;
        QComboBox* If = nullptr;
        QCheckBox* Enable = nullptr;
    };
    // Has no identifier, address or timing controls, unlike the GOOSE panel.
    struct TSUBGSEControls
    {
        QComboBox* Parent = nullptr;
        QComboBox* DataSet = nullptr;
        QSpinBox* ConfRev = nullptr;
        QSpinBox* AppId = nullptr;
        QComboBox* If = nullptr;
    };
    const TRCBControls& RCB() const { return m_rcb; }
    const TGOOSEControls& GOOSE() const { return m_goose; }
    const TSUBGSEControls& SUBGSE() const { return m_subgse; }

    // What a click on the tab does: the grid posted, the tab prepared.
    void PrepareTab(TIECTab tab);

protected:
    // Fills the tabs from the editor and centres the window on its owner.
    void showEvent(QShowEvent* event) override;

private:
    // The widgets the tabs have in common. nameBox sets Rename and NameBox, buildTab the others,
    // so for the logical node tab those two stay null and must be tested before use.
    struct TTabParts
    {
        QListWidget* List = nullptr;
        QToolButton* Add = nullptr;
        QAction* Delete = nullptr;
        QToolButton* Rename = nullptr;
        QLineEdit* NameBox = nullptr;
        QWidget* Panel = nullptr;
    };

    // The three answers to the editor's questions. They are private, as is the base, so only the
    // editor reaches them, through the interface it was given.
    bool InputText(const QString& caption, const QString& prompt, QString& value) override;
    void ShowError(const QString& text) override;
    bool AskYesNo(const QString& text) override;

    QWidget* buildTab(TIECTab tab, QWidget* panel);
    QWidget* buildNodePanel();
    QWidget* buildDataSetPanel();
    QWidget* buildRCBPanel();
    QWidget* buildGOOSEPanel();
    QWidget* buildSUBGSEPanel();
    // Must be called before the tab's name row is laid out, which reads the button it stores.
    QLineEdit* nameBox(TIECTab tab, QWidget* panel);
    QSpinBox* numberBox(QWidget* panel, int maximum);
    QComboBox* interfaceBox(QWidget* panel);
    // Every change of a panel's controls stores the panel, unless it is
    // being filled.
    void watch(QSpinBox* box, void (TfrmIEC61850SlaveTagMap::*store)());
    void watch(QCheckBox* box, void (TfrmIEC61850SlaveTagMap::*store)());
    void watch(QComboBox* box, void (TfrmIEC61850SlaveTagMap::*store)());
    void watch(QLineEdit* box, void (TfrmIEC61850SlaveTagMap::*store)());

    // Redraws list and panel; showPanel alone redraws just the panel, as after a choice in the
    // list.
    void showTab(TIECTab tab);
    void showPanel(TIECTab tab);
    void showNode();
    void showDataSet();
    void showMembers(int current);
    // To be called only while m_filling is set, since it changes the current entry of a watched
    // box.
    void fillDataSets(QComboBox* box, TIECTab tab, int index);
    void addMemberFromTree();
    void moveMember(int step);
    void storeRCB();
    void storeGOOSE();
    // The byte is counted from 1, so 5 and 6 are the last two of the six.
    void storeMacByte(int byte, const QString& text);
    void markMac();
    void storeSUBGSE();

    // Works on the table of m_grid, so it has to be destroyed before the grid; the destructor does
    // so explicitly.
    std::unique_ptr<TIEC61850SlaveMapEditor> m_editor;
    QTabWidget* m_pages = nullptr;
    // Indexed by the value of TIECTab.
    std::array<TTabParts, 5> m_tabs;
    // Set while a list or panel is being filled: the change signals of its
    // controls then store nothing.
    bool m_filling = false;

    QMenu* m_nodeMenu = nullptr;
    TfrmTagSet* m_grid = nullptr;
    QLabel* m_nodeName = nullptr;
    QComboBox* m_mode = nullptr;
    QToolButton* m_gridAdd = nullptr;
    QAction* m_gridDelete = nullptr;
    QMenu* m_gridAddMenu = nullptr;
    QMenu* m_gridPopup = nullptr;

    // Two levels: nodes at the top, their attributes below. Only an attribute can be added to the
    // data set.
    QTreeWidget* m_tree = nullptr;
    QListWidget* m_members = nullptr;
    // In the order of the indexes taken by DataSetButton.
    std::array<QPushButton*, 4> m_memberButtons{};

    TRCBControls m_rcb;
    TGOOSEControls m_goose;
    TSUBGSEControls m_subgse;
};
