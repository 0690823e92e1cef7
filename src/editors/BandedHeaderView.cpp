/*
 * Draws a horizontal header that can show a row of band captions above its sections, wrap captions
 * onto several lines and hold the leading sections in place while the others scroll. Painting goes
 * in layers: the base class draws the sections, then come the scrolled bands, and the fixed
 * sections and their bands go on top. The mouse handlers follow the same geometry, so a click
 * reaches the section seen there. Fixing() decides whether sections are held at all, and painting
 * and hit testing both ask it.
 */
#include "BandedHeaderView.h"

#include <algorithm>

#include <QAbstractScrollArea>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyleOptionHeader>

namespace {

// The caption's words on lines of the width, as many on each as fit; the
// last line allowed takes whatever is left.
QStringList wrapCaption(const QFontMetrics& metrics, const QString& text, int width, int lines)
{
    // A single line keeps the text as it is, repeated blanks included; the splitting below drops
    // them.
    if (lines <= 1)
        return {text};
    QStringList wrapped;
    QString line;
    for (const QString& word : text.split(u' ', Qt::SkipEmptyParts)) {
        if (line.isEmpty()) {
            // A word wider than the width still gets its line, so the result may not fit and
            // callers check it with allFit.
            line = word;
        } else if (wrapped.size() + 1 >= lines || metrics.horizontalAdvance(line + u' ' + word) <= width) {
            // Also reached on the last line allowed: with lines at 2 and one line finished, 1 + 1
            // reaches the limit and all remaining words join the second line, however long it
            // gets.
            line += u' ' + word;
        } else {
            wrapped << line;
            line = word;
        }
    }
    // Text without words gives one empty line, so the result is never an empty list.
    wrapped << line;
    return wrapped;
}

bool allFit(const QFontMetrics& metrics, const QStringList& lines, int width)
{
    return std::all_of(lines.begin(), lines.end(),
                       [&](const QString& line) { return metrics.horizontalAdvance(line) <= width; });
}

} // namespace

TBandedHeaderView::TBandedHeaderView(QWidget* parent) : QHeaderView(Qt::Horizontal, parent)
{
    setDefaultAlignment(Qt::AlignCenter);
    setSectionsClickable(false);
    // A parent passed to the constructor is set before this class's event() can be called, so the
    // first connection is made here.
    followScrolls();
}

bool TBandedHeaderView::event(QEvent* event)
{
    // Handing the header to a view changes its parent, and with it the scroll bar to follow.
    if (event->type() == QEvent::ParentChange)
        followScrolls();
    return QHeaderView::event(event);
}

void TBandedHeaderView::followScrolls()
{
    // Drops the link to the former parent's scroll bar, so that at most one connection exists.
    disconnect(m_scrolls);
    // A scroll moves the drawn pixels and draws only the strip it uncovers,
    // but a band's caption kept in sight and the fixed sections stand where
    // the whole scroll puts them.
    if (auto* view = qobject_cast<QAbstractScrollArea*>(parentWidget()))
        m_scrolls = connect(view->horizontalScrollBar(), &QScrollBar::valueChanged, viewport(),
                            qOverload<>(&QWidget::update));
}

void TBandedHeaderView::SetBands(std::function<int(int section)> bandOf, std::function<QString(int band)> caption)
{
    BandOf = std::move(bandOf);
    BandCaption = std::move(caption);
    updateGeometry();
    // The view takes the header's new height at its next layout.
    if (auto* view = qobject_cast<QAbstractItemView*>(parentWidget()))
        QMetaObject::invokeMethod(view, "updateGeometries");
    viewport()->update();
}

void TBandedHeaderView::SetCaptionLines(int lines)
{
    m_captionLines = std::max(1, lines);
    updateGeometry();
    // updateGeometries is a protected slot of the view, so it is called by name through the
    // meta-object.
    if (auto* view = qobject_cast<QAbstractItemView*>(parentWidget()))
        QMetaObject::invokeMethod(view, "updateGeometries");
    viewport()->update();
}

