#pragma once

#include "FSFileList.h"
#include "FilePanelModel.h"
#include "ShortCutHooker.h"

#include <functional>
#include <memory>

class QAbstractItemView;
class QAction;
class QActionGroup;
class QComboBox;
class QDropEvent;
class QListView;
class QMenu;
class QMimeData;
class QStackedWidget;
class QToolButton;
class QTreeView;

// The panel paths. On Linux the local side and the controller both use "/"
// with a trailing "/"; the drive list is the marker "\" that the local
// adapter lists, and the root "\" confines nothing.
namespace FilePanelPaths {

inline const QString DriveList = QStringLiteral("\\");

// Trimmed, "." and ".." resolved (".." above the top is dropped), with a
// trailing "/"; empty, "\" or nothing left gives the drive list.
QString Normalize(const QString& path);
// The folder above: the path without its trailing separator cut after its
// last "/"; empty (the root) when none is left.
QString Parent(const QString& path);
// What opening an entry of the folder opens: in the drive list a drive opens
// as its name (a mount path) and a folder as "/" and its name; elsewhere the
// folder path and the name.
QString Entry(const QString& folder, const TFileInfo& entry);

} // namespace FilePanelPaths

// One folder of a file system reached through an adapter: a path box with
// its history, the entries in four view styles, sorting by column, keyboard
// and mouse navigation, dragging between two panels, and events for the
// window that holds the panel. It can be confined to a root folder.
class TframeFiles final : public TV730Frame
{
public:
    enum TViewStyle { vsIcon, vsList, vsReport, vsSmallIcon };

    static constexpr int kPathHistoryLimit = 20;

    // The events; each receives the panel as sender.
    // Whether an entry is shown (all are without a handler).
    std::function<bool(TframeFiles& sender, const TFileInfo& record)> OnFilterFile;
    // A file (not a folder or drive) was opened by double click or Enter.
    std::function<void(TframeFiles& sender, TFileInfo& record)> OnOpenFile;
    // The selection changed: the selected file's record, or null for a
    // folder, a drive or no selection.
    std::function<void(TframeFiles& sender, TFileInfo* record)> OnSelectFile;
    // A drag begins; the handler may fill the data the drag carries.
    std::function<void(TframeFiles& sender, QMimeData& data)> OnStartFilesDrag;
    // Entries of another panel were dropped here, on the record or beside
    // every entry (null).
    std::function<void(TframeFiles& sender, TFileInfo* record)> OnDropFiles;

    TframeFiles(QWidget* parent, std::shared_ptr<IFSAdapter> adapter);
    ~TframeFiles() override;

    QString CurrentPath() const { return m_currentPath; }
    QString RootPath() const { return m_rootPath; }
    const TFileList* Listing() const { return m_listing.get(); }
    TFilePanelModel& Model() const { return *m_model; }

    // The root becomes the path (normalised), and is opened.
    void SetRootFolder(const QString& path);
    // Lists the folder (outside the root: the root) and shows it. A failure
    // asks whether to try again; giving up keeps the folder shown before.
    void OpenFolder(const QString& path, bool refresh);
    // Lists the path box's text again, refreshed.
    void ReloadFolder();
    void SetCurrentPath(const QString& path);
    void FillListView();
    // Selects and focuses the entry whose caption is the name: one with the
    // same letters wins, else the first that differs in case only, looked
    // for from the second entry round to the first. Without one nothing
    // stays selected.
    void SelectFile(const QString& name);
    TFileInfo* GetSelectedFile() const;
    // The records stay the panel's: the list must not own them.
    void GetSelectedFiles(TFileList& list) const;
    bool GetMultiSelect() const;
    void SetMultiSelect(bool on);
    bool HasFocus() const;

    TViewStyle ViewStyle() const { return m_viewStyle; }
    void SetViewStyle(TViewStyle style);
    // The path history, newest first.
    QStringList PathHistory() const;

    // Dragging over the list is accepted only from the list of another panel.
    bool AcceptsDragFrom(const QObject* source) const;

    // The controls, for the window and for tests.
    QComboBox* cmbPath = nullptr;
    QToolButton* btnUp = nullptr;
    QToolButton* btnUpdate = nullptr;
    QTreeView* lvFilesReport = nullptr;
    QListView* lvFilesIcons = nullptr;
    QMenu* mnuFiles = nullptr;
    QAction* actRefresh = nullptr;
    QAction* actBack = nullptr;

    // The view of the current style.
    QAbstractItemView* ActiveView() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildControls();
    void BuildMenu();
    void GoUp();
    void OpenEntry(const QModelIndex& index);
    void ColumnClick(int column);
    void SelectionChanged();
    void StartDrag(QAbstractItemView& view, Qt::DropActions actions);
    bool HandleDrop(QAbstractItemView& view, QDropEvent& event);
    bool ListFolder(const QString& path, bool refresh, std::unique_ptr<TFileList>& listing);

    std::shared_ptr<IFSAdapter> m_adapter;
    std::unique_ptr<TFileList> m_listing;
    TFilePanelModel* m_model = nullptr;
    QStackedWidget* m_views = nullptr;
    QActionGroup* m_styleGroup = nullptr;
    QString m_currentPath;
    QString m_rootPath = FilePanelPaths::DriveList;
    TViewStyle m_viewStyle = vsReport;
};
