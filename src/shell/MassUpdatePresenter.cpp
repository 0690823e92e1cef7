/*
 * Turns the clicks and edits of the mass-update window into calls on the model and the package
 * files, and decides what the view shows. Handlers read the editor and the selection from the
 * view, act on the model, and end in ShowState when flags have changed. The model calls back
 * through functions the constructor installs, so it must outlive the presenter, whose destructor
 * removes them. Two guard flags, m_loading and m_settingMarks, keep changes made by the program
 * from counting as edits by the user. The script text has to be handed to the model before a run
 * starts.
 */
#include "MassUpdatePresenter.h"

#include "DateUtils.h"
#include "DialogService.h"
#include "ExportUtilsUnit.h"
#include "FileDialogs.h"
#include "FileUtils.h"
#include "Globalv.h"
#include "MassUpdateModel.h"
#include "MassUpdatePackage.h"
#include "MessageBoxes.h"
#include "SafePath.h"
#include "ScriptEngine.h"
#include "V730Exception.h"

#include <QDir>
#include <QFileInfo>
#include <QScopedValueRollback>

namespace {

const QString kPackageFilter = QStringLiteral("*.update|*.update");
const QString kPackageExt = QStringLiteral("update");
const QString kProposedPackage = QStringLiteral("mass.update");

QString quoted(const QString& path)
{
    return u'"' + path + u'"';
}

} // namespace

// Goes into the editor when a package's script cannot be read and when a package is new, so the
// user gets a one-statement script instead of an empty text.
const QString TMassUpdatePresenter::kNoScriptLine =
    QStringLiteral("UpdateIsFatalErrorExit('Не создан сценарий обновления!');");
const QString TMassUpdatePresenter::kNothingFocused = QStringLiteral("(ничего не выбрано)");

TMassUpdatePresenter::TMassUpdatePresenter(TMassUpdateModel& model, IMassUpdateView& view)
    : m_model(model), m_view(view), m_controllerLabel(kNothingFocused)
{
    m_model.SaveSettings = [this] { return SaveSettings(); };
    // Records the switch and repaints only; the rows are not refilled here, unlike in
    // BtnCheckedOnlyClick.
    m_model.ShowOnlyMarked = [this](bool on) {
        m_onlyMarked = on;
        m_view.ShowState();
    };
    // The argument is not needed: SaveEnabled asks the model for the current state when the view
    // repaints.
    m_model.ControlsEnabled = [this](bool) { m_view.ShowState(); };
    // A click in the "+" column is an edit of the settings; the two mark
    // items of the popup menu are not.
    m_markWatch = QObject::connect(&m_model, &QAbstractItemModel::dataChanged,
                                   [this](const QModelIndex&, const QModelIndex&, const QList<int>& roles) {
                                       // An empty role list, Qt's way of saying that everything
                                       // may have changed, does not count as an edit; the
                                       // check-state role has to be named.
                                       if (!m_settingMarks && roles.contains(Qt::CheckStateRole))
                                           setModified(true);
                                   });
}

// The callbacks and the connection capture this. The connection has no context object, so Qt would
// not end it by itself, and a later signal would reach a destroyed presenter.
TMassUpdatePresenter::~TMassUpdatePresenter()
{
    QObject::disconnect(m_markWatch);
    m_model.SaveSettings = nullptr;
    m_model.ShowOnlyMarked = nullptr;
    m_model.ControlsEnabled = nullptr;
}

// An 800x600 area and a 300x200 panel give (250, 200). A panel larger than the area gives a
// negative origin and overhangs on both sides.
QPoint TMassUpdatePresenter::CenteredPanelOrigin(QSize area, QSize panel)
{
    return {(area.width() - panel.width()) / 2, (area.height() - panel.height()) / 2};
}

bool TMassUpdatePresenter::EditButtonShown() const
{
    return m_editShown;
}

// During a run the button stays disabled even with unsaved edits; the edits keep their mark and
// can be saved once the controls are enabled again.
bool TMassUpdatePresenter::SaveEnabled() const
{
    return m_modified && m_model.ControlsAreEnabled();
}

QString TMassUpdatePresenter::caption() const
{
    return m_model.Caption;
}

// Keeps the presenter's flag and the model's copy equal. The view is refreshed even when the value
// stays the same, and FormShow and BtnOpenClick rely on that to show the other flags they have
// just set.
void TMassUpdatePresenter::setModified(bool modified)
{
    m_modified = modified;
    m_model.SettingsModified = modified;
    m_view.ShowState();
}

