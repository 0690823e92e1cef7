#include "FormTagBankMap.h"

#include "FrameTagSet.h"
#include "MBSlaveMap.h"
#include "DialogService.h"
#include "MessageBoxes.h"

#include <QAction>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QPushButton>
#include <QTableView>
#include <QToolBar>
#include <QVBoxLayout>

TFormTagBank::TFormTagBank(QWidget* owner, TV730Config* config)
    : QDialog(owner), m_frame(new TfrmTagSet(this)), m_map(std::make_unique<TTagBankMap>(m_frame->Table()))
{
    setObjectName(QStringLiteral("FormTagBank"));
    setWindowFlag(Qt::WindowStaysOnTopHint);
    TTagBankMap::BuildColumns(m_frame->Table());
    m_frame->SetFitColumns(false);
    m_frame->FixFirstBand();
    m_frame->LoadTags(config);

    auto* toolbar = new QToolBar(this);
    toolbar->setObjectName(QStringLiteral("RzToolbar1"));
    toolbar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    const auto addAction = [&](const char* caption, const char* hint, auto slot) {
        QAction* action = toolbar->addAction(QString::fromUtf8(caption));
        action->setToolTip(QString::fromUtf8(hint));
        connect(action, &QAction::triggered, this, slot);
        return action;
    };
    m_add = addAction("Добавить", "Добавить в конец", [this] { AddRow(false); });
    m_insert = addAction("Вставить", "Вставить на следующей", [this] { AddRow(true); });
    m_delete = addAction("Удалить", "Удалить строку", [this] { m_map->DeleteRow(); });
    m_clear = addAction("Очистить всю таблицу", "Очистить всю таблицу", [this] { ClearTable(); });

    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole)->setObjectName(QStringLiteral("ButtonOk"));
    buttons->addButton(QStringLiteral("Отмена"), QDialogButtonBox::RejectRole)
        ->setObjectName(QStringLiteral("ButtonCancel"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(toolbar);
    layout->addWidget(m_frame, 1);
    layout->addWidget(buttons);
    const int width = owner ? std::max(owner->window()->width() - 100, 900) : 1000;
    resize(width, 420);
    setMinimumWidth(owner ? owner->window()->width() - 100 : 0);
}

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
