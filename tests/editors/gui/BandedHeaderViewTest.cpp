/*
 * Checks how TBandedHeaderView fits captions into sections, sizes itself, keeps room for sort
 * marks and repaints on a scroll. FitCaption is first tried directly with font metrics, then its
 * effect is read back from the style option that the header fills for a section. The wrapping
 * cases take their widths from the application font, so they do not rest on one font's size. The
 * height and scroll tests need a shown view and processed events, because layout and painting
 * happen only then.
 */
#include "BandedHeaderView.h"

#include <QApplication>
#include <QPaintEvent>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QStyleOptionHeader>
#include <QTableView>
#include <QTest>
#include <QTreeView>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <utility>

namespace {

// What the header hands to the style for a section.
class ProbeHeader : public QHeaderView
{
public:
    static QStyleOptionHeader OptionOf(TBandedHeaderView& header, int section)
    {
        QStyleOptionHeader option;
        static_cast<ProbeHeader&>(static_cast<QHeaderView&>(header)).initStyleOptionForIndex(&option, section);
        return option;
    }
    // Fills an option supplied by the caller, so a test can pass the larger QStyleOptionHeaderV2
    // and set fields beforehand to see whether the header changes them.
    static void Init(TBandedHeaderView& header, QStyleOptionHeader* option, int section)
    {
        static_cast<ProbeHeader&>(static_cast<QHeaderView&>(header)).initStyleOptionForIndex(option, section);
    }
};

// A tree of two columns, the first under this caption and the second under
// "A", with a banded header.
struct THeaderedView
{
    explicit THeaderedView(const QString& caption) : model(1, 2)
    {
        model.setHorizontalHeaderLabels({caption, QStringLiteral("A")});
        view.setHeader(header);
        view.setModel(&model);
    }

    QStandardItemModel model;
    QTreeView view;
    // The header is created before the constructor body runs and belongs to the view, its parent,
    // which deletes it. It must stay declared after the view. The model comes first so that it
    // outlives the view showing it.
    TBandedHeaderView* header = new TBandedHeaderView(&view);
};

} // namespace

TEST(BandedHeaderView, NarrowCaptionsKeepTheirBeginning)
{
    const QFontMetrics metrics(QApplication::font());
    const QString caption = QStringLiteral("Уровень ретрансляции");
    // Four pixels more than the caption needs: the text must come back unchanged and centred.
    const auto whole = TBandedHeaderView::FitCaption(metrics, caption, metrics.horizontalAdvance(caption) + 4);
    EXPECT_EQ(whole.Text, caption);
    EXPECT_EQ(whole.Alignment, Qt::AlignCenter);
    // At half the needed width the end gives way to an ellipsis (U+2026). The cut text is aligned
    // left, so its beginning stays in view.
    const auto cut = TBandedHeaderView::FitCaption(metrics, caption, metrics.horizontalAdvance(caption) / 2);
    EXPECT_TRUE(cut.Text.startsWith(QStringLiteral("Уров"))) << cut.Text.toStdString();
    EXPECT_TRUE(cut.Text.endsWith(QChar(0x2026))) << cut.Text.toStdString();
    EXPECT_EQ(cut.Alignment, Qt::AlignLeft | Qt::AlignVCenter);

    THeaderedView tree(caption);
    TBandedHeaderView* header = tree.header;
    header->resizeSection(0, 40);
    header->resizeSection(1, 40);
    const QStyleOptionHeader narrow = ProbeHeader::OptionOf(*header, 0);
    EXPECT_NE(narrow.text, caption);
    EXPECT_EQ(narrow.textAlignment, Qt::AlignLeft | Qt::AlignVCenter);
    // The text is measured with the option's own font metrics, as the header's font may differ
    // from the application font.
    EXPECT_LE(narrow.fontMetrics.horizontalAdvance(narrow.text), 40);
    // The neighbour has the same 40 pixels but a caption that fits, so cutting is decided for each
    // section by itself.
    const QStyleOptionHeader fits = ProbeHeader::OptionOf(*header, 1);
    EXPECT_EQ(fits.text, "A");
    EXPECT_EQ(fits.textAlignment, Qt::AlignCenter);
}

