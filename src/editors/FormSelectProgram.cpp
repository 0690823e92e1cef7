/*
 * Builds a file chooser around a file panel that reads the controller through one shared adapter.
 * The panel's callbacks drive the dialog: a selection change sets the OK button's state again, and
 * both opening a file and pressing an enabled OK end in accept(). A caller may preselect an entry
 * with SelectPath. The result is read back from the panel when asked for, because the dialog keeps
 * no copy of the path.
 */
#include "FormSelectProgram.h"

#include "FrameFilePanel.h"
#include "QVFSAdapter.h"
#include "V730ErrorBox.h"

#include <QAbstractItemView>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QVBoxLayout>

TfrmSelectProgram::TfrmSelectProgram(QWidget* owner)
    : QDialog(owner), m_adapter(std::make_shared<TQVFSAdapter>())
{
    setObjectName(QStringLiteral("frmSelectProgram"));
    setWindowTitle(QStringLiteral("Выбор программы"));
    resize(520, 400);
    auto* panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("pnlFiles"));
    m_files = new TframeFiles(panel, m_adapter);
    auto* panelLayout = new QVBoxLayout(panel);
    panelLayout->setContentsMargins(0, 0, 0, 0);
    panelLayout->addWidget(m_files);
    m_files->SetMultiSelect(false);
    m_files->OnOpenFile = [this](TframeFiles&, TFileInfo&) { accept(); };
    m_files->OnSelectFile = [this](TframeFiles&, TFileInfo*) { updateOk(); };

    auto* buttons = new QDialogButtonBox(this);
    buttons->setObjectName(QStringLiteral("pnlBottom"));
    m_ok = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("Отмена"), QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        if (m_ok->isEnabled())
            accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(panel, 1);
    layout->addWidget(buttons);
    // updateOk dereferences m_ok, so this first call has to come after the button is made.
    updateOk();
}

TfrmSelectProgram::~TfrmSelectProgram() = default;

void TfrmSelectProgram::SetMultiSelect(bool multiSelect)
{
    m_files->SetMultiSelect(multiSelect);
}

void TfrmSelectProgram::updateOk()
{
    m_ok->setEnabled(m_files->GetSelectedFile() != nullptr);
}

void TfrmSelectProgram::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    m_files->setFocus();
    updateOk();
}

void TfrmSelectProgram::SelectPath(const QString& path)
{
    const QString trimmed = path.trimmed();
    const int slash = trimmed.lastIndexOf(u'/');
    // "/A/B" has its last slash at 2, so left(3) gives the folder "/A/" and mid(3) the name "B".
    // Without a slash the index is -1: the folder is empty and the whole text is the name.
    const QString folder = trimmed.endsWith(u'/') ? trimmed : trimmed.left(slash + 1);
    const QString name = trimmed.endsWith(u'/') ? QString() : trimmed.mid(slash + 1);
    const QString target = NormalizeQVPath(folder);
    bool opened = target == NormalizeQVPath(m_files->CurrentPath());
    if (!opened) {
        // Listed here first, so that a folder the controller cannot list is
        // reported once and the root shown instead.
        try {
            TFileList listing(true);
            m_adapter->ListDirectory(target, listing, false);
            opened = true;
        } catch (std::exception& error) {
            ShowV730Error(this, error);
        }
    }
    try {
        m_files->OpenFolder(opened ? target : QStringLiteral("/"), false);
    } catch (const std::exception&) {
        // Nothing better to show than an empty panel.
    }
    // After a fallback to the root the name is not looked up, so a file of the same name in the
    // root is not selected by mistake.
    if (opened && !name.isEmpty())
        m_files->SelectFile(name);
    else
        m_files->ActiveView()->clearSelection();
    updateOk();
}

QString TfrmSelectProgram::GetSelectedPath() const
{
    const TFileInfo* selected = m_files->GetSelectedFile();
    // The name is added without a separator, so this relies on the normalized folder ending in
    // "/".
    return selected ? NormalizeQVPath(m_files->CurrentPath()) + selected->Name : QString();
}

QString TfrmSelectProgram::GetSelectedPaths() const
{
    if (!m_files->GetMultiSelect())
        return GetSelectedPath();
    TFileList selected(false);
    m_files->GetSelectedFiles(selected);
    QStringList paths;
    for (int i = 0; i < selected.GetCount(); ++i)
        paths << NormalizeQVPath(m_files->CurrentPath()) + selected.GetItem(i)->Name;
    // The line break stands between paths only: one path has none, and no selection gives an empty
    // string.
    return paths.join(QStringLiteral("\r\n"));
}
