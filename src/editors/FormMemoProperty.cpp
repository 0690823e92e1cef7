/*
 * Edits a multi-line text property in a modal dialog. EditMemoProperty fills the dialog from the
 * property, runs it and hands the text back on OK. m_text holds the text last set or accepted, and
 * Ctrl+Z returns the memo to it in one step through the event filter.
 */
#include "FormMemoProperty.h"

#include "DialogService.h"
#include "V730BlobProperties.h"

#include <QDialogButtonBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

TfrmMemoProperty::TfrmMemoProperty(QWidget* owner)
    : QDialog(owner, Qt::Tool | Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint),
      m_info(new QLabel(this)),
      m_memo(new QPlainTextEdit(this))
{
    setObjectName(QStringLiteral("frmMemoProperty"));
    setSizeGripEnabled(true);
    resize(420, 300);
    m_info->setObjectName(QStringLiteral("LabelInfo"));
    m_info->setWordWrap(true);
    m_info->setMargin(5);
    // A label does not paint its background by default, so the tooltip colour below would not show
    // without this.
    m_info->setAutoFillBackground(true);
    m_info->setBackgroundRole(QPalette::ToolTipBase);
    m_info->setForegroundRole(QPalette::ToolTipText);
    m_info->hide();
    m_memo->setObjectName(QStringLiteral("txtText"));
    m_memo->installEventFilter(this);
    auto* buttons = new QDialogButtonBox(this);
    buttons->setObjectName(QStringLiteral("pnlBottom"));
    m_ok = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("Отмена"), QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &TfrmMemoProperty::pnlBottomClickOk);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_info);
    layout->addWidget(m_memo, 1);
    layout->addWidget(buttons);
}

void TfrmMemoProperty::SetText(const QString& text)
{
    // Kept beside the memo as the text Ctrl+Z goes back to; typing does not change it.
    m_text = text;
    m_memo->setPlainText(text);
}

void TfrmMemoProperty::SetInfo(const QString& text)
{
    m_info->setText(text);
    m_info->setVisible(!text.isEmpty());
}

void TfrmMemoProperty::SetReadOnly(bool readOnly)
{
    m_memo->setReadOnly(readOnly);
    m_ok->setEnabled(!readOnly);
}

void TfrmMemoProperty::pnlBottomClickOk()
{
    // Covers a call that does not come from the button: in read-only mode OK is disabled and
    // m_text must stay unchanged.
    if (!m_ok->isEnabled())
        return;
    // The memo's own line breaks become those of the stored text.
    m_text = m_memo->toPlainText().replace(u'\n', QStringLiteral("\r\n"));
    accept();
}

void TfrmMemoProperty::FormKeyDown(QKeyEvent& event)
{
    // The modifiers must equal Ctrl exactly, so Ctrl+Shift+Z is not taken as a revert.
    if (event.key() == Qt::Key_Z && event.modifiers() == Qt::ControlModifier) {
        m_memo->setPlainText(m_text);
        event.accept();
    }
}

bool TfrmMemoProperty::eventFilter(QObject* watched, QEvent* event)
{
    // The memo would take Ctrl+Z as its own undo of one step.
    if (watched == m_memo && (event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride)) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Z && key->modifiers() == Qt::ControlModifier) {
            // Qt sends ShortcutOverride before the key press. Accepting it claims the key from
            // shortcuts, and the revert waits for the KeyPress so that it runs once per press.
            if (event->type() == QEvent::KeyPress)
                FormKeyDown(*key);
            event->accept();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void EditMemoProperty(TV730CustomProperty& property, QObject* owner)
{
    auto* list = dynamic_cast<TV730LineListProperty*>(&property);
    if (!list)
        return;
    // An owner that is not a widget becomes null here, and the dialog then has no parent.
    TfrmMemoProperty dialog(qobject_cast<QWidget*>(owner));
    dialog.setWindowTitle(property.GetDisplayCaption());
    dialog.SetText(list->EditorText());
    // A mail list gets an empty text, which makes SetInfo hide the panel.
    dialog.SetInfo(dynamic_cast<TV730MailListProperty*>(list) ? QString() : list->InfoText());
    const bool readOnly = property.GetReadOnly();
    dialog.SetReadOnly(readOnly);
    // Nothing is stored on Cancel, nor into a property that cannot take it.
    if (CurrentDialogPresenter().ExecDialog(dialog) == QDialog::Accepted && !readOnly)
        list->AcceptEditorText(dialog.GetText());
}
