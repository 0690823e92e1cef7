#pragma once

#include <QList>
#include <QMetaObject>
#include <QPoint>
#include <QSize>
#include <QString>

class QWidget;
class TMassUpdateModel;
enum class TMassUpdateClose;
struct TExportTreeList;

// What the mass-update window's commands need of its widgets.
class IMassUpdateView
{
public:
    virtual ~IMassUpdateView() = default;

    // Owner of the boxes and file dialogs.
    virtual QWidget* DialogOwner() = 0;
    // The script editor's text; setting it counts as an edit.
    virtual QString ScriptText() const = 0;
    virtual void SetScriptText(const QString& text) = 0;
    // The tries spin edit (1 to 1000); setting it counts as an edit.
    virtual int TriesValue() const = 0;
    virtual void SetTriesValue(int tries) = 0;
    // The rows selected in the list.
    virtual QList<int> SelectedRows() const = 0;
    // Gives the list the keyboard.
    virtual void FocusList() = 0;
    // The presenter's state (layout, page, Save, switch, label) changed.
    virtual void ShowState() = 0;
    // Shows a local file in the read-only viewer.
    virtual void OpenLogViewer(const QString& path) = 0;
};

// The commands of the mass-update window that run no script on a
// controller: the layouts, creating, opening and saving a package, checking
// the script, clearing results, the marks, a controller's log and the export
// of the results. The runs themselves are the model's; this class hands them
// the script and the tries and keeps the Save state (the modified flag).
class TMassUpdatePresenter
{
public:
    static constexpr int kMinTries = 1;
    static constexpr int kMaxTries = 1000;
    static constexpr int kDefaultTries = 5;

    static const QString kNoScriptLine;
    static const QString kNothingFocused;

    TMassUpdatePresenter(TMassUpdateModel& model, IMassUpdateView& view);
    ~TMassUpdatePresenter();
    TMassUpdatePresenter(const TMassUpdatePresenter&) = delete;
    TMassUpdatePresenter& operator=(const TMassUpdatePresenter&) = delete;

    TMassUpdateModel& Model() { return m_model; }

    // ---- state the window shows ----
    bool EditorLayout() const { return m_editorLayout; }
    // The main page (false: the start page).
    bool MainPage() const { return m_mainPage; }
    // "Редактор..." on the start page.
    bool EditButtonShown() const;
    bool Modified() const { return m_modified; }
    // Save: something changed and no run goes on.
    bool SaveEnabled() const;
    bool ShowOnlyMarked() const { return m_onlyMarked; }
    const QString& ControllerLabel() const { return m_controllerLabel; }

    // Where the start page's panel goes inside its area: centred, each half
    // truncated toward zero.
    static QPoint CenteredPanelOrigin(QSize area, QSize panel);

    // ---- commands ----
    void FormShow();
    void ToolButtonEditClick();
    void BtnOpenClick();
    void BtnNewClick();
    // Writes the settings and the script when modified and a package is
    // known; true when nothing was left unsaved.
    bool SaveSettings();
    void BtnUtilitiesClick();
    void BtnRefreshClick();
    void BtnCheckedOnlyClick();
    void SetMarkOfSelected(bool marked);
    void N4Click();
    // False when nothing was written (cancelled or failed).
    bool NNxlsClick();
    void RzPageControl1TabClick();
    void BtnRunAllClick();
    void RunSelected(const QString& caption);
    void ActionStopExecute();
    // AfterRun while a script runs: the model frees the window afterwards;
    // Kept when the settings could not be saved.
    TMassUpdateClose FormClose();

    // The editor's text or the tries changed.
    void ScriptEdited();
    void TriesEdited();

    // The results list as the export sees it.
    TExportTreeList ExportList() const;

private:
    void setModified(bool modified);
    bool mayDropEdits(const QString& question);
    void showPackage();
    void handToModel();
    QString caption() const;

    TMassUpdateModel& m_model;
    IMassUpdateView& m_view;
    bool m_editorLayout = false;
    bool m_mainPage = false;
    bool m_editShown = false;
    bool m_modified = false;
    bool m_onlyMarked = false;
    bool m_loading = false;
    bool m_settingMarks = false;
    QString m_controllerLabel;
    QMetaObject::Connection m_markWatch;
};
