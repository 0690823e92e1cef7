/*
 * Edits a signal bank map in a tag grid with a toolbar above it. TTagBankMap works directly on the
 * frame's table, so the toolbar's actions, loading and saving all meet in the same rows. Adding a
 * row first asks the map whether it refuses, and clearing first asks the user.
 */
#include "FormTagBankMap.h"

#include "MapDialogChrome.h"
#include "FrameTagSet.h"
#include "MBSlaveMap.h"
#include "DialogService.h"
#include "MessageBoxes.h"

#include <QAction>
#include <QHeaderView>
#include <QTableView>
#include <QToolBar>

TFormTagBank::TFormTagBank(QWidget* owner, TV730Config* config)
    : QDialog(owner), m_frame(new TfrmTagSet(this)), m_map(std::make_unique<TTagBankMap>(m_frame->Table()))
{
    setObjectName(QStringLiteral("FormTagBank"));
    setWindowFlag(Qt::WindowStaysOnTopHint);
    TTagBankMap::BuildColumns(m_frame->Table());
    m_frame->SetFitColumns(false);
    m_frame->FixFirstBand();
    m_frame->LoadTags(config);

    QToolBar* toolbar = NewMapToolBar(this);
    const auto addAction = [toolbar](const char* caption, const char* hint, const std::function<void()>& slot) {
        return AddMapToolAction(toolbar, QString::fromUtf8(caption), QString::fromUtf8(hint), slot);
    };
    m_add = addAction("Добавить", "Добавить в конец", [this] { AddRow(false); });
    m_insert = addAction("Вставить", "Вставить на следующей", [this] { AddRow(true); });
    m_delete = addAction("Удалить", "Удалить строку", [this] { m_map->DeleteRow(); });
    m_clear = addAction("Очистить всю таблицу", "Очистить всю таблицу", [this] { ClearTable(); });

    LayoutMapDialog(this, toolbar, m_frame);
    // An owner window 1400 wide gives 1300 for both width and minimum; one 950 wide gives a width
    // of 900 and a minimum of 850. Without an owner the width is 1000.
    const int width = owner ? std::max(owner->window()->width() - 100, 900) : 1000;
    resize(width, 420);
    setMinimumWidth(owner ? owner->window()->width() - 100 : 0);
}

// The map, a member, is destroyed before QWidget deletes the child frame whose table it uses.
TFormTagBank::~TFormTagBank() = default;

void TFormTagBank::AddRow(bool insert)
{
    const QString refusal = m_map->AddRefusal();
    if (!refusal.isEmpty()) {
        MessageBoxText(this, TTagBankMap::kRefusalCaption, refusal, MB_OK | MB_ICONWARNING);
        return;
    }
    m_map->AddRow(insert);
}

void TFormTagBank::ClearTable()
{
    if (MessageBoxText(this, TMBSlaveMap::kClearCaption, TMBSlaveMap::kClearQuestion, MB_YESNO | MB_ICONWARNING)
        == IDYES)
        m_frame->Clear();
}
