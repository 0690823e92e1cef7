/*
 * Fits the columns of tree and table views to their caption and a bounded sample of rows, and adds
 * up the widths those columns take. The functions that take a view reach its header through
 * columnHeader; a view of another kind is left unchanged or gets a fallback width. The sample
 * limit is set on the header before a measurement and stays set afterwards. Widening also keeps a
 * record of dragged columns as a child of the header, begun with the first widening.
 */
#include "ColumnFit.h"

#include <QGuiApplication>
#include <QHeaderView>
#include <QScrollBar>
#include <QSet>
#include <QTableView>
#include <QTreeView>

#include <algorithm>

namespace {

// The header that holds the view's columns; null for a view without one.
QHeaderView* columnHeader(QAbstractItemView& view)
{
    if (auto* tree = qobject_cast<QTreeView*>(&view))
        return tree->header();
    if (auto* table = qobject_cast<QTableView*>(&view))
        return table->horizontalHeader();
    return nullptr;
}

} // namespace

void LimitColumnFitSample(QHeaderView& header)
{
    header.setResizeContentsPrecision(kColumnFitSampleRows);
}

void FitColumnToContents(QAbstractItemView& view, int column)
{
    QHeaderView* header = columnHeader(view);
    if (!header)
        return;
    LimitColumnFitSample(*header);
    if (auto* tree = qobject_cast<QTreeView*>(&view))
        tree->resizeColumnToContents(column);
    else if (auto* table = qobject_cast<QTableView*>(&view))
        table->resizeColumnToContents(column);
}

void FitColumnsToContents(QAbstractItemView& view)
{
    QHeaderView* header = columnHeader(view);
    if (!header)
        return;
    LimitColumnFitSample(*header);
    // Hidden columns keep their widths, as the views' own fit leaves them.
    header->resizeSections(QHeaderView::ResizeToContents);
}

namespace {

// The sections of a header that the user sized by dragging their edge: a
// later widening leaves them as the user left them.
class TUserSizedSections final : public QObject
{
public:
    explicit TUserSizedSections(QHeaderView& header) : QObject(&header)
    {
        setObjectName(kName);
        // sectionResized also fires for resizes made by code, so the held left button is what
        // tells a drag apart.
        connect(&header, &QHeaderView::sectionResized, this, [this](int section) {
            if (QGuiApplication::mouseButtons() & Qt::LeftButton)
                m_sections.insert(section);
        });
    }

    static const TUserSizedSections& Of(QHeaderView& header)
    {
        // The class has no Q_OBJECT, so the child is found by its name, and the cast relies on
        // nothing else using that name. A new record is owned by the header and knows only the
        // drags made after its creation.
        auto* sections = header.findChild<QObject*>(kName, Qt::FindDirectChildrenOnly);
        return sections ? *static_cast<TUserSizedSections*>(sections) : *new TUserSizedSections(header);
    }
    bool Contains(int section) const { return m_sections.contains(section); }

private:
    static inline const QString kName = QStringLiteral("ovxUserSizedSections");
    QSet<int> m_sections;
};

} // namespace

int ColumnContentsWidth(QAbstractItemView& view, int column)
{
    QHeaderView* header = columnHeader(view);
    if (!header)
        return 0;
    LimitColumnFitSample(*header);
    // A view without a model answers -1 for its cells; the caption's hint then decides.
    return std::max(header->sectionSizeHint(column), view.sizeHintForColumn(column));
}

void WidenColumnsToContents(QAbstractItemView& view)
{
    QHeaderView* header = columnHeader(view);
    if (!header || header->isHidden())
        return;
    LimitColumnFitSample(*header);
    const TUserSizedSections& userSized = TUserSizedSections::Of(*header);
    for (int section = 0; section < header->count(); ++section) {
        if (header->isSectionHidden(section) || header->sectionResizeMode(section) != QHeaderView::Interactive
            || userSized.Contains(section))
            continue;
        const int wanted = ColumnContentsWidth(view, section);
        // Columns only grow here: a wanted width of 120 turns 80 into 120 and leaves 150 alone.
        if (wanted > header->sectionSize(section))
            header->resizeSection(section, wanted);
    }
}

int SectionsWidth(QAbstractItemView& view)
{
    QHeaderView* header = columnHeader(view);
    if (!header)
        return view.viewport()->width();
    LimitColumnFitSample(*header);
    int width = 0;
    for (int section = 0; section < header->count(); ++section) {
        if (header->isSectionHidden(section))
            continue;
        // The present size of a stretched section only mirrors the room the view has now, so its
        // contents are measured instead.
        width += header->sectionResizeMode(section) == QHeaderView::Stretch
                     ? ColumnContentsWidth(view, section)
                     : header->sectionSize(section);
    }
    return width;
}

int ColumnsWidth(QAbstractItemView& view)
{
    int width = SectionsWidth(view);
    if (auto* table = qobject_cast<QTableView*>(&view); table && !table->verticalHeader()->isHidden())
        width += table->verticalHeader()->width();
    const QScrollBar* rows = view.verticalScrollBar();
    // The frame counts on both sides: columns of 300, a frame of 1 and a visible bar of 16 give
    // 318.
    return width + 2 * view.frameWidth() + (rows->isVisible() ? rows->sizeHint().width() : 0);
}
