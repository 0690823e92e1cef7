/*
 * Declares a window widget that is also the view its presenter drives, and that owns the four
 * objects behind it: host, model, presenter and search. The view overrides are private, so they
 * are reached through the interface and not through the window type. Code outside the class works
 * with the model, presenter and search through reference accessors, and with the controls through
 * public pointers that start null.
 */
#pragma once

#include "MassUpdatePresenter.h"

#include <QIcon>
#include <QWidget>

#include <functional>
#include <memory>

class IMassUpdateHost;
class QAction;
class QFrame;
class QLabel;
class QMenu;
class QPlainTextEdit;
class QSpinBox;
class QSplitter;
class QStackedWidget;
class QTabWidget;
class QToolBar;
class QToolButton;
class QTreeView;
class QsciScintilla;
class TDWSHelper;
class TMassUpdateModel;
class TMassUpdateSearch;
class TWindowRegistry;

// The mass-update window: the start page, then the controller list with its
// general log and, in the editor layout, the script page. A thin view: the
// runs are the model's, the other commands the presenter's.
class TfrmMassUpdate final : public QWidget, private IMassUpdateView
{
    Q_OBJECT
public:
    // Declared here but defined in a source file, so its construction order against statics of
    // other source files is not fixed. Don't read it from another static initializer.
    static const QString kClassName;

    // Takes the host over: the caller's pointer is empty after the move, and the host lives as
    // long as the window.
    explicit TfrmMassUpdate(std::unique_ptr<IMassUpdateHost> host, QWidget* parent = nullptr);
    // Must be defined where the host, model and search types are complete. They are only forward
    // declared here, and a unique_ptr cannot delete an incomplete type.
    ~TfrmMassUpdate() override;

    // These three accessors dereference without a check and hand out objects the window owns, so a
    // reference must not outlive the window.
    TMassUpdateModel& Model() { return *m_model; }
    TMassUpdatePresenter& Presenter() { return *m_presenter; }
    TMassUpdateSearch& Search() { return *m_search; }

    QToolBar* RzToolbar3 = nullptr;
    QAction* BtnNew = nullptr;
    QAction* BtnOpen = nullptr;
    QAction* ActionSave = nullptr;
    QStackedWidget* RzPageControlMain = nullptr;
    QWidget* TabSheetEmpty = nullptr;
    QWidget* TabSheetMain = nullptr;
    QWidget* PanelInfo = nullptr;
    QFrame* RzPanelInfo = nullptr;
    QLabel* Image1 = nullptr;
    QLabel* LabelInfo = nullptr;
    QToolButton* RzToolbarButton1 = nullptr;
    QToolBar* ToolBar1 = nullptr;
    QAction* ToolButtonEdit = nullptr;
    QTabWidget* RzPageControl1 = nullptr;
    QWidget* TabSheet1 = nullptr;
    QWidget* TabSheet2 = nullptr;
    QToolBar* RzToolbar1 = nullptr;
    QAction* BtnRunAll = nullptr;
    QAction* BtnRefresh = nullptr;
    QAction* ActionStop = nullptr;
    QAction* BtnCheckedOnly = nullptr;
    QSpinBox* RzSpinEditTries = nullptr;
    QAction* BtnRunSelected = nullptr;
    QSplitter* RzSplitter1 = nullptr;
    QTreeView* tlControllers = nullptr;
    QPlainTextEdit* MemoGeneral = nullptr;
    QToolBar* RzToolbar2 = nullptr;
    QAction* BtnRunScript = nullptr;
    QAction* BtnUtilities = nullptr;
    QLabel* LabelControllerName = nullptr;
    QSplitter* RzSplitter2 = nullptr;
    QsciScintilla* SynEditScpript = nullptr;
    QPlainTextEdit* MemoLogDWS = nullptr;
    QMenu* PopupMenuTlControllers = nullptr;
    QAction* N3 = nullptr;
    QAction* N6 = nullptr;
    QAction* N4 = nullptr;
    QAction* NNxls = nullptr;
    TDWSHelper* DWSHelper = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    // By Qt's rule, returning true stops the event before the watched object sees it.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // IMassUpdateView
    QWidget* DialogOwner() override { return this; }
    QString ScriptText() const override;
    void SetScriptText(const QString& text) override;
    int TriesValue() const override;
    void SetTriesValue(int tries) override;
    QList<int> SelectedRows() const override;
    void FocusList() override;
    void ShowState() override;
    void OpenLogViewer(const QString& path) override;

    void buildStartPage();
    void buildUpdatePage();
    void buildScriptPage();
    void buildEditor();
    void bindModel();
    bool editorKey(QEvent* event);
    void focusModelRow();

    // The order matters: members are destroyed in reverse, so search goes first and the host last,
    // and a later member may still use an earlier one in its destructor. All four are gone before
    // the QWidget base deletes the child widgets, so nothing those children do while dying may
    // reach them.
    std::unique_ptr<IMassUpdateHost> m_host;
    std::unique_ptr<TMassUpdateModel> m_model;
    std::unique_ptr<TMassUpdatePresenter> m_presenter;
    std::unique_ptr<TMassUpdateSearch> m_search;
    bool m_shown = false;
    bool m_closing = false;
};

// The picture of a row's result state (0..11; the running states turn).
QIcon MassUpdateStateIcon(int state);

// Registers "TfrmMassUpdate": each window gets a host of its own.
void RegisterMassUpdateWindow(TWindowRegistry& windows, std::function<std::unique_ptr<IMassUpdateHost>()> makeHost);