int TBandedHeaderView::CaptionSectionWidth(int section) const
{
    QStyleOptionHeader option;
    initStyleOption(&option);
    const int margin = style()->pixelMetric(QStyle::PM_HeaderMargin, &option, this);
    const QString caption = model() ? model()->headerData(section, orientation()).toString() : QString();
    // The margin counts on both sides, as initStyleOptionForIndex takes it off again. Room for a
    // sort mark is not included; sectionSizeFromContents adds it.
    return WrappedCaptionWidth(option.fontMetrics, caption, m_captionLines) + 2 * margin;
}

QSize TBandedHeaderView::sectionSizeFromContents(int logicalIndex) const
{
    QSize size = QHeaderView::sectionSizeFromContents(logicalIndex);
    // The base measures the caption on one line.
    int width = m_captionLines > 1 ? CaptionSectionWidth(logicalIndex) : size.width();
    // As much room as Qt's own header keeps for its sort indicator.
    if (SortMarkOf)
        width += size.height() + style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, this);
    size.setWidth(width);
    return size;
}

QSize TBandedHeaderView::sizeHint() const
{
    QSize size = QHeaderView::sizeHint();
    // The base measures the captions on one line each.
    if (m_captionLines > 1 && size.height() > 0)
        size.setHeight(size.height() + (m_captionLines - 1) * fontMetrics().lineSpacing());
    // Doubled last, so that the band half is as tall as the caption half with all its lines: a
    // base height of 20 with two lines at a spacing of 14 gives 34, and 68 with bands. Painting
    // and mouse handling split the header at half its height.
    if (HasBands())
        size.setHeight(size.height() * 2);
    return size;
}

void TBandedHeaderView::SetFixedSections(int count)
{
    m_fixed = count;
    viewport()->update();
}

int TBandedHeaderView::FixedWidth() const
{
    return FixedSectionsWidth(*this, m_fixed);
}

// The sections are held only if kScrolledRoom pixels remain beside them; in a narrower view they
// scroll along with the rest, since they could otherwise cover it.
bool TBandedHeaderView::Fixing() const
{
    return m_fixed > 0 && FixedWidth() + kScrolledRoom <= viewport()->width();
}

int TBandedHeaderView::drawnPosition(int section) const
{
    // sectionPosition ignores the scroll offset and sectionViewportPosition subtracts it: at
    // offset 100 a section starting at 30 is drawn at 30 when held and at -70 when not.
    return section < m_fixed && Fixing() ? sectionPosition(section) : sectionViewportPosition(section);
}

TBandedHeaderView::TFittedCaption TBandedHeaderView::FitCaption(const QFontMetrics& metrics, const QString& text,
                                                                int width, int lines)
{
    const QStringList wrapped = wrapCaption(metrics, text, width, lines);
    if (allFit(metrics, wrapped, width))
        return {wrapped.join(u'\n'), Qt::AlignCenter};
    // Each line is cut by itself, so the line breaks survive. The width can be negative when a
    // section is narrower than its margins, hence the lower bound of 0.
    QStringList cut;
    for (const QString& line : wrapped)
        cut << metrics.elidedText(line, Qt::ElideRight, std::max(0, width));
    return {cut.join(u'\n'), Qt::AlignLeft | Qt::AlignVCenter};
}

int TBandedHeaderView::WrappedCaptionWidth(const QFontMetrics& metrics, const QString& text, int lines)
{
    const auto fits = [&](int width) { return allFit(metrics, wrapCaption(metrics, text, width, lines), width); };
    // A wider label never wraps onto more lines: the narrowest width that
    // fits is searched.
    int tooNarrow = 0;
    // The whole text on one line fits at this width, which gives the search an upper end that is
    // known to fit.
    int wide = std::max(1, metrics.horizontalAdvance(text));
    if (fits(tooNarrow))
        return 0;
    // tooNarrow never fits and wide always does, so once they are neighbours wide is the answer.
    // From 0 and 40 with 23 as the narrowest fit, the middles are 20 (no), 30 (yes), 25 (yes), 22
    // (no) and 23 (yes), and 23 is returned.
    while (wide - tooNarrow > 1) {
        const int middle = tooNarrow + (wide - tooNarrow) / 2;
        (fits(middle) ? wide : tooNarrow) = middle;
    }
    return wide;
}

