#include "FrameTagSet.h"

#include "FormTagsSelDlg.h"

#include <QComboBox>
#include <QHeaderView>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QVBoxLayout>

namespace {

// The horizontal header in two rows: the band captions over the column
// captions, a band's caption across its neighbouring columns.
class TBandedHeader final : public QHeaderView
{
public:
    explicit TBandedHeader(QWidget* parent) : QHeaderView(Qt::Horizontal, parent)
    {
        setSectionsClickable(false);
        setDefaultAlignment(Qt::AlignCenter);
    }

    QSize sizeHint() const override
    {
        QSize size = QHeaderView::sizeHint();
        size.setHeight(size.height() * 2);
        return size;
    }

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override
    {
        QHeaderView::paintSection(painter, rect.adjusted(0, rect.height() / 2, 0, 0), logicalIndex);
    }

    void paintEvent(QPaintEvent* event) override
    {
        QHeaderView::paintEvent(event);
        if (!model())
            return;
        QPainter painter(viewport());
        const int half = height() / 2;
        int first = -1;
        const auto flush = [&](int last) {
            if (first < 0)
                return;
            const int left = sectionViewportPosition(first);
            const int right = sectionViewportPosition(last) + sectionSize(last);
            QStyleOptionHeader option;
            initStyleOption(&option);
            // A wide band keeps its caption in sight.
            option.rect = QRect(left, 0, right - left, half).intersected(viewport()->rect());
            option.text = model()->headerData(first, Qt::Horizontal, TTagSetModel::BandRole).toString();
            option.textAlignment = Qt::AlignCenter;
            option.section = first;
            style()->drawControl(QStyle::CE_Header, &option, &painter, this);
        };
        int band = -1;
        int previous = -1;
        for (int visual = 0; visual < count(); ++visual) {
            const int logical = logicalIndex(visual);
            if (isSectionHidden(logical))
                continue;
            const int own = model()->headerData(logical, Qt::Horizontal, TTagSetModel::BandIndexRole).toInt();
            if (own != band) {
                flush(previous);
                first = logical;
                band = own;
            }
            previous = logical;
        }
        flush(previous);
    }
};

// Drop-downs of the pick columns and the two buttons of the signal column,
// drawn in every row.
class TTagSetDelegate final : public QStyledItemDelegate
{
public:
    TTagSetDelegate(TfrmTagSet& frame) : QStyledItemDelegate(&frame), m_frame(frame) {}

    static QRect buttonRect(const QRect& cell, int button)
    {
        const int size = cell.height();
        return QRect(cell.right() - size * (2 - button) + 1, cell.top(), size, size);
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        if (!isTag(index)) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        QStyleOptionViewItem text = option;
        text.rect.setRight(option.rect.right() - 2 * option.rect.height());
        QStyledItemDelegate::paint(painter, text, index);
        const QWidget* widget = option.widget;
        QStyle* style = widget ? widget->style() : nullptr;
        if (!style)
            return;
        for (int button = 0; button < 2; ++button) {
            QStyleOptionButton face;
            face.rect = buttonRect(option.rect, button);
            face.state = option.state & QStyle::State_Enabled;
            if (button == 0)
                face.text = QStringLiteral("…");
            else
                face.icon = style->standardIcon(QStyle::SP_LineEditClearButton);
            face.iconSize = QSize(face.rect.height() - 6, face.rect.height() - 6);
            style->drawControl(QStyle::CE_PushButton, &face, painter, widget);
        }
    }

    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override
    {
        if (isTag(index) && event->type() == QEvent::MouseButtonRelease) {
            const QPoint at = static_cast<QMouseEvent*>(event)->position().toPoint();
            for (int button = 0; button < 2; ++button) {
                if (buttonRect(option.rect, button).contains(at)) {
                    m_frame.TagButtonClick(index.row(), button);
                    return true;
                }
            }
        }
        return QStyledItemDelegate::editorEvent(event, model, option, index);
    }

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        if (column(index).Kind != TTagSetColumn::TKind::Pick)
            return QStyledItemDelegate::createEditor(parent, option, index);
        auto* box = new QComboBox(parent);
        box->addItems(column(index).Items);
        return box;
    }

    void setEditorData(QWidget* editor, const QModelIndex& index) const override
    {
        if (auto* box = qobject_cast<QComboBox*>(editor)) {
            box->setCurrentIndex(box->findText(index.data(Qt::EditRole).toString()));
            return;
        }
        QStyledItemDelegate::setEditorData(editor, index);
    }

    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override
    {
        auto* box = qobject_cast<QComboBox*>(editor);
        if (!box) {
            QStyledItemDelegate::setModelData(editor, model, index);
            return;
        }
        if (box->currentIndex() < 0)
            return;
        model->setData(index, box->currentText(), Qt::EditRole);
        if (m_frame.OnPickChosen) {
            m_frame.GetDataSet().MoveTo(index.row());
            QString field = column(index).FieldName;
            field.chop(TTagSetTable::kPickSuffix.size());
            m_frame.OnPickChosen(field, box->currentText());
        }
    }

private:
    const TTagSetColumn& column(const QModelIndex& index) const
    {
        return m_frame.Table().Columns()[size_t(index.column())];
    }
    bool isTag(const QModelIndex& index) const
    {
        return index.isValid() && column(index).Kind == TTagSetColumn::TKind::Tag;
    }

