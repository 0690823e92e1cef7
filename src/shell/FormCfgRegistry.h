#pragma once

#include "CfgRegistry.h"

#include <QDialog>
#include <QStyledItemDelegate>

#include <functional>

class QAction;
class QPushButton;
class QTreeView;
class TControllerList;

// The cells of the registry tree: the type column's drop-down of the
// controller types with their pictures, and the access and date columns'
// edit button at the right of a controller's cell.
class TCfgRegistryDelegate final : public QStyledItemDelegate
{
    Q_OBJECT

public:
    explicit TCfgRegistryDelegate(bool buttons, QObject* parent = nullptr);

    // The button's place in a cell of the given rectangle.
    static QRect ButtonRect(const QRect& cell);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;

signals:
    void ButtonClicked(const QModelIndex& index);

private:
    bool hasButton(const QModelIndex& index) const;

    bool m_buttons;
};

// The configuration registry window ("Реестр конфигураций"): the registry
// as a tree sorted by the clicked column, the action buttons and the tree's
// popup menu. Its logic is TCfgRegistry; the window forwards clicks and
// closes with the result a command gives.
class TfrmCfgRegistry final : public QDialog
{
    Q_OBJECT

public:
    static constexpr int kChoiceWidth = 520;

    TfrmCfgRegistry(QWidget* owner, const QString& filter, bool choiceMode, TControllerList& registry);
    ~TfrmCfgRegistry() override;

    TCfgRegistry& Presenter() { return m_presenter; }
    QTreeView* Tree() const { return m_tree; }
    QPushButton* Button(int result) const;
    QPushButton* OKButton() const { return m_ok; }
    QAction* Action(const QString& name) const;

    // The stored sort, applied before the window is shown.
    void SetSort(int column, Qt::SortOrder order);
    // The tree's top and focused rows in tree order, -1 for none.
    int TopRowIndex() const;
    int FocusedRowIndex() const;

    // "Отмена", Escape and closing the window: result 2.
    void reject() override;

private:
    void createTree();
    void createButtons();
    void createMenu(bool choiceMode);
    void updateButtons();
    // Runs a command; a result above 0 closes the window with it.
    void closeWith(const std::function<int()>& command);
    void guarded(const std::function<void()>& command);

    TCfgRegistry m_presenter;
    QTreeView* m_tree = nullptr;
    QPushButton* m_remote = nullptr;
    QPushButton* m_local = nullptr;
    QPushButton* m_synchronize = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_cancel = nullptr;
};

// Runs the entry properties dialog on the controller: 1 or 6 when applied,
// 2 when cancelled.
int ExecuteControllerProperties(QWidget* owner, TController& controller);
// Runs the registry window in the file choice mode; false when no file was
// chosen.
bool ChooseRegistryFile(QWidget* owner, TControllerList& registry, const QString& filter, QString& id,
                        QString& name);