TEST(BandedHeaderView, LongCaptionsWrapAtTheirBlanks)
{
    const QFontMetrics metrics(QApplication::font());
    const QString caption = QStringLiteral("Длительность короткого импульса, мс");
    // The narrowest width at which the caption still fits whole on two lines; the cases below
    // check both this width and one pixel less.
    const int twoLines = TBandedHeaderView::WrappedCaptionWidth(metrics, caption, 2);
    ASSERT_GT(twoLines, 0);
    // If this were not below the one-line width, the caption would fit on one line and the
    // two-line case would test no wrapping.
    ASSERT_LT(twoLines, metrics.horizontalAdvance(caption));
    // Whole: how many whole lines are shown; 0 for a cut caption.
    struct Case
    {
        const char* Name;
        QString Text;
        int Width;
        int Lines;
        int Whole;
    };
    const QString word = QStringLiteral("Длительность");
    // In "the last line takes the rest" the first line has room for just the first word, so the
    // remaining words share the second line and are cut there. A single word wider than the label
    // has no blank to break at and is cut as well. The empty caption counts as one whole line,
    // because splitting an empty string gives one empty part.
    const Case cases[] = {
        {"fits on one line", caption, metrics.horizontalAdvance(caption), 2, 1},
        {"two whole lines at the narrowest width", caption, twoLines, 2, 2},
        {"one line allowed is cut", caption, twoLines, 1, 0},
        {"too narrow for two lines", caption, twoLines - 1, 2, 0},
        {"the last line takes the rest", caption, metrics.horizontalAdvance(word) + 2, 2, 0},
        {"a word wider than the label", word, metrics.horizontalAdvance(word) / 2, 2, 0},
        {"empty", QString(), 10, 2, 1},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.Name);
        const auto fitted = TBandedHeaderView::FitCaption(metrics, test.Text, test.Width, test.Lines);
        const QStringList lines = fitted.Text.split(u'\n');
        EXPECT_LE(lines.size(), test.Lines);
        // Holds for cut captions too: the ellipsis has to fit inside the width.
        for (const QString& line : lines)
            EXPECT_LE(metrics.horizontalAdvance(line), test.Width) << line.toStdString();
        if (test.Whole > 0) {
            EXPECT_EQ(lines.size(), test.Whole) << fitted.Text.toStdString();
            // A line break takes the place of one blank, so joining the lines with blanks must
            // give back the caption.
            EXPECT_EQ(lines.join(u' '), test.Text);
            EXPECT_EQ(fitted.Alignment, Qt::AlignCenter);
        } else {
            EXPECT_TRUE(fitted.Text.contains(QChar(0x2026))) << fitted.Text.toStdString();
            EXPECT_TRUE(fitted.Text.startsWith(test.Text.left(2))) << fitted.Text.toStdString();
            EXPECT_EQ(fitted.Alignment, Qt::AlignLeft | Qt::AlignVCenter);
        }
    }
}

TEST(BandedHeaderView, TwoCaptionLinesMakeTheHeaderHigher)
{
    const QString caption = QStringLiteral("Тип сигнала по умолчанию");
    THeaderedView tree(caption);
    TBandedHeaderView* header = tree.header;
    tree.view.resize(400, 200);
    tree.view.show();
    QApplication::processEvents();
    const int oneLine = header->height();
    ASSERT_GT(oneLine, 0);

    header->SetCaptionLines(2);
    // The width is asked for after two lines are allowed, and the section gets exactly that width;
    // the checks below expect the caption to fill both lines there.
    header->resizeSection(0, header->CaptionSectionWidth(0));
    // The view lays out its header while handling events, so the new height can be read only after
    // this.
    QApplication::processEvents();
    const int lineSpacing = header->fontMetrics().lineSpacing();
    EXPECT_GE(header->height(), oneLine + lineSpacing) << "the view takes the header's new height";
    EXPECT_GE(header->height(), 2 * lineSpacing);

    QStyleOptionHeaderV2 option;
    // Set to a cutting mode first, so that ElideNone below can only come from the header.
    option.textElideMode = Qt::ElideRight;
    ProbeHeader::Init(*header, &option, 0);
    const QStringList lines = option.text.split(u'\n');
    EXPECT_EQ(lines.size(), 2) << option.text.toStdString();
    EXPECT_EQ(lines.join(u' '), caption) << "both lines whole";
    EXPECT_EQ(option.textAlignment, Qt::AlignCenter);
    EXPECT_EQ(option.textElideMode, Qt::ElideNone) << "the style must not cut the two lines as one";
    // The same option is used again, so the two-line text of section 0 must be replaced and not
    // left behind.
    ProbeHeader::Init(*header, &option, 1);
    EXPECT_EQ(option.text, "A");
}

