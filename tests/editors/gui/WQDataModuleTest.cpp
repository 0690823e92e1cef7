/*
 * Checks the module's two picture lists: their sizes, that chosen tag pictures differ in content,
 * and that an index past the end gives a null icon.
 */
#include "WQDataModule.h"

#include <QImage>

#include <gtest/gtest.h>

TEST(WQDataModule, ListsHoldSixteenPixelPicturesThatDiffer)
{
    const TdmWQ& module = dmWQ();
    ASSERT_EQ(module.ilTags().size(), 17);
    ASSERT_EQ(module.ilIECElements().size(), 2);
    for (const QPixmap& picture : module.ilTags() + module.ilIECElements())
        EXPECT_EQ(picture.size(), QSize(16, 16));
    // The kinds the trees tell apart have pictures of their own.
    for (int a : {0, 1, 2, 3, 4, 7, 8, 12, 15, 16}) {
        for (int b : {0, 1, 2, 3, 4, 7, 8, 12, 15, 16}) {
            // Comparing one order of each pair is enough, and this also keeps a picture from being
            // compared with itself.
            if (a < b) {
                EXPECT_NE(module.ilTags().at(a).toImage(), module.ilTags().at(b).toImage()) << a << " " << b;
            }
        }
    }
    EXPECT_TRUE(module.TagIcon(17).isNull());
    EXPECT_FALSE(module.TagIcon(16).isNull());
}
