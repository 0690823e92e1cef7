/*
 * Lets the user pick one signal from a filtered tag tree, filled from a caller's list or from one
 * loaded out of the current configuration. Execute focuses the signal passed in, runs the dialog
 * through the current dialog presenter and hands back a pointer into the dialog's list, so the
 * result lives only as long as that list. SelectTagDialog therefore copies the record out, and the
 * property editor keeps the list itself. The registration function hooks that editor and a
 * describer of single signals into the model host.
 */
#include "FormTagsSelDlg.h"

#include "DialogService.h"
#include "FrameTagsUnit.h"
#include "Globalv.h"
#include "V730Config.h"
#include "V730ModelHost.h"
#include "V730SignalMapProperties.h"
#include "V730TagList.h"
#include "WQTagInfoCache.h"
#include "WQTagInfoList.h"

#include <QDialogButtonBox>
#include <QItemSelectionModel>
#include <QPushButton>
#include <QTreeView>
#include <QVBoxLayout>

TfrmTagSelDlg::TfrmTagSelDlg(QWidget* owner, TFilterEvent filter, TCustomDrawEvent customDraw,
                             TWQTagInfoList* list, bool checkBoxes)
    : QDialog(owner), m_list(list), m_frame(new TframeTags(this, true, false, false))
{
    setObjectName(QStringLiteral("frmTagSelDlg"));
    setWindowTitle(QStringLiteral("Выбор сигналов"));
    resize(542, 570);
    // m_ownList stays null when the caller gives a list; the other methods use m_list and need not
    // know who owns it. Without a current configuration nothing is loaded into the own list.
    if (!m_list) {
        m_ownList = std::make_unique<TWQTagInfoList>();
        m_list = m_ownList.get();
        if (CurrentConfig)
            LoadSharedTagInfo(*m_list, *CurrentConfig, true);
    }

    TTagTreeModel& model = *m_frame->Model();
    m_frame->SetCheckBoxes(checkBoxes);
    m_frame->SetGridLines(true);
    m_frame->SetTreeLines(false);
    // The group test comes first, so the caller's filter can narrow these five groups but cannot
    // bring in a record of another one. An empty filter accepts every record of the five.
    model.OnFilterTag = [filter = std::move(filter)](TWQTagInfo& record) {
        switch (record.GroupIndex) {
        case kTagGroupMeasures:
        case kTagGroupAnalogOutputs:
        case kTagGroupDiscreteInputs:
        case kTagGroupDiscreteOutputs:
        case kTagGroupSetPoints:
            return !filter || filter(record);
        default:
            return false;
        }
    };
    model.OnCustomDrawTag = std::move(customDraw);
    model.OnTagChecked = [](TWQTagInfo&, bool) {};
    m_frame->tlTags()->setRootIsDecorated(true);
    m_frame->tlTags()->setSelectionMode(QAbstractItemView::SingleSelection);

    auto* buttons = new QDialogButtonBox(this);
    m_ok = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("Отмена"), QDialogButtonBox::RejectRole);
    buttons->addButton(QStringLiteral("&Помощь"), QDialogButtonBox::HelpRole);
    m_ok->setDefault(true);
    // No signal has the focus yet; from here on the focus handler below switches the button.
    m_ok->setEnabled(false);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_frame, 1);
    layout->addWidget(buttons);

    // Only signals are chosen: other nodes take the focus without a
    // selection.
    m_frame->OnFocusedNodeChanged = [this](TTagTreeNode*) {
        const bool signal = focusedSignal() != nullptr;
        if (!signal)
            m_frame->tlTags()->selectionModel()->clearSelection();
        m_ok->setEnabled(signal);
    };
    // accept() is called directly here and does not go through the OK button, so the test for a
    // signal has to be repeated.
    connect(m_frame->tlTags(), &QTreeView::doubleClicked, this, [this](const QModelIndex&) {
        if (focusedSignal())
            accept();
    });

    // The list goes in only after the filter and the handlers are set, so that the tree is built
    // with them in place.
    m_frame->LoadTagList(m_list);
    m_frame->ExpandAll();
    if (owner) {
        // The owner's centre is taken in screen coordinates and half the dialog's size subtracted:
        // at 542 by 570 the corner lies 271 left of and 285 above the centre.
        const QPoint centre = owner->mapToGlobal(owner->rect().center());
        move(centre - QPoint(width() / 2, height() / 2));
    }
}