void TBandedHeaderView::initStyleOptionForIndex(QStyleOptionHeader* option, int logicalIndex) const
{
    QHeaderView::initStyleOptionForIndex(option, logicalIndex);
    if (SortMarkOf) {
        const std::optional<Qt::SortOrder> mark = SortMarkOf(logicalIndex);
        // Qt's marks point the other way round: ascending is drawn "down".
        option->sortIndicator = !mark                           ? QStyleOptionHeader::None
                                : *mark == Qt::AscendingOrder ? QStyleOptionHeader::SortDown
                                                              : QStyleOptionHeader::SortUp;
    }
    const int margin = style()->pixelMetric(QStyle::PM_HeaderMargin, option, this);
    int width = sectionSize(logicalIndex) - 2 * margin;
    // Only a mark that is shown takes room from the caption: a section of 100 with margin 4 leaves
    // 92, and a mark of 12 reduces that to 76. So the indicator must be settled before this point.
    if (option->sortIndicator != QStyleOptionHeader::None)
        width -= style()->pixelMetric(QStyle::PM_HeaderMarkSize, option, this) + margin;
    const TFittedCaption fitted = FitCaption(option->fontMetrics, option->text, width, m_captionLines);
    option->text = fitted.Text;
    option->textAlignment = fitted.Alignment;
    // The style would cut the lines as one: they are cut already.
    if (auto* lined = qstyleoption_cast<QStyleOptionHeaderV2*>(option); lined && fitted.Text.contains(u'\n'))
        lined->textElideMode = Qt::ElideNone;
}

void TBandedHeaderView::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const
{
    // With bands, the section keeps to the lower half and leaves the upper half to paintBands.
    QHeaderView::paintSection(painter, HasBands() ? rect.adjusted(0, rect.height() / 2, 0, 0) : rect, logicalIndex);
}

// Goes through the sections in visual order and joins neighbours of the same band into one run, so
// the bands 1, 1, 2 give two rectangles. fixedOnes selects either the held sections or the
// scrolled ones; a band that reaches across their border is therefore drawn in two pieces, each
// with its caption.
void TBandedHeaderView::paintBands(QPainter& painter, bool fixedOnes, const QRect& area) const
{
    if (area.isEmpty() || !HasBands())
        return;
    const int half = height() / 2;
    int first = -1;
    int last = -1;
    const auto flush = [&] {
        if (first < 0)
            return;
        const int left = drawnPosition(first);
        const int right = drawnPosition(last) + sectionSize(last);
        QStyleOptionHeader option;
        initStyleOption(&option);
        // A wide band keeps its caption in sight.
        option.rect = QRect(left, 0, right - left, half).intersected(area);
        // The run is scrolled out of the area completely.
        if (option.rect.isEmpty())
            return;
        const int margin = style()->pixelMetric(QStyle::PM_HeaderMargin, &option, this);
        const TFittedCaption fitted = FitCaption(option.fontMetrics, BandCaption ? BandCaption(BandOf(first)) : QString(),
                                                 option.rect.width() - 2 * margin);
        option.text = fitted.Text;
        option.textAlignment = fitted.Alignment;
        option.section = first;
        style()->drawControl(QStyle::CE_Header, &option, &painter, this);
    };
    int band = -1;
    for (int visual = 0; visual < count(); ++visual) {
        const int section = logicalIndex(visual);
        // A skipped section does not end the run, so a band continues across a hidden section.
        if (isSectionHidden(section) || (section < m_fixed && Fixing()) != fixedOnes)
            continue;
        const int own = BandOf(section);
        if (own != band) {
            // Draws the finished run before first moves on to the new one; at the first section
            // there is no run yet and nothing is drawn.
            flush();
            first = section;
            band = own;
        }
        last = section;
    }
    // No further section follows to end the last run.
    flush();
}

