/*
 * Edits a list property as one path a row: the property's text is split into rows on load, and the
 * cells are joined back into one text for the value. Paths come from a file chooser, opened either
 * by the button in a cell, which replaces that cell's text, or by the add command, which appends
 * rows. Both share one chooser, created at first use and kept with its state.
 */
#include "FormFileListProperty.h"

#include "DialogService.h"
#include "FormSelectProgram.h"
#include "Globalv.h"
#include "PropertyListTexts.h"
#include "V730BlobProperties.h"
#include "V730Config.h"
#include "V730Info.h"

#include <QAction>
#include <QLineEdit>
#include <QStandardItemModel>
#include <QStyledItemDelegate>
#include <QTreeView>

namespace {

const QString kDefaultFolder = QStringLiteral("/usr/moravel/");

// The path cell's editor: the text with a button that opens the chooser.
class TPathCellDelegate final : public QStyledItemDelegate
{
public:
    TPathCellDelegate(TfrmFileListProperty& dialog) : QStyledItemDelegate(&dialog), m_dialog(dialog) {}

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const override
    {
        auto* editor = new QLineEdit(parent);
        QAction* button = editor->addAction(QIcon(), QLineEdit::TrailingPosition);
        button->setText(QStringLiteral("..."));
        button->setObjectName(QStringLiteral("colFileNameButton"));
        // The editor is the context object, so the connection ends with it and the captured
        // pointer is not used after its deletion.
        connect(button, &QAction::triggered, editor, [this, editor] { m_dialog.colFileNameButtonClick(*editor); });
        return editor;
    }

private:
    TfrmFileListProperty& m_dialog;
};

} // namespace

TfrmFileListProperty::TfrmFileListProperty(QWidget* owner, TV730LineListProperty& property)
    : TListPropertyDialog(owner, property, QStringLiteral("Путь к файлу"))
{
    setObjectName(QStringLiteral("frmFileListProperty"));
    Grid()->setItemDelegate(new TPathCellDelegate(*this));
    LoadRows();
}

TfrmFileListProperty::~TfrmFileListProperty() = default;

QStringList TfrmFileListProperty::RowsOfValue() const
{
    return ListRowsOfText(Property().EditorText());
}

QString TfrmFileListProperty::ValueOfRows() const
{
    return ListTextOfRows(CellTexts());
}

// The configuration of the property's root comes first, then CurrentConfig; with neither, or
// without an info object, the path is empty.
QString TfrmFileListProperty::programFolder() const
{
    TV730Config* config = ConfigOf(Property().Root());
    if (!config)
        config = CurrentConfig;
    TV730Info* info = config ? config->GetInfo() : nullptr;
    return info ? info->GetUserware() : QString();
}

// multiSelect counts only on the call that creates the chooser; later calls return it in the mode
// it already has.
TfrmSelectProgram& TfrmFileListProperty::chooser(bool multiSelect)
{
    if (!m_chooser) {
        m_chooser = new TfrmSelectProgram(this);
        m_chooser->SetMultiSelect(multiSelect);
    }
    return *m_chooser;
}

void TfrmFileListProperty::colFileNameButtonClick(QLineEdit& editor)
{
    TfrmSelectProgram& dialog = chooser(false);
    // Set again because the chooser may already exist in the multi-select mode given by
    // mnuAddClick.
    dialog.SetMultiSelect(false);
    const QString path = editor.text().trimmed();
    // A cell of spaces only is empty after the trim, so it too starts at the program folder.
    dialog.SelectPath(path.isEmpty() ? programFolder() : path);
    if (CurrentDialogPresenter().ExecDialog(dialog) == QDialog::Accepted)
        editor.setText(dialog.GetSelectedPath());
}

void TfrmFileListProperty::mnuAddClick()
{
    if (ReadOnly())
        return;
    // A chooser made by a cell button is taken as it is.
    const bool made = m_chooser == nullptr;
    TfrmSelectProgram& dialog = chooser(true);
    if (made)
        dialog.SelectPath(kDefaultFolder);
    if (CurrentDialogPresenter().ExecDialog(dialog) != QDialog::Accepted)
        return;
    for (const QString& path : ListRowsOfText(dialog.GetSelectedPaths()))
        AppendRow(path);
}

void EditFileListProperty(TV730CustomProperty& property, QObject* owner)
{
    // Other property types are ignored; an owner that is not a widget leaves the dialog without a
    // parent.
    if (auto* list = dynamic_cast<TV730LineListProperty*>(&property)) {
        TfrmFileListProperty dialog(qobject_cast<QWidget*>(owner), *list);
        CurrentDialogPresenter().ExecDialog(dialog);
    }
}