TfrmTagSelDlg::~TfrmTagSelDlg()
{
    // The tree shows the list's records: it goes before a list of the
    // dialog's own.
    delete m_frame;
}

TWQTagInfo* TfrmTagSelDlg::focusedSignal() const
{
    const TTagTreeNode* node = m_frame->FocusedNode();
    return node && node->Kind == TTagNodeKind::Signal ? node->Record : nullptr;
}

bool TfrmTagSelDlg::FocusTag(const TWQTagInfo* record)
{
    if (!record || record->TagID <= 0)
        return false;
    // The record may come from another list, so only its number is used: the node focused is that
    // of the record with this number in the dialog's own m_list.
    const TWQTagInfo* own = m_list->FindByID(record->TagID);
    if (!own || !own->Node)
        return false;
    m_frame->FocusNode(own->Node);
    return true;
}

bool TfrmTagSelDlg::Execute(TWQTagInfo*& record)
{
    // The result is ignored on purpose: when the signal has no node here, the dialog still opens,
    // just without a preset choice.
    if (record)
        FocusTag(record);
    if (CurrentDialogPresenter().ExecDialog(*this) != QDialog::Accepted)
        return false;
    // The choice is read from the focus after the dialog has closed. The caller's pointer is
    // written only once a signal is certain, so after a cancel it still holds what was passed in.
    TWQTagInfo* chosen = focusedSignal();
    if (!chosen)
        return false;
    record = chosen;
    return true;
}

void TfrmTagSelDlg::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    m_frame->tlTags()->setFocus();
}

bool SelectTagDialog(TWQTagInfo& record, TfrmTagSelDlg::TFilterEvent filter)
{
    TfrmTagSelDlg dialog(nullptr, std::move(filter), {}, nullptr, false);
    TWQTagInfo* chosen = &record;
    if (!dialog.Execute(chosen))
        return false;
    // chosen now points into the list owned by the local dialog, which goes at the end of this
    // function; the whole record is copied while it still exists.
    record = *chosen;
    record.Node = nullptr;
    return true;
}

namespace {

void editTagChoice(TV730CustomProperty& property, QObject* owner)
{
    auto& choice = dynamic_cast<TV730TagChoiceProperty&>(property);
    // Declared before the dialog and so destroyed after it: the tree shows these records, and
    // chosen points at one of them when its name is written to the property.
    TWQTagInfoList list;
    if (TV730Config* config = ConfigOf(choice.Root()))
        LoadSharedTagInfo(list, *config, true);
    TfrmTagSelDlg dialog(qobject_cast<QWidget*>(owner), {}, {}, &list, false);
    TWQTagInfo* chosen = list.FindByName(choice.Text());
    if (!dialog.Execute(chosen))
        return;
    choice.SetText(chosen->FullName);
}

// Only the asked signal is parsed: a grid paints its cells often, and a whole
// list's load would run on every paint.
std::optional<TV730SignalDescription> describeSignal(IV730ConfigRoot* root, const QString& name)
{
    TV730Config* config = ConfigOf(root);
    if (!config)
        return std::nullopt;
    // Asked while a grid paints: a signal list that cannot load describes
    // nothing instead of failing the paint.
    const TV730Tag* tag = nullptr;
    try {
        tag = config->GetTagList()->FindTag(name);
    } catch (const std::exception&) {
        return std::nullopt;
    }
    // A disabled signal is treated like an unknown one and gets no description.
    if (!tag || !tag->GetEnabled())
        return std::nullopt;
    TWQTagInfoList parser;
    TWQTagInfo record;
    record.FullName = name;
    parser.ParseTagName(config, record);
    return TV730SignalDescription{TagInfoGroupName(record), record.DeviceCaption(), record.Description};
}

} // namespace

void RegisterTagChoiceEditor()
{
    ModelHost().RegisterEditor(QStringLiteral("TfrmTagSelDlg"), &editTagChoice);
    ModelHost().SetSignalDescriber(&describeSignal);
}
