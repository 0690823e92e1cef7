#pragma once

#include "FileManagerOperations.h"

#include <QWidget>

#include <memory>

class QAction;
class QMimeData;
class QSplitter;
class TframeFiles;
class TQVFSAdapter;

// The file manager "Менеджер файлов": the PC's file system on the left, the
// controller's on the right. Files go across by dragging between the two
// panels or by F5 (from the panel with the focus to the other one's
// folder); each panel's menu makes folders, creates files and deletes, and
// the controller's starts programs. The commands themselves are
// TFileManagerOperations'.
class TfrmFileManager final : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kInitialWidth = 604;
    static constexpr int kInitialHeight = 402;
    static constexpr int kInitialLeftPercent = 51;
    static constexpr int kMaxLeftPercent = 70;

    explicit TfrmFileManager(QWidget* parent = nullptr);
    ~TfrmFileManager() override;

    // Confines the controller panel to the folder and opens it.
    void SetControllerRoot(const QString& path);
    // F5: copies the selection of the panel with the focus.
    void FormKeyDown(int key);

    TFileManagerOperations& Operations() { return *m_operations; }
    TframeFiles* LocalPanel() const { return m_local; }
    TframeFiles* ControllerPanel() const { return m_controller; }
    // The controller panel's quick folders, in the order of its path box.
    static QStringList QuickFolders();

    QSplitter* spltFileManager = nullptr;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void addPanelItems(TframeFiles& panel);
    bool isController(const TframeFiles& panel) const { return &panel == m_controller; }
    TframeFiles* otherPanel(const TframeFiles& panel) const;
    void takeSelection(TframeFiles& panel);
    void PanelStartDrag(TframeFiles& panel, QMimeData& dragData);
    void PanelDragDrop(TframeFiles& target, TFileInfo* record);
    void copyTo(TframeFiles& target, TFileInfo* record);
    void PanelOpenFile(TframeFiles& panel, TFileInfo& record);
    void DeleteClick(TframeFiles& panel);
    void MakeFolderClick(TframeFiles& panel);
    void CreateFileClick(TframeFiles& panel);
    void ExecuteClick();
    void keepLeftPaneInBounds();
    // Runs a command, showing what it raised.
    void run(const std::function<void()>& command);

    std::shared_ptr<TQVFSAdapter> m_controllerFS;
    std::unique_ptr<TFileManagerOperations> m_operations;
    TframeFiles* m_local = nullptr;
    TframeFiles* m_controller = nullptr;
    TframeFiles* m_dragSource = nullptr;
    bool m_splitterPlaced = false;
};
