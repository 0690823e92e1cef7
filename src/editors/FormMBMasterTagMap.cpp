/*
 * Runs the dialog that edits a master register map: the frame holds the table, and m_map is built
 * over that same table and applies the row commands and checks. Toolbar actions change rows
 * through the map, while files pass through chooseFile and then SaveMap or LoadMap. OK goes
 * through accept, which closes the dialog only when CheckRows reports no error.
 */
#include "FormMBMasterTagMap.h"

#include "MapDialogChrome.h"
#include "DialogService.h"
#include "FileDialogs.h"
#include "FileUtils.h"
#include "FrameTagSet.h"
#include "MessageBoxes.h"

#include <QAction>
#include <QCoreApplication>
#include <QFileInfo>
#include <QToolBar>

namespace {

// The folder of the last import or export; the program's folder at first.
QString& lastFolder()
{
    static QString folder;
    // Filled on first use, when the application object can give its path. The returned reference
    // lets chooseFile store a new folder, which later dialogs share until the program ends.
    if (folder.isEmpty())
        folder = QCoreApplication::applicationDirPath();
    return folder;
}

} // namespace

// m_frame must stay declared before m_map: members are built in declaration order, and the map
// takes the frame's table.
TfrmMBMasterTagMap::TfrmMBMasterTagMap(QWidget* owner, TV730Config* config)
    : QDialog(owner, Qt::Tool), m_frame(new TfrmTagSet(this)), m_map(std::make_unique<TMBMasterMap>(m_frame->Table()))
{
    setObjectName(QStringLiteral("frmMBMasterTagMap"));
    setSizeGripEnabled(true);
    TTagSetTable& table = m_frame->Table();
    TMBMasterMap::BuildColumns(table);
    m_frame->ApplyColumns();
    m_frame->LoadTags(config);
    m_frame->OnPickChosen = [this](const QString& field, const QString& item) {
        if (field == QLatin1String("MapType"))
            m_map->FormatChosen(item);
    };
    // Needs the columns built above. The hook keeps this index by value, so a later change of
    // column order would make it answer for the wrong column.
    const int description = table.ColumnOfField(table.GetDataSet().FieldIndex(QStringLiteral("TagDescription")));
    table.OnEmptyCellText = [this, description](int row, int column) {
        return column == description ? m_map->GeneratedDescription(row) : QString();
    };

    QToolBar* toolbar = NewMapToolBar(this);
    const auto addAction = [toolbar](const char* caption, const char* hint, const std::function<void()>& slot) {
        return AddMapToolAction(toolbar, QString::fromUtf8(caption), QString::fromUtf8(hint), slot);
    };
    m_add = addAction("Добавить", "Добавить в конец", [this] { m_map->AddRow(false); });
    m_delete = addAction("Удалить", "Удалить строку", [this] { m_map->DeleteRow(); });
    m_insert = addAction("Вставить", "Вставить на следующей", [this] { m_map->AddRow(true); });
    toolbar->addSeparator();
    AddMapImportExportButton(toolbar, [this] { ImportFromFile(); }, [this] { ExportToFile(); }, &m_import, &m_export);
    toolbar->addSeparator();
    m_clear = addAction("Очистить всю таблицу", "Очистить всю таблицу", [this] { ClearTable(); });

    LayoutMapDialog(this, toolbar, m_frame);

    const int ownerWidth = owner ? owner->window()->width() : 0;
    // An owner 1200 wide gives 1100 for both widths; one 700 wide gives a minimum of 600 but opens
    // at 900; no owner gives 0 and 900.
    setMinimumWidth(std::max(ownerWidth - 100, 0));
    resize(std::max(ownerWidth - 100, 900), 520);
}

TfrmMBMasterTagMap::~TfrmMBMasterTagMap() = default;

void TfrmMBMasterTagMap::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    CentreOnOwner(this);
}

bool TfrmMBMasterTagMap::ask(const QString& caption, const QString& text, int icon)
{
    return MessageBoxText(this, caption, text, MB_YESNO | icon) == IDYES;
}

bool TfrmMBMasterTagMap::LoadMap(const QString& text, bool withDescriptions)
{
    if (m_map->LoadMap(text, withDescriptions))
        return true;
    RefuseNewerMap(this, TNumberedRowMap::kNewerVersionText);
    return false;
}

void TfrmMBMasterTagMap::accept()
{
    // With an error the base accept is not called, so the dialog stays open for the row to be
    // corrected.
    const std::optional<TMapRowError> error = m_map->CheckRows();
    if (!error) {
        QDialog::accept();
        return;
    }
    ShowMapRowError(this, *m_frame, *error);
}

void TfrmMBMasterTagMap::ClearTable()
{
    if (ask(TNumberedRowMap::kClearCaption, TNumberedRowMap::kClearQuestion, MB_ICONWARNING))
        m_map->ClearRows();
}

bool TfrmMBMasterTagMap::chooseFile(bool open, QString& fileName)
{
    TFileDialogOptions options;
    options.Filter = TMBMasterMap::kFileFilter;
    options.InitialFolder = lastFolder();
    options.Open = open;
    // The overwrite question is the editor's own.
    options.ConfirmOverwrite = false;
    // Goes in as the proposed name and comes back as the chosen one; on cancel the remembered
    // folder stays as it was.
    fileName = m_map->ProposedFileName();
    if (!ExecuteFileDialog(this, options, fileName))
        return false;
    lastFolder() = QFileInfo(fileName).absolutePath();
    return true;
}

void TfrmMBMasterTagMap::ExportToFile()
{
    QString fileName;
    if (chooseFile(false, fileName))
        WriteExportedMap(this, fileName, m_map->SaveMap(true));
}

void TfrmMBMasterTagMap::ImportFromFile()
{
    QString fileName;
    QString text;
    // The text is loaded only after both steps succeed, so a cancelled choice or a failed read
    // leaves the current rows alone.
    if (chooseFile(true, fileName)
        && ReadImportedMap(this, fileName, m_map->RowCount() > 0, TMBMasterMap::ImportQuestion(fileName), text))
        LoadMap(text, true);
}