void TMassUpdatePresenter::showPackage()
{
    m_mainPage = true;
    m_view.ShowState();
}

void TMassUpdatePresenter::FormShow()
{
    m_model.FillControllerList(false, false);
    m_editorLayout = false;
    m_mainPage = false;
    m_model.EnableControls(true);
    // The edit button is offered in exclusive mode only, and ToolButtonEditClick hides it after
    // its first use until the next FormShow.
    m_editShown = ExclusiveMode;
    setModified(false);
}

void TMassUpdatePresenter::ToolButtonEditClick()
{
    if (!m_editShown)
        return;
    m_editShown = false;
    m_editorLayout = true;
    m_view.ShowState();
}

// Opening another package replaces the settings just as a new one does, so
// unsaved edits are never dropped without the same question.
bool TMassUpdatePresenter::mayDropEdits(const QString& question)
{
    // The question is skipped when no package is open, as SaveSettings would have no file to write
    // to, or when nothing was changed. Only Yes lets the caller go on.
    return m_model.PackageFile().isEmpty() || !m_modified
        || MessageBoxText(m_view.DialogOwner(), caption(),
                          QStringLiteral("Внимание! Настройки не сохранены и будут потеряны!\r\n\r\n") + question,
                          MB_ICONWARNING | MB_YESNO)
               == IDYES;
}

void TMassUpdatePresenter::BtnOpenClick()
{
    if (m_model.Running() || !mayDropEdits(QStringLiteral("Все-равно открыть другие?")))
        return;
    TFileDialogOptions options;
    options.InitialFolder = QDir::currentPath();
    options.DefaultExt = kPackageExt;
    options.Filter = kPackageFilter;
    // Starts as the current package and receives the chosen path; after a cancelled dialog nothing
    // has changed yet.
    QString file = m_model.PackageFile();
    if (!ExecuteFileDialog(m_view.DialogOwner(), options, file))
        return;
    {
        // Filling the editor and the tries field may be reported back as edits. The guard ends
        // with this block, and setModified(false) follows it.
        const QScopedValueRollback<bool> loading(m_loading, true);
        // Has to come before the fill and the log line, since the settings file and the package
        // folder follow from this path.
        m_model.SetPackageFile(file);
        m_model.FillControllerList(false, true);
        const TMassUpdatePackage package(file);
        QString script;
        if (!package.LoadScript(script))
            script = kNoScriptLine;
        m_view.SetScriptText(script);
        m_view.SetTriesValue(package.ReadTries());
        m_model.LogGeneral(QStringLiteral("[LOAD] Загружены настройки ") + quoted(file));
        // The first fill took the marks from the settings with no filter; this one narrows the
        // list to the marked rows without reading the settings again.
        m_model.FillControllerList(true, false);
        // Must be true before the row count is tested, because BtnCheckedOnlyClick inverts it.
        // With no marked controller the count is 0, the flag turns false and the full list is
        // shown instead of an empty one.
        m_onlyMarked = true;
        if (m_model.rowCount() == 0)
            BtnCheckedOnlyClick();
    }
    m_mainPage = true;
    setModified(false);
}

void TMassUpdatePresenter::BtnNewClick()
{
    if (m_model.Running())
        return;
    if (!mayDropEdits(QStringLiteral("Все-равно создать новые?")))
        return;
    TFileDialogOptions options;
    options.Open = false;
    options.Title = QStringLiteral("Создайте каталог и сохраните в нем файл ") + kProposedPackage;
    options.InitialFolder = QDir::currentPath();
    options.DefaultExt = kPackageExt;
    options.Filter = kPackageFilter;
    QString file = kProposedPackage;
    if (!ExecuteFileDialog(m_view.DialogOwner(), options, file))
        return;
    // Tested before Create, so a refused folder gets no files.
    if (TMassUpdatePackage::IsProgramFolder(QFileInfo(file).absolutePath())) {
        MessageBoxText(m_view.DialogOwner(), caption(),
                       QStringLiteral("Внимание! Сначала надо создать НОВЫЙ КАТАЛОГ, и только ПОТОМ внтури него "
                                      "сохранять файл!"),
                       MB_ICONERROR | MB_OK);
        return;
    }
    try {
        // The files are created before the model learns the new path; a failure therefore leaves
        // the model's package, list and script untouched.
        TMassUpdatePackage(file).Create(TDateTime::Now());
    } catch (const EVX730Excetion& e) {
        // The package that was open stays open.
        MessageBoxText(m_view.DialogOwner(), caption(), e.Message(), MB_ICONERROR | MB_OK);
        return;
    }
    m_model.SetPackageFile(file);
    m_model.FillControllerList(false, false);
    // Set without the loading guard: Create writes no script file, so an edit reported by the view
    // here rightly marks the script as still to be saved.
    m_view.SetScriptText(kNoScriptLine);
    m_model.LogGeneral(QStringLiteral("[NEW] Созданы настройки ") + quoted(file));
    showPackage();
}

