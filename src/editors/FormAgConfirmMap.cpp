#include "FormAgConfirmMap.h"

#include "DialogService.h"
#include "FrameTagSet.h"
#include "MessageBoxes.h"

#include <QAction>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QToolBar>
#include <QVBoxLayout>

TFormAgConfirm::TFormAgConfirm(QWidget* owner, TV730Config* config)
    : QDialog(owner), m_frame(new TfrmTagSet(this)), m_map(std::make_unique<TAgConfirmMap>(m_frame->Table()))
{
    setObjectName(QStringLiteral("FormAgConfirm"));
    setSizeGripEnabled(true);
    TAgConfirmMap::BuildColumns(m_frame->Table());
    m_frame->ApplyColumns();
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
    m_delete = addAction("Удалить", "Удалить строку", [this] { m_map->DeleteRow(); });
    m_insert = addAction("Вставить", "Вставить на следующей", [this] { AddRow(true); });
    toolbar->addSeparator();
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
    setMinimumWidth(150);
    resize(520, 380);
}

TFormAgConfirm::~TFormAgConfirm() = default;

void TFormAgConfirm::AddRow(bool insert)
{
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
