#pragma once

#include <QFontMetrics>
#include <QHeaderView>

#include <functional>
#include <optional>

// A horizontal header in two rows: band captions over the column captions,
// a band's caption across its neighbouring columns. The first sections may
// be fixed: they stay at the left edge while the others scroll under them.
// Sections may show a sort mark each, so that several sort keys show at
// once; a click on a column caption (not on the band row) is reported.
// Captions may take more than one line: they wrap at their blanks.
class TBandedHeaderView final : public QHeaderView
{
    Q_OBJECT

public:
    explicit TBandedHeaderView(QWidget* parent);

    // The band of a section and the caption of a band. Until they are set
    // the header is one plain row.
    void SetBands(std::function<int(int section)> bandOf, std::function<QString(int band)> caption);
    bool HasBands() const { return bool(BandOf); }
    std::function<int(int section)> BandOf;
    std::function<QString(int band)> BandCaption;
    // The sort mark of a section; none: no mark.
    std::function<std::optional<Qt::SortOrder>(int section)> SortMarkOf;

    // Sections 0..count-1 stay at the left edge, while they leave this much
    // room for the others (else everything scrolls).
    static constexpr int kScrolledRoom = 120;
    // The width the first `count` sections of a header take on screen, the
    // fixed band of the views that keep them in place.
    static int FixedSectionsWidth(const QHeaderView& header, int count);
    void SetFixedSections(int count);
    bool Fixing() const;
    int FixedSections() const { return m_fixed; }
    // The width the fixed sections take.
    int FixedWidth() const;

    // The lines a column caption may take; the header is as high as they
    // need.
    void SetCaptionLines(int lines);
    int CaptionLines() const { return m_captionLines; }
    // The width a section needs to show its caption whole in the caption
    // lines (its margins included).
    int CaptionSectionWidth(int section) const;

    QSize sizeHint() const override;

    // A caption in a label of the width, wrapped at its blanks into at most
    // `lines` lines (the last one takes the rest): centred while every line
    // fits whole, else left-aligned and each line too long cut with an
    // ellipsis, so that a narrow column shows the caption's beginning rather
    // than losing both of its ends.
    struct TFittedCaption
    {
        QString Text;
        Qt::Alignment Alignment;
    };
    static TFittedCaption FitCaption(const QFontMetrics& metrics, const QString& text, int width, int lines = 1);
    // The narrowest width at which the caption wraps into `lines` lines that
    // each fit whole.
    static int WrappedCaptionWidth(const QFontMetrics& metrics, const QString& text, int lines);

signals:
    // A click on the caption of a section, with the keyboard modifiers held.
    void captionClicked(int section, Qt::KeyboardModifiers modifiers);

protected:
    // A caption needs its wrapped width, and the room of the sort mark where
    // sections show one.
    QSize sectionSizeFromContents(int logicalIndex) const override;
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;
    void initStyleOptionForIndex(QStyleOptionHeader* option, int logicalIndex) const override;
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    // Band captions over the sections, clipped to the area.
    void paintBands(QPainter& painter, bool fixedOnes, const QRect& area) const;
    // The section at the point in the viewport, the fixed ones seen where
    // they stand; -1 for none.
    int sectionAt(const QPoint& at) const;
    // Where a section is drawn: the fixed ones ignore the scrolling.
    int drawnPosition(int section) const;

    // Draws the header anew after every scroll of the view it heads.
    void followScrolls();

    QMetaObject::Connection m_scrolls;
    int m_fixed = 0;
    int m_pressed = -1;
    int m_captionLines = 1;
};
