/*
 * Maps the stored values of one table column to readable descriptions and back through an item
 * delegate. The single case follows a cell from display, through the combo box the delegate opens
 * for editing, to the value written back into the model.
 */
#include "ImageColumnDelegate.h"

#include "QtTestPrinters.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QStandardItemModel>
#include <QTableView>

#include <gtest/gtest.h>

namespace {

TEST(ImageColumnDelegateTest, CellShowsTheDescriptionAndThePickedItemSetsItsValue)
{
    QStandardItemModel model(2, 1);
    model.setData(model.index(0, 0), "/links/cfg/2");
    model.setData(model.index(1, 0), "/links/cfg/7");
    QTableView view;
    TImageColumnDelegate delegate;
    delegate.Items().Add(0, "/links/cfg/1", "Порт 1");
    delegate.Items().Add(1, "/links/cfg/2", "Сервер ИВК");
    view.setModel(&model);
    view.setItemDelegateForColumn(0, &delegate);
    view.show();

    const QLocale locale;
    EXPECT_EQ(delegate.displayText(model.index(0, 0).data(), locale), "Сервер ИВК");
    // A value no item has shows as it is.
    EXPECT_EQ(delegate.displayText(model.index(1, 0).data(), locale), "/links/cfg/7");

    view.edit(model.index(0, 0));
    auto* combo = qobject_cast<QComboBox*>(view.indexWidget(model.index(0, 0)));
    ASSERT_NE(combo, nullptr);
    EXPECT_EQ(combo->maxVisibleItems(), 30);
    EXPECT_EQ(combo->currentText(), "Сервер ИВК");
    ASSERT_EQ(combo->count(), 2);
    combo->setCurrentIndex(0);
    // Qt emits activated only for a user's choice, not for setCurrentIndex, so the pick has to be
    // completed by hand for the delegate to store it.
    emit combo->activated(0);
    QCoreApplication::processEvents();
    EXPECT_EQ(model.index(0, 0).data().toString(), "/links/cfg/1");
    EXPECT_EQ(view.indexWidget(model.index(0, 0)), nullptr);
}

} // namespace