void TBandedHeaderView::paintEvent(QPaintEvent* event)
{
    QHeaderView::paintEvent(event);
    if (!model())
        return;
    QPainter painter(viewport());
    const int fixedWidth = Fixing() ? FixedWidth() : 0;
    const int half = HasBands() ? height() / 2 : 0;
    // The area begins where the fixed sections end, so a scrolled band is cut there and its
    // caption is fitted to the visible part: with 120 fixed pixels in a viewport of 500 it covers
    // 120 to 500.
    paintBands(painter, false, QRect(fixedWidth, 0, viewport()->width() - fixedWidth, half));
    // At offset 0 the base class has already drawn the fixed sections in their place.
    if (offset() != 0 && Fixing()) {
        // The scrolled sections went under the fixed ones: draw these again
        // where they stand.
        for (int section = 0; section < std::min(m_fixed, count()); ++section) {
            if (isSectionHidden(section))
                continue;
            // Keeps painter changes made for one section from reaching the next one or the bands.
            painter.save();
            paintSection(&painter, QRect(drawnPosition(section), 0, sectionSize(section), height()), section);
            painter.restore();
        }
    }
    if (Fixing())
        paintBands(painter, true, QRect(0, 0, fixedWidth, half));
}

// Looks through the fixed sections first because they are drawn on top. At offset 100, with a
// fixed section over 0 to 80, x = 50 gives that section, whereas the base lookup would give the
// one at position 150.
int TBandedHeaderView::sectionAt(const QPoint& at) const
{
    if (Fixing() && at.x() < FixedWidth()) {
        for (int section = 0; section < std::min(m_fixed, count()); ++section) {
            if (!isSectionHidden(section) && at.x() >= sectionPosition(section)
                && at.x() < sectionPosition(section) + sectionSize(section))
                return section;
        }
    }
    return logicalIndexAt(at);
}

void TBandedHeaderView::mousePressEvent(QMouseEvent* event)
{
    const QPoint at = event->position().toPoint();
    // A press on the band row is stored as -1, so it cannot become a caption click.
    m_pressed = !HasBands() || at.y() >= height() / 2 ? sectionAt(at) : -1;
    // While scrolled, the fixed sections cover others: the base class would
    // resize or press what lies under them.
    if (offset() != 0 && Fixing() && at.x() < FixedWidth())
        return;
    QHeaderView::mousePressEvent(event);
}

void TBandedHeaderView::mouseReleaseEvent(QMouseEvent* event)
{
    const QPoint at = event->position().toPoint();
    // Taken and cleared at once, so one press gives at most one click.
    const int pressed = std::exchange(m_pressed, -1);
    // The split cursor means the pointer is on a divider, where a release ends a resize and is not
    // a click.
    const bool resized = cursor().shape() == Qt::SplitHCursor;
    if (!(offset() != 0 && Fixing() && at.x() < FixedWidth()))
        QHeaderView::mouseReleaseEvent(event);
    // A click needs press and release over the same section, both in the caption row; sliding off
    // to another section cancels it.
    if (pressed >= 0 && !resized && (!HasBands() || at.y() >= height() / 2) && sectionAt(at) == pressed)
        emit captionClicked(pressed, event->modifiers());
}

// Counts by logical index. Hidden sections add nothing, and a count beyond the header's sections
// is cut to their number, so the result is 0 for an empty header.
int TBandedHeaderView::FixedSectionsWidth(const QHeaderView& header, int count)
{
    int width = 0;
    for (int section = 0; section < std::min(count, header.count()); ++section) {
        if (!header.isSectionHidden(section))
            width += header.sectionSize(section);
    }
    return width;
}