    TfrmTagSet& m_frame;
};

} // namespace

TfrmTagSet::TfrmTagSet(QWidget* owner)
    : QWidget(owner), m_model(new TTagSetModel(m_table, this)), m_grid(new QTableView(this))
{
    setObjectName(QStringLiteral("frmTagSet"));
    m_grid->setObjectName(QStringLiteral("dxDBGrid1"));
    m_grid->setHorizontalHeader(new TBandedHeader(m_grid));
    m_grid->setModel(m_model);
    m_grid->setItemDelegate(new TTagSetDelegate(*this));
    m_grid->setSelectionBehavior(QAbstractItemView::SelectItems);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked
                            | QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
    m_grid->setTextElideMode(Qt::ElideRight);
    m_grid->verticalHeader()->setDefaultSectionSize(m_grid->fontMetrics().height() + 6);
    m_grid->verticalHeader()->setFixedWidth(16);
    connect(m_model, &QAbstractItemModel::modelReset, this, &TfrmTagSet::ApplyColumns);
    m_grid->viewport()->installEventFilter(this);
    connect(m_grid->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) {
                if (current.isValid() && current.row() != m_table.GetDataSet().RecNo())
                    m_table.GetDataSet().MoveTo(current.row());
            });
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_grid);
}

TfrmTagSet::~TfrmTagSet()
{
    // The model unhooks itself from the dataset before the table goes.
    delete m_grid;
    delete m_model;
}

void TfrmTagSet::ApplyColumns()
{
    const int w = m_grid->fontMetrics().horizontalAdvance(u'W');
    const std::vector<TTagSetColumn>& columns = m_table.Columns();
    for (size_t i = 0; i < columns.size(); ++i) {
        const bool bandShown = columns[i].Band < int(m_table.BandsVisible().size())
                               && m_table.BandsVisible()[size_t(columns[i].Band)];
        m_grid->setColumnHidden(int(i), !columns[i].Visible || !bandShown);
        m_grid->setColumnWidth(int(i), columns[i].WidthInW * w);
    }
    fitColumns();
}

void TfrmTagSet::fitColumns()
{
    const int room = m_grid->viewport()->width();
    if (!m_fit || room <= 0)
        return;
    // The widths keep their proportions and together fill the grid.
    const std::vector<TTagSetColumn>& columns = m_table.Columns();
    int total = 0;
    for (size_t i = 0; i < columns.size(); ++i) {
        if (!m_grid->isColumnHidden(int(i)))
            total += columns[i].WidthInW;
    }
    if (total <= 0)
        return;
    int used = 0;
    int last = -1;
    for (size_t i = 0; i < columns.size(); ++i) {
        if (m_grid->isColumnHidden(int(i)))
            continue;
        const int width = room * columns[i].WidthInW / total;
        m_grid->setColumnWidth(int(i), width);
        used += width;
        last = int(i);
    }
    if (last >= 0)
        m_grid->setColumnWidth(last, m_grid->columnWidth(last) + room - used);
}

bool TfrmTagSet::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_grid->viewport() && event->type() == QEvent::Resize)
        fitColumns();
    return QWidget::eventFilter(watched, event);
}

void TfrmTagSet::SetFitColumns(bool fit)
{
    m_fit = fit;
    ApplyColumns();
}

void TfrmTagSet::SetFrameEnabled(bool enabled)
{
    setEnabled(enabled);
    m_grid->setEnabled(enabled);
    QPalette palette = m_grid->palette();
    palette.setColor(QPalette::Base, enabled ? QPalette().color(QPalette::Base) : QPalette().color(QPalette::Button));
    m_grid->setPalette(palette);
}

void TfrmTagSet::TagButtonClick(int row, int button)
{
    TTagSetDataSet& data = m_table.GetDataSet();
    if (row < 0 || row >= data.RecordCount())
        return;
    data.MoveTo(row);
    if (button == 1) {
        m_table.SetTag({});
        data.Post();
        return;
    }
    // A failed choice leaves the row as it was.
    try {
        TfrmTagSelDlg dialog(window(), m_table.OnFilterTag, {}, &m_table.TagList(), false);
        TWQTagInfo* record = m_table.TagList().FindByName(m_table.GetTag({}));
        if (dialog.Execute(record) && record) {
            m_table.SetTag(record->FullName);
            data.Post();
        }
    } catch (const std::exception&) {
    }
}