// Sections that show sort marks keep room for the mark beside the caption,
// as much as Qt's own header keeps for its sort indicator; others do not.
TEST(BandedHeaderView, AFittedSectionHasRoomForItsSortMark)
{
    const QString caption = QStringLiteral("Номер");
    QStandardItemModel model(1, 1);
    model.setHorizontalHeaderLabels({caption});
    // A plain Qt header with the same caption and a shown sort indicator serves as the measure for
    // the room a mark needs.
    QHeaderView plain(Qt::Horizontal);
    plain.setModel(&model);
    plain.setSortIndicatorShown(true);
    plain.setSortIndicator(0, Qt::AscendingOrder);

    THeaderedView tree(caption);
    // Taken before SortMarkOf is set, so it is the size without a mark.
    const int unmarked = tree.header->sectionSizeHint(0);
    EXPECT_GE(unmarked, tree.header->CaptionSectionWidth(0));
    // Gives a mark for whichever section is asked about; an empty optional would mean none.
    tree.header->SortMarkOf = [](int) { return std::optional<Qt::SortOrder>(Qt::AscendingOrder); };
    EXPECT_GE(tree.header->sectionSizeHint(0), plain.sectionSizeHint(0));
    EXPECT_GT(tree.header->sectionSizeHint(0), unmarked);
}

namespace {

// The region a widget was drawn in since the last look.
class TPaintedRegion final : public QObject
{
public:
    explicit TPaintedRegion(QWidget& widget) { widget.installEventFilter(this); }
    // Returns the collected region and empties it, so the next call tells only of paints made
    // after this one.
    QRegion Take() { return std::exchange(m_region, {}); }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            m_region += static_cast<QPaintEvent*>(event)->region();
        // False passes the event on, so the widget still paints as usual.
        return false;
    }

private:
    QRegion m_region;
};

} // namespace

// A scroll moves the header's drawn pixels and draws only the strip it
// uncovers, while a band's caption, kept in sight over the band's shown
// part, moves with every scroll: the band row is drawn anew as a whole, in
// a tree and in a table.
TEST(BandedHeaderView, AScrollDrawsTheWholeBandRowAnew)
{
    // Each maker hands its header back through the reference, because setHeader and
    // setHorizontalHeader exist only on the concrete view types while the loop holds a
    // QAbstractItemView.
    const std::pair<const char*, std::function<QAbstractItemView*(TBandedHeaderView*&)>> views[] = {
        {"tree",
         [](TBandedHeaderView*& header) {
             auto* view = new QTreeView;
             view->setHeader(header = new TBandedHeaderView(view));
             return view;
         }},
        {"table",
         [](TBandedHeaderView*& header) {
             auto* view = new QTableView;
             view->setHorizontalHeader(header = new TBandedHeaderView(view));
             return view;
         }},
    };
    for (const auto& [kind, make] : views) {
        SCOPED_TRACE(kind);
        QStandardItemModel model(1, 6);
        TBandedHeaderView* header = nullptr;
        // Declared after the model, so the view is destroyed first.
        const std::unique_ptr<QAbstractItemView> view(make(header));
        view->setModel(&model);
        // Both functions ignore their argument, so the six sections form one band with one
        // caption.
        header->SetBands([](int) { return 0; }, [](int) { return QStringLiteral("Параметры контроля"); });
        // Six sections of 150 pixels make 900 in a view 400 wide, so there is something to scroll.
        for (int section = 0; section < model.columnCount(); ++section)
            header->resizeSection(section, 150);
        view->resize(400, 200);
        view->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
        TPaintedRegion painted(*header->viewport());
        QApplication::processEvents();
        // Drops what was painted while the window appeared; otherwise that first full paint would
        // satisfy the check below.
        painted.Take();

        view->horizontalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
        ASSERT_GT(header->offset(), 0);
        QApplication::processEvents();
        const QRegion bandRow(0, 0, header->viewport()->width(), header->height() / 2);
        // Takes the painted region away from the band row, the upper half of the header. Nothing
        // may be left over, while painting more than the row is allowed.
        EXPECT_TRUE((bandRow - painted.Take()).isEmpty());
    }
}
