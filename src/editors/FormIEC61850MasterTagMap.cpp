/*
 * Edits a tag map as a table: m_map loads, changes and checks the rows, and m_frame displays the
 * table they share. The toolbar commands go to m_map, and the dialog closes with OK only when the
 * row check finds no error. LoadMap reports whether the text could be taken, so a caller should
 * look at its result before showing the dialog.
 */
#include "FormIEC61850MasterTagMap.h"

#include "DialogService.h"
#include "FrameTagSet.h"
#include "MapDialogChrome.h"
#include "MessageBoxes.h"

#include <QAction>
#include <QToolBar>

TfrmIEC61850MasterTagMap::TfrmIEC61850MasterTagMap(QWidget* owner, TV730Config* config)
    : QDialog(owner, Qt::Tool), m_frame(new TfrmTagSet(this)),
      m_map(std::make_unique<TIEC61850MasterMap>(m_frame->Table()))
{
    setObjectName(QStringLiteral("frmIEC61850MasterTagMap"));
    setSizeGripEnabled(true);
    TTagSetTable& table = m_frame->Table();
    // The columns must be in the table before the frame applies them and before the description
    // column is looked up below.
    TIEC61850MasterMap::BuildColumns(table);
    m_frame->ApplyColumns();
    m_frame->LoadTags(config);
    const int description = table.ColumnOfField(table.GetDataSet().FieldIndex(QStringLiteral("TagDescription")));
    // An empty description cell shows a generated text; other empty cells stay blank.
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
    // The client map has no file form: the two items stay, disabled.
    AddMapImportExportButton(toolbar, [] {}, [] {}, &m_import, &m_export);
    m_import->setEnabled(false);
    m_export->setEnabled(false);
    toolbar->addSeparator();
    m_clear = addAction("Очистить всю таблицу", "Очистить всю таблицу", [this] { ClearTable(); });

    LayoutMapDialog(this, toolbar, m_frame);

    const int ownerWidth = owner ? owner->window()->width() : 0;
    setMinimumWidth(std::max(ownerWidth - 100, 0));
    // An owner 1200 wide gives a width of 1100; one of 800 gives a minimum of 700 but an opening
    // width of 760, as does having no owner.
    resize(std::max(ownerWidth - 100, 760), 480);
}

TfrmIEC61850MasterTagMap::~TfrmIEC61850MasterTagMap() = default;

void TfrmIEC61850MasterTagMap::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    CentreOnOwner(this);
}

bool TfrmIEC61850MasterTagMap::LoadMap(const QString& text, bool withDescriptions)
{
    if (m_map->LoadMap(text, withDescriptions))
        return true;
    RefuseNewerMap(this, TNumberedRowMap::kNewerVersionText);
    return false;
}

// A row error is shown and the dialog stays open, so the user can correct the row and confirm
// again.
void TfrmIEC61850MasterTagMap::accept()
{
    const std::optional<TMapRowError> error = m_map->CheckRows();
    if (!error) {
        QDialog::accept();
        return;
    }
    ShowMapRowError(this, *m_frame, *error);
}

void TfrmIEC61850MasterTagMap::ClearTable()
{
    // Any answer but Yes, including closing the box, keeps the rows.
    if (MessageBoxText(this, TNumberedRowMap::kClearCaption, TNumberedRowMap::kClearQuestion,
                       MB_YESNO | MB_ICONWARNING)
        == IDYES)
        m_map->ClearRows();
}
