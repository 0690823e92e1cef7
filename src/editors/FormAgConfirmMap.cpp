/*
 * Edits a confirmation map as a table of tags with a toolbar over it. The frame owns the table,
 * m_map works on its rows, and the buttons, LoadMap and SaveMap all go through m_map.
 */
#include "FormAgConfirmMap.h"

#include "MapDialogChrome.h"
#include "DialogService.h"
#include "FrameTagSet.h"
#include "MessageBoxes.h"

#include <QAction>
#include <QToolBar>

// m_frame has to stay declared before m_map, because the map is built from the frame's table.
TFormAgConfirm::TFormAgConfirm(QWidget* owner, TV730Config* config)
    : QDialog(owner), m_frame(new TfrmTagSet(this)), m_map(std::make_unique<TAgConfirmMap>(m_frame->Table()))
{
    setObjectName(QStringLiteral("FormAgConfirm"));
    setSizeGripEnabled(true);
    // The columns are defined in the table first, since ApplyColumns and FixFirstBand work on what
    // is there.
    TAgConfirmMap::BuildColumns(m_frame->Table());
    m_frame->ApplyColumns();
    m_frame->FixFirstBand();
    m_frame->LoadTags(config);

    QToolBar* toolbar = NewMapToolBar(this);
    const auto addAction = [toolbar](const char* caption, const char* hint, const std::function<void()>& slot) {
        return AddMapToolAction(toolbar, QString::fromUtf8(caption), QString::fromUtf8(hint), slot);
    };
    m_add = addAction("Добавить", "Добавить в конец", [this] { AddRow(false); });
    m_delete = addAction("Удалить", "Удалить строку", [this] { m_map->DeleteRow(); });
    m_insert = addAction("Вставить", "Вставить на следующей", [this] { AddRow(true); });
    toolbar->addSeparator();
    m_clear = addAction("Очистить всю таблицу", "Очистить всю таблицу", [this] { ClearTable(); });

    LayoutMapDialog(this, toolbar, m_frame);
    setMinimumWidth(150);
    resize(520, 380);
}

TFormAgConfirm::~TFormAgConfirm() = default;

void TFormAgConfirm::AddRow(bool insert)
{
    // AddRow returns false when the map takes no more rows; the table is then unchanged and the
    // user is told why.
    if (!m_map->AddRow(insert))
        MessageBoxText(this, TAgConfirmMap::kFullCaption, m_map->FullText(), MB_OK | MB_ICONWARNING);
}

void TFormAgConfirm::ClearTable()
{
    if (MessageBoxText(this, TNumberedRowMap::kClearCaption, TNumberedRowMap::kClearQuestion,
                       MB_YESNO | MB_ICONWARNING)
        == IDYES)
        m_map->ClearRows();
}