bool TMassUpdatePresenter::SaveSettings()
{
    // Nothing to save counts as success, also when no package is open; otherwise a caller would
    // take it for a failed save.
    if (!m_modified || m_model.PackageFile().isEmpty())
        return true;
    QStringList marked;
    for (int i = 0; i < m_model.rowCount(); ++i)
        if (m_model.Row(i).Mark == QLatin1String("True"))
            marked.append(m_model.Row(i).Name);
    const TMassUpdatePackage package(m_model.PackageFile());
    try {
        // The script first: a text the code page cannot hold changes
        // nothing on the disk.
        package.SaveScript(m_view.ScriptText());
        package.WriteSettings(TDateTime::Now(), m_view.TriesValue(), marked);
    } catch (const EVX730Excetion& e) {
        MessageBoxText(m_view.DialogOwner(), caption(), e.Message(), MB_ICONERROR | MB_OK);
        // The modified mark stays set, so the edits remain in the window and can be saved again
        // after the cause is removed.
        return false;
    }
    m_model.LogGeneral(QStringLiteral("[SAVE] Сохранены настройки ") + quoted(m_model.PackageFile()));
    setModified(false);
    return true;
}

void TMassUpdatePresenter::BtnUtilitiesClick()
{
    if (m_model.Running())
        return;
    // Compiles the editor's current text, saved or not, and runs nothing. The program object owns
    // the messages and has to live until they are logged.
    const std::unique_ptr<TScriptProgram> program = m_model.Engine().Compile(m_view.ScriptText());
    if (m_model.ClearScriptPane)
        m_model.ClearScriptPane();
    m_model.LogScript(QStringLiteral("Проверка сценария..."));
    if (program->Messages().empty()) {
        m_model.LogScript(QStringLiteral("Скомпилировано без ошибок."));
        return;
    }
    // Any message leads here, so the closing error line appears whenever the compiler reported
    // something.
    for (const TScriptMessage& message : program->Messages())
        m_model.LogScript(message.AsInfo());
    m_model.LogScript(QStringLiteral("Ошибка компиляции."));
}

void TMassUpdatePresenter::BtnRefreshClick()
{
    if (m_model.Running() || m_model.PackageFile().isEmpty())
        return;
    if (MessageBoxText(m_view.DialogOwner(), caption(), QStringLiteral("Очистить информацию о ранее обновленных?"),
                       MB_ICONWARNING | MB_YESNO)
        != IDYES)
        return;
    for (int i = 0; i < m_model.rowCount(); ++i)
        m_model.SetRowResult(i, kMassUpdateUndefine, {});
    const QString folder = m_model.PackageFolder() + QStringLiteral("tmp");
    DeleteFolderTree(folder);
    // Logged after the deletion, since the run's logs lie below the tmp folder and an earlier line
    // could be deleted with it.
    m_model.LogGeneral(QStringLiteral("[DELETE] Удалена информация о ранее обновленных. ") + folder);
}

void TMassUpdatePresenter::BtnCheckedOnlyClick()
{
    m_onlyMarked = !m_onlyMarked;
    // The second argument is false so that marks changed since the last save are not replaced by
    // those in the settings file.
    m_model.FillControllerList(m_onlyMarked, false);
    m_view.ShowState();
}

void TMassUpdatePresenter::SetMarkOfSelected(bool marked)
{
    {
        // setData raises dataChanged while it runs, so the watcher installed in the constructor
        // sees this flag and ignores the change.
        const QScopedValueRollback<bool> setting(m_settingMarks, true);
        // An unmarked row holds an empty text, not "False"; SaveSettings collects the rows whose
        // mark is exactly "True".
        const QString mark = marked ? QStringLiteral("True") : QString();
        for (const int row : m_view.SelectedRows())
            m_model.setData(m_model.index(row, TMassUpdateModel::ColProcess), mark, Qt::EditRole);
        // Puts the model's flag back to the presenter's value, whatever setData did to it: earlier
        // unsaved edits stay marked, and marking alone adds none.
        m_model.SettingsModified = m_modified;
    }
    m_view.FocusList();
}

