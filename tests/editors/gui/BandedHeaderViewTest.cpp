#include "BandedHeaderView.h"

#include <QApplication>
#include <QStandardItemModel>
#include <QStyleOptionHeader>
#include <QTreeView>

#include <gtest/gtest.h>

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
};

} // namespace

TEST(BandedHeaderView, NarrowCaptionsKeepTheirBeginning)
{
    const QFontMetrics metrics(QApplication::font());
    const QString caption = QStringLiteral("Уровень ретрансляции");
    const auto whole = TBandedHeaderView::FitCaption(metrics, caption, metrics.horizontalAdvance(caption) + 4);
    EXPECT_EQ(whole.Text, caption);
    EXPECT_EQ(whole.Alignment, Qt::AlignCenter);
    const auto cut = TBandedHeaderView::FitCaption(metrics, caption, metrics.horizontalAdvance(caption) / 2);
    EXPECT_TRUE(cut.Text.startsWith(QStringLiteral("Уров"))) << cut.Text.toStdString();
    EXPECT_TRUE(cut.Text.endsWith(QChar(0x2026))) << cut.Text.toStdString();
    EXPECT_EQ(cut.Alignment, Qt::AlignLeft | Qt::AlignVCenter);

    QStandardItemModel model(1, 2);
    model.setHorizontalHeaderLabels({caption, QStringLiteral("A")});
    QTreeView view;
    auto* header = new TBandedHeaderView(&view);
    view.setHeader(header);
    view.setModel(&model);
    header->resizeSection(0, 40);
    header->resizeSection(1, 40);
    const QStyleOptionHeader narrow = ProbeHeader::OptionOf(*header, 0);
    EXPECT_NE(narrow.text, caption);
    EXPECT_EQ(narrow.textAlignment, Qt::AlignLeft | Qt::AlignVCenter);
    EXPECT_LE(narrow.fontMetrics.horizontalAdvance(narrow.text), 40);
    const QStyleOptionHeader fits = ProbeHeader::OptionOf(*header, 1);
    EXPECT_EQ(fits.text, "A");
    EXPECT_EQ(fits.textAlignment, Qt::AlignCenter);
}
