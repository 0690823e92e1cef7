#include "FrameV730PropertiesUnit.h"

#include "DialogService.h"
#include "MessageBoxes.h"
#include "PropertyInspectorModel.h"
#include "PropertyItemDelegate.h"
#include "V730ErrorBox.h"

#include <QHeaderView>
#include <QScrollBar>
#include <QTreeView>
#include <QVBoxLayout>

TframeProperties::TframeProperties(QWidget* parent)
    : QWidget(parent), m_model(new TPropertyInspectorModel(this)), m_delegate(new TPropertyItemDelegate(this))
{
    inspProps = new QTreeView(this);
    inspProps->setObjectName(QStringLiteral("inspProps"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(inspProps);

    inspProps->setModel(m_model);
    inspProps->setItemDelegate(m_delegate);
    inspProps->setHeaderHidden(true);
    inspProps->setUniformRowHeights(true);
    inspProps->setAllColumnsShowFocus(true);
    inspProps->setExpandsOnDoubleClick(false);
    inspProps->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    inspProps->setFrameShape(QFrame::NoFrame);
    inspProps->setMinimumWidth(100);
    inspProps->setEditTriggers(QAbstractItemView::CurrentChanged | QAbstractItemView::SelectedClicked
                               | QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                               | QAbstractItemView::AnyKeyPressed);
    inspProps->header()->setStretchLastSection(true);
    inspProps->header()->setSectionResizeMode(0, QHeaderView::Interactive);
    SetDividerPos(kDividerPos);

    connect(m_model, &QAbstractItemModel::modelReset, this, &TframeProperties::rowsReset);
    // The rebuild resets the rows, editors included: it waits until the
    // edit that asked for it has closed its editor.
    connect(m_model, &TPropertyInspectorModel::RebuildRequested, this, &TframeProperties::scheduleRebuild);
    connect(m_model, &TPropertyInspectorModel::EditRefused, this, &TframeProperties::showRefusal);
    connect(m_delegate, &TPropertyItemDelegate::RowButtonClicked, this, &TframeProperties::RowButtonClick);
    connect(inspProps, &QAbstractItemView::doubleClicked, this, &TframeProperties::showRowHint);
}

TframeProperties::~TframeProperties()
{
    // Unhooks the lists before the widgets go.
    m_model->Clear();
}

void TframeProperties::AddPropertyList(TV730PropertyList* list)
{
    m_model->AddPropertyList(list);
}

void TframeProperties::ShowPropertyList(TV730PropertyList* list)
{
    BeginUpdate();
    Clear();
    AddPropertyList(list);
    EndUpdate();
}

void TframeProperties::Clear()
{
    m_model->Clear();
}

int TframeProperties::ListCount() const
{
    return m_model->ListCount();
}

TV730PropertyList* TframeProperties::GetPropertyList(int index) const
{
    return m_model->GetPropertyList(index);
}

void TframeProperties::BeginUpdate()
{
    m_model->BeginUpdate();
}

void TframeProperties::EndUpdate()
{
    m_model->EndUpdate();
}

void TframeProperties::Rebuild()
{
    const int top = inspProps->verticalScrollBar()->value();
    QString focused;
    const QModelIndex current = inspProps->currentIndex();
    if (current.isValid() && current != m_model->index(0, current.column()))
        focused = current.siblingAtColumn(0).data(TPropertyInspectorModel::NameRole).toString();
    const int column = current.isValid() ? current.column() : 0;
    try {
        m_model->Rebuild();
    } catch (std::exception& error) {
        ShowV730Error(this, error);
    }
    if (!focused.isEmpty()) {
        const QModelIndex again = m_model->IndexOfName(focused, column);
        if (again.isValid()) {
            // Focus comes back to the row without opening an editor the
            // user just closed.
            const auto triggers = inspProps->editTriggers();
            inspProps->setEditTriggers(triggers & ~QAbstractItemView::CurrentChanged);
            inspProps->setCurrentIndex(again);
            inspProps->setEditTriggers(triggers);
        }
    }
    inspProps->verticalScrollBar()->setValue(top);
}

void TframeProperties::rowsReset()
{
    inspProps->expandAll();
}

void TframeProperties::scheduleRebuild()
{
    if (m_rebuildQueued)
        return;
    m_rebuildQueued = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_rebuildQueued = false;
            if (m_model->RebuildPending())
                Rebuild();
        },
        Qt::QueuedConnection);
}

int TframeProperties::RowCount() const
{
    return m_model->VisibleRowCount();
}

int TframeProperties::RowHeight() const
{
    const QModelIndex first = m_model->index(0, 0);
    if (first.isValid()) {
        const int height = inspProps->visualRect(first).height();
        if (height > 0)
            return height;
    }
    QStyleOptionViewItem option;
    option.initFrom(inspProps);
    return m_delegate->sizeHint(option, first).height();
}

int TframeProperties::DividerPos() const
{
    return inspProps->columnWidth(0);
}

void TframeProperties::SetDividerPos(int pos)
{
    inspProps->setColumnWidth(0, pos);
}

void TframeProperties::RowButtonClick(const QModelIndex& index, int button)
{
    try {
        m_model->RowButtonClick(index, button, MainFormWindow);
    } catch (std::exception& error) {
        ShowV730Error(this, error);
    }
}

void TframeProperties::showRowHint()
{
    const QModelIndex current = inspProps->currentIndex();
    if (!current.isValid() || parentWidget() == nullptr)
        return;
    const QString hint = m_model->RowHint(current);
    if (hint.isEmpty())
        return;
    MessageBoxText(this, current.siblingAtColumn(0).data().toString(), hint, MB_ICONWARNING);
}

void TframeProperties::showRefusal(const QString& errorText)
{
    ShowErrorMessage(errorText);
}