void TMassUpdatePresenter::N4Click()
{
    const int row = m_model.FocusedRow;
    // The focused row is -1 when there is none and may lie past the end once a filter has
    // shortened the list; Row itself checks no bounds.
    if (row < 0 || row >= m_model.rowCount() || m_model.PackageFile().isEmpty())
        return;
    try {
        // The GUID becomes a folder name, giving "<package>/tmp/<GUID>/update.log". A name that
        // SafeJoinName rejects with an exception is shown as a message and no viewer opens.
        m_view.OpenLogViewer(SafeJoinName(m_model.PackageFolder() + QStringLiteral("tmp"), m_model.Row(row).GUID)
                             + QStringLiteral("/update.log"));
    } catch (const EVX730Excetion& e) {
        MessageBoxText(m_view.DialogOwner(), caption(), e.Message(), MB_ICONERROR | MB_OK);
    }
}

TExportTreeList TMassUpdatePresenter::ExportList() const
{
    TExportTreeList list;
    list.Model = &m_model;
    for (int column = 0; column < TMassUpdateModel::ColumnCount; ++column) {
        TExportColumn c;
        c.Caption = m_model.headerData(column, Qt::Horizontal, Qt::DisplayRole).toString();
        c.DataIndex = column;
        // The GUID column stays in the list but hidden, so the positions in the list match the
        // model's column numbers.
        c.Visible = column != TMassUpdateModel::ColGUID;
        list.Columns.append(c);
    }
    return list;
}

bool TMassUpdatePresenter::NNxlsClick()
{
    // Read once, so the title and the proposed file name show the same second.
    const QDateTime now = TDateTime::Now().ToQDateTime();
    TExcelExportRequest request;
    request.SheetName = QStringLiteral("Результат обновления");
    request.Title = QStringLiteral("Результат обновления, ") + now.toString(QStringLiteral("dd.MM.yyyy, HH:mm:ss"))
                    + u'.';
    // Uses dashes in the time because Windows allows no colon in a file name.
    request.DefaultFileName = now.toString(QStringLiteral("dd-MM-yyyy--HH-mm-ss")) + QStringLiteral("--update-result");
    request.FailureCaption = QStringLiteral("Экспорт в *.xls");
    // The "+" column shows its mark as a box; the sheet gets its text.
    request.OnCell = [this](const QModelIndex& node, int column, QString& text, QColor&, QColor&, TExportFontStyle&,
                            int&, TExportVAlign&) {
        if (node.isValid() && column == TMassUpdateModel::ColProcess)
            text = m_model.Row(node.row()).Mark;
    };
    return ExportTreeListWithDialog(m_view.DialogOwner(), ExportList(), request);
}

void TMassUpdatePresenter::RzPageControl1TabClick()
{
    const int row = m_model.FocusedRow;
    // Read when the tab is clicked; a later change of focus alone does not alter the label.
    m_controllerLabel = row >= 0 && row < m_model.rowCount() ? m_model.Row(row).Name : kNothingFocused;
    m_view.ShowState();
}

void TMassUpdatePresenter::handToModel()
{
    // The script reaches the model only here, so edits made after a start take effect with the
    // next one. Both run commands call this first.
    m_model.ScriptText = m_view.ScriptText();
    m_model.Tries = m_view.TriesValue();
}

void TMassUpdatePresenter::BtnRunAllClick()
{
    handToModel();
    m_model.StartMassUpdate();
}

void TMassUpdatePresenter::RunSelected(const QString& caption)
{
    handToModel();
    m_model.RunSelected(caption);
}

void TMassUpdatePresenter::ActionStopExecute()
{
    m_model.ActionStopExecute();
}

TMassUpdateClose TMassUpdatePresenter::FormClose()
{
    // An outcome of Kept goes back to SaveSettings returning false through its callback; the
    // caller must then leave the window open.
    return m_model.FormClose();
}

void TMassUpdatePresenter::ScriptEdited()
{
    if (!m_loading)
        setModified(true);
}

void TMassUpdatePresenter::TriesEdited()
{
    if (!m_loading)
        setModified(true);
    // Passed on even while loading, so the value of a package just opened reaches the model
    // without marking the settings as modified.
    m_model.Tries = m_view.TriesValue();
}
