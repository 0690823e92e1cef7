/*
 * Provides a list widget for editing schedule masks and the dialogs that use it to edit a
 * property. In TScheduleList the mask object m_masks holds the state: a user action changes it
 * first, and Refresh then copies the result back to the widgets. TfrmScheduleMasks shows one or
 * two such lists; Reload fills them from the property through the presenter, and accept takes the
 * same path backwards after a check. The property is written only on a successful accept.
 * RegisterScheduleMaskEditors makes both dialogs available by name.
 */
#include "ScheduleListUnit.h"

#include "DialogService.h"
#include "MessageBoxes.h"
#include "V730BlobProperties.h"
#include "V730ModelHost.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Both event types carry a QKeyEvent, which makes the cast valid. The modifiers must be exactly
// Ctrl, so Ctrl+Shift+Z does not count.
bool isUndoKey(QEvent* event)
{
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::ShortcutOverride)
        return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    return key->key() == Qt::Key_Z && key->modifiers() == Qt::ControlModifier;
}

} // namespace

// ---- TScheduleList -----------------------------------------------------------

TScheduleList::TScheduleList(QWidget* owner)
    : QWidget(owner),
      m_list(new QListWidget),
      m_text(new QComboBox),
      m_add(new QPushButton(QStringLiteral("Добавить"))),
      m_replace(new QPushButton(QStringLiteral("Заменить"))),
      m_delete(new QPushButton(QStringLiteral("Удалить"))),
      m_clear(new QPushButton(QStringLiteral("Очистить"))),
      m_special(new QPushButton(QStringLiteral("...")))
{
    // The object names are also the keys by which Button finds the push buttons.
    m_list->setObjectName(QStringLiteral("lstbList"));
    m_text->setObjectName(QStringLiteral("cmbListItem"));
    m_text->setEditable(true);
    // Pressing Enter in the edit field must not add the typed text to the drop-down list.
    m_text->setInsertPolicy(QComboBox::NoInsert);
    m_text->setMaxVisibleItems(30);
    m_text->addItem(GetMask());
    // Adding the first item to an empty combo box selects it, so the text is cleared again. No
    // handler is connected yet, so m_masks hears nothing of this.
    m_text->setCurrentText(QString());
    const struct
    {
        QPushButton* Button;
        const char* Name;
        void (TScheduleMaskList::*Run)();
    } buttons[] = {
        {m_add, "btnAdd", &TScheduleMaskList::Add},
        {m_replace, "btnReplace", &TScheduleMaskList::Replace},
        {m_delete, "btnDelete", &TScheduleMaskList::Delete},
        {m_clear, "btnClear", &TScheduleMaskList::Clear},
    };
    for (const auto& b : buttons) {
        b.Button->setObjectName(QString::fromLatin1(b.Name));
        // run is captured by value, because the array and b are gone when the button is clicked.
        connect(b.Button, &QPushButton::clicked, this, [this, run = b.Run] { command(run); });
    }
    m_special->setObjectName(QStringLiteral("btnSpecialEdit"));
    connect(m_list, &QListWidget::currentRowChanged, this, [this](int row) {
        // Refresh itself moves the current row, and clearing the list can report row -1. Without
        // this test that would overwrite the selection in m_masks in the middle of a refresh.
        if (m_refreshing)
            return;
        m_masks.Select(row);
        Refresh();
    });
    connect(m_text, &QComboBox::currentTextChanged, this, [this](const QString& text) {
        if (m_refreshing)
            return;
        m_masks.SetText(text);
        Refresh();
    });

    auto* buttonRow = new QHBoxLayout;
    for (QPushButton* button : {m_add, m_replace, m_delete, m_clear, m_special})
        buttonRow->addWidget(button);
    // The widgets were created without a parent. The layout makes them children of this one, which
    // settles their ownership and lets findChild reach the buttons.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_list, 1);
    layout->addWidget(m_text);
    layout->addLayout(buttonRow);
    // Sets the first enabled state of the buttons from the still unedited masks.
    Refresh();
}

QPushButton* TScheduleList::Button(const QString& name) const
{
    // Gives null when no button has this name.
    return findChild<QPushButton*>(name);
}

void TScheduleList::SetSpecialEditVisible(bool visible)
{
    m_special->setVisible(visible);
}

void TScheduleList::SetMasks(const QStringList& masks)
{
    m_masks.SetMasks(masks);
    Refresh();
}

// Runs one command of the mask list, such as Add or Delete; the buttons differ only in the member
// function they pass.
void TScheduleList::command(void (TScheduleMaskList::*run)())
{
    (m_masks.*run)();
    Refresh();
}

void TScheduleList::Refresh()
{
    // Set while the widgets are written, so that their change signals are not taken for user
    // input.
    m_refreshing = true;
    QStringList shown;
    for (int i = 0; i < m_list->count(); ++i)
        shown.append(m_list->item(i)->text());
    // The list is rebuilt only when its lines differ, since a mere change of selection or text
    // needs no new items.
    if (shown != m_masks.GetMasks()) {
        m_list->clear();
        m_list->addItems(m_masks.GetMasks());
    }
    // This has to follow the rebuild, which loses the current row; -1 would leave no row current.
    m_list->setCurrentRow(m_masks.Selected());
    // Setting the text puts the cursor at its end, so equal text is left alone. Otherwise typing
    // in the middle of a mask would make the cursor jump.
    if (m_text->currentText() != m_masks.Text())
        m_text->setCurrentText(m_masks.Text());
    m_add->setEnabled(m_masks.CanAdd());
    m_replace->setEnabled(m_masks.CanReplace());
    m_delete->setEnabled(m_masks.CanDelete());
    m_clear->setEnabled(m_masks.CanClear());
    m_special->setEnabled(m_masks.CanSpecialEdit());
    m_refreshing = false;
}

