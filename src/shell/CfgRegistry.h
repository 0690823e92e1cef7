#pragma once

#include "CfgRegistryModel.h"

#include <QPersistentModelIndex>
#include <QString>

#include <functional>

class QWidget;
class TController;
class TControllerList;

// Results of the configuration registry window.
enum : int
{
    kCfgRegistryRemote = 1,      // configure the controller (also: a file chosen)
    kCfgRegistryCancel = 2,
    kCfgRegistryLocal = 6,       // edit the current stored configuration locally
    kCfgRegistrySynchronize = 7, // write it to the controller
};

// The logic of the configuration registry window: the tree of the registry
// (and, in the file choice mode, of the controllers' stored files), the
// buttons it allows, its commands and the results they close the window
// with. It works on the registry it is given; edits are saved at once. The
// window keeps the focused cell here and forwards clicks; a command's result
// 0 keeps the window open.
class TCfgRegistry
{
public:
    struct TButtons
    {
        bool OK = false;
        bool Remote = false;
        bool Local = false;
        bool Synchronize = false;
        bool Delete = false;
        bool FindNext = false;
    };

    static inline const QString kCaption = QStringLiteral("Реестр конфигураций");

    // choiceMode: the window picks a stored configuration whose extension is
    // the filter (any when empty).
    TCfgRegistry(TControllerList& registry, const QString& filter, bool choiceMode);

    TControllerList& Registry() const { return m_registry; }
    TCfgRegistryModel& Model() { return m_model; }
    bool ChoiceMode() const { return m_choiceMode; }
    const QString& SearchText() const { return m_searchText; }

    // The owner of the boxes and dialogs.
    void SetOwner(QWidget* owner) { m_owner = owner; }
    // The entry properties dialog on a controller: 1 or 6 when its values
    // were applied, 2 when cancelled.
    std::function<int(TController& controller)> EditEntry;
    // The window follows a focus the presenter moved (fill, search, add).
    std::function<void(const QModelIndex& index)> OnFocus;
    // The buttons may have changed.
    std::function<void()> OnButtons;

    // Fills the tree and focuses the registry's current entry.
    void Fill();
    QModelIndex Focused() const { return m_focused; }
    void SetFocused(const QModelIndex& index);
    TButtons Buttons() const;

    // The three action buttons and "ОК": the focused row's controller becomes
    // current with its file; the result to close with, 0 without a row.
    int Action(int result);
    int DoubleClick(const QModelIndex& index);
    // The access and date buttons of a controller row: 6 when the dialog
    // closed with 6 (the window closes too), else 0.
    int EntryButton(const QModelIndex& index);
    // "Добавить": 6 when the new entry's dialog closed with 6, else 0.
    int Add();
    void Delete();
    // "Найти" asks for the text; "Найти далее" searches again. False when
    // nothing matched or nothing was asked.
    bool Find();
    bool FindNext();
    // "Отмена": the registry's current entry is the one the window found.
    void Cancel();

    // The focused row in the file choice mode: the controller's id and the
    // stored file's base name.
    QString ChosenId() const;
    QString ChosenName() const;
    // A row's position in tree order, -1 for none.
    int AbsoluteIndex(const QModelIndex& index) const;

private:
    void addFolder(TCfgRegistryModel::TRow* parent, const QString& id, int depth);
    void addController(TCfgRegistryModel::TRow* parent, const QString& id);
    void addEntry(TCfgRegistryModel::TRow* parent, const QString& childId, const QString& folderId, int depth);
    void fillControllerRow(TCfgRegistryModel::TRow& row, const TController& controller) const;
    bool editCell(TCfgRegistryModel::TRow& row, int column, const QVariant& value);
    // Stored files that deleting the row's entry would delete.
    bool holdsStoredFiles(const TCfgRegistryModel::TRow& row) const;
    void focus(const QModelIndex& index);
    void buttonsChanged() const;

    TControllerList& m_registry;
    TCfgRegistryModel m_model;
    QString m_filter;
    bool m_choiceMode;
    QString m_searchText;
    QString m_initialCurrentId;
    QPersistentModelIndex m_focused;
    QWidget* m_owner = nullptr;
};
