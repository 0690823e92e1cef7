#pragma once

#include "Global.h"

#include <QWidget>

#include <memory>

class QAction;
class QMenu;
class THeaderPanel;
class TTagListEditor;
class TV730Config;
class TframeTags;

// The tag list window: signals switched on and off, described and given
// default values, user signals and pair conversions (mode 0, "Список
// тегов"); or calculated and logic signals (mode 1, "Параметры расчета").
// A thin view over TTagListEditor and the tag tree frame.
class TfrmTags final : public QWidget, public IChildFormCommands
{
    Q_OBJECT

public:
    TfrmTags(TV730Config& config, int mode, QWidget* owner = nullptr);
    ~TfrmTags() override;

    // False when the first load failed; the window is then of no use.
    bool Loaded() const { return m_loaded; }
    TTagListEditor& Editor() const { return *m_editor; }
    TframeTags* Frame() const { return m_frame; }
    THeaderPanel* pnlTop() const { return m_header; }
    QMenu* mnuAdd() const { return m_addMenu; }
    QAction* mnuDelete() const { return m_deleteAction; }
    QAction* mnuCancelEdits() const { return m_cancelAction; }

    // IChildFormCommands
    void Refresh() override;
    void Write() override;
    void SaveAs(TChildSaveFormat) override {}
    void Print() override {}
    void Preview() override {}

    void AddSignal(int typeIndex);
    void DeleteSignal();
    // A plain left click on the current editable cell opens its editor;
    // true when one opened.
    bool OpenEditorOnClick(const QPoint& at, Qt::MouseButton button, Qt::KeyboardModifiers modifiers);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void buildColumns();
    void buildMenu();
    void updateMenu();
    void afterLoad();

    TframeTags* m_frame;
    THeaderPanel* m_header;
    std::unique_ptr<TTagListEditor> m_editor;
    QMenu* m_addMenu = nullptr;
    QAction* m_deleteAction = nullptr;
    QAction* m_cancelAction = nullptr;
    bool m_loaded = false;
};

// A tag list window of the current configuration in the mode ("0" or "1"),
// not yet placed; null without a configuration or when its first load
// failed (the load showed why).
QWidget* OpenTagList(const QString& mode);