// ---- TfrmScheduleMasks -------------------------------------------------------

TfrmScheduleMasks::TfrmScheduleMasks(TScheduleMaskDialog::TKind kind, TV730CustomProperty& property, QWidget* owner)
    : QDialog(owner),
      m_property(property),
      m_presenter(kind, dynamic_cast<TV730PlannerMaskProperty*>(&property) &&
                            static_cast<TV730PlannerMaskProperty&>(property).StartOnly()),
      m_first(new TScheduleList)
{
    setWindowTitle(m_presenter.Caption());
    // The list edits a mask object of its own, so the presenter's wildcard rule has to be handed
    // over to it.
    m_first->SetAcceptFullWildcard(m_presenter.First().AcceptFullWildcard);
    m_first->SetSpecialEditVisible(false);
    auto* panels = new QHBoxLayout;
    const auto panel = [&](const QString& label, TScheduleList* list) {
        auto* box = new QWidget;
        auto* layout = new QVBoxLayout(box);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(new QLabel(label));
        layout->addWidget(list, 1);
        panels->addWidget(box);
        return box;
    };
    panel(m_presenter.FirstLabel(), m_first);
    // With a single list m_second stays null, which is why the later code tests it before use.
    if (m_presenter.HasSecond()) {
        m_second = new TScheduleList;
        m_second->SetSpecialEditVisible(false);
        m_secondPanel = panel(m_presenter.SecondLabel(), m_second);
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("OK"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Отмена"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(panels, 1);
    layout->addWidget(buttons);
    for (TScheduleList* list : {m_first, m_second}) {
        if (list) {
            // Keys go to the focused widget before the dialog, so the dialog filters both widgets
            // to get Ctrl+Z first.
            list->cmbListItem()->installEventFilter(this);
            list->lstbList()->installEventFilter(this);
        }
    }
    resize(m_second ? 640 : 340, 360);
    Reload();
}

void TfrmScheduleMasks::Reload()
{
    // Reads the property anew and replaces what the lists hold. This serves the first filling as
    // well as Ctrl+Z, which therefore drops all edits at once rather than the last one.
    m_presenter.Load(m_property.GetValue().toString());
    m_first->SetMasks(m_presenter.First().GetMasks());
    if (m_second)
        m_second->SetMasks(m_presenter.Second().GetMasks());
}

bool TfrmScheduleMasks::eventFilter(QObject* watched, QEvent* event)
{
    // Ctrl+Z belongs to the dialog, not to the text being edited.
    if (isUndoKey(event)) {
        // Accepting the ShortcutOverride makes Qt deliver the keys as an ordinary KeyPress instead
        // of trying them as a shortcut. The reload waits for that KeyPress, so it does not run
        // twice.
        event->accept();
        if (event->type() == QEvent::KeyPress)
            Reload();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TfrmScheduleMasks::accept()
{
    // The lists work on their own objects, so their masks must be copied to the presenter before
    // Check and BuildText look at them.
    m_presenter.First() = m_first->Masks();
    if (m_second)
        m_presenter.Second() = m_second->Masks();
    const QString error = m_presenter.Check();
    if (!error.isEmpty()) {
        MessageBoxText(this, windowTitle(), error, MB_OK | MB_ICONERROR);
        // The dialog stays open with the edits still in the lists, and the property keeps its old
        // value.
        return;
    }
    // Written before the dialog closes, so the new value is in place when ExecDialog returns.
    m_property.SetValue(m_presenter.BuildText());
    QDialog::accept();
}

TfrmGPRSScheduleParam::TfrmGPRSScheduleParam(QWidget* owner, TV730CustomProperty& property)
    : TfrmScheduleMasks(TScheduleMaskDialog::TKind::GprsSchedule, property, owner)
{
    setObjectName(QStringLiteral("frmGPRSScheduleParam"));
}

TfrmPlannerMask::TfrmPlannerMask(QWidget* owner, TV730CustomProperty& property)
    : TfrmScheduleMasks(TScheduleMaskDialog::TKind::PlannerMask, property, owner)
{
    setObjectName(QStringLiteral("frmPlannerMask"));
}

void RegisterScheduleMaskEditors()
{
    ModelHost().RegisterEditor(QStringLiteral("TfrmGPRSScheduleParam"), [](TV730CustomProperty& property,
                                                                             QObject* owner) {
        // The cast gives null for an owner that is not a widget, and the dialog then has no
        // parent. The dialog lives on the stack, so ExecDialog must not return before it is
        // closed. Its result is not needed, as accept has already stored the value.
        TfrmGPRSScheduleParam dialog(qobject_cast<QWidget*>(owner), property);
        CurrentDialogPresenter().ExecDialog(dialog);
    });
    ModelHost().RegisterEditor(QStringLiteral("TfrmPlannerMask"), [](TV730CustomProperty& property, QObject* owner) {
        TfrmPlannerMask dialog(qobject_cast<QWidget*>(owner), property);
        CurrentDialogPresenter().ExecDialog(dialog);
    });
}
