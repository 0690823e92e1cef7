/*
 * Checks the typed list model as a view sees it: rows, columns, roles and edits over the fixture's
 * configuration. Each test builds a model from the configuration and a set of traits that picks
 * the family. Row operations go through the model's Editor, while cells are read and edited
 * through the Qt model interface, so the two must stay in step. The rows appear only after
 * Editor().Load(), but the columns can be examined without it.
 */
#include "TypedListModel.h"

#include "TypedListFixture.h"

#include <QAbstractItemModelTester>
#include <QFont>

namespace {

using Col = TTypedListColumn;

class TypedListModelTest : public TypedListFixture
{
protected:
    // Tests name a column by its meaning because its section depends on the traits: Type is
    // section 3 for syncs but section 2 for links.
    QModelIndex at(TTypedListModel& model, int row, Col column)
    {
        return model.index(row, model.SectionOf(column));
    }
};

TEST_F(TypedListModelTest, PassesTheTesterThroughEveryRowOperation)
{
    TTypedListModel model(config, SyncListTraits());
    // Attached before Load, so the signals of the first fill are examined as well. In Fatal mode a
    // broken row or index rule aborts the run at the operation that caused it.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    ASSERT_TRUE(model.Editor().Load());
    EXPECT_EQ(model.rowCount(), 2);
    const int row = model.Editor().Add();
    EXPECT_EQ(model.rowCount(), 3);
    // The value set is the type's code, while the cell shows the description found for it: "2"
    // reads back as the NMEA text.
    EXPECT_TRUE(model.setData(at(model, row, Col::Type), "2"));
    EXPECT_EQ(at(model, row, Col::Type).data().toString(), "Синхронизация по NMEA");
    // An empty type on the row just added takes that row away again, so the count goes from 3 back
    // to 2.
    model.Editor().ChooseType(row, "");
    EXPECT_EQ(model.rowCount(), 2);
    // Deleting the first row renumbers the rest: the source that had order 2 moves to row 0 and
    // shows "1".
    EXPECT_TRUE(model.Editor().Delete(0));
    EXPECT_EQ(at(model, 0, Col::Order).data().toString(), "1");
    model.Editor().Undo();
    EXPECT_EQ(model.Editor().Refresh(1), 1);
    model.Editor().Clear();
    EXPECT_EQ(model.rowCount(), 0);
}

TEST_F(TypedListModelTest, ColumnsFollowTheMemberAndTheMode)
{
    struct TCase
    {
        const char* Name;
        TTypedListTraits Traits;
        QStringList Components;
        QStringList Shown;
        QStringList ShownExtended;
    };
    // Components lists every section in model order, including the hidden ones. The syncs have
    // ten, of which five show normally and seven in the extended mode. The origin type, new and
    // empty-config columns stay hidden in both modes, and so does the type of an account.
    const TCase cases[] = {
        {"syncs",
         SyncListTraits(),
         {"_colSyncsOrder", "_colSyncsEnabled", "_colSyncsDescription", "_colSyncsType", "colSyncsLinkName",
          "_colSyncsOriginType", "_colSyncsReadOnly", "_colSyncsId", "_colSyncsNew", "_colSyncsEmptyConfig"},
         {"№", "Активно", "Имя", "Тип", "Порт"},
         {"№", "Активно", "Имя", "Тип", "Порт", "Блокировать", "ID"}},
        {"accounts",
         AccountListTraits(),
         {"_colAccountsOrder", "_colAccountsEnabled", "_colAccountsDescription", "_colAccountsType",
          "_colAccountsOriginType", "_colAccountsReadOnly", "_colAccountsId", "_colAccountsNew",
          "_colAccountsEmptyConfig"},
         {"№", "Активно", "Имя"},
         {"№", "Активно", "Имя", "Блокировать", "ID"}},
        {"links",
         LinkListTraits(),
         {"_colLinksOrder", "_colLinksEnabled", "_colLinksType", "_colLinksDescription", "_colLinksOriginType",
          "_colLinksReadOnly", "_colLinksId", "_colLinksNew", "_colLinksEmptyConfig"},
         {"№", "Активен", "Тип", "Имя"},
         {"№", "Активен", "Тип", "Имя", "Блокировать", "ID"}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TTypedListModel model(config, c.Traits);
        QStringList components;
        for (int section = 0; section < model.columnCount(); ++section)
            components << model.ComponentName(section);
        EXPECT_EQ(components, c.Components);
        for (bool extended : {false, true}) {
            // The mode changes while the same model lives on, so visibility has to follow
            // ExclusiveMode at the time of the call and not as it was at construction.
            const TScopedGlobal<bool> mode(ExclusiveMode, extended);
            QStringList shown;
            for (int section = 0; section < model.columnCount(); ++section)
                if (model.IsColumnVisible(section))
                    shown << model.headerData(section, Qt::Horizontal).toString();
            EXPECT_EQ(shown, extended ? c.ShownExtended : c.Shown);
        }
    }
}

TEST_F(TypedListModelTest, RolesCarryTheDrawingRulesAndEditsReachTheRows)
{
    TTypedListModel model(config, SyncListTraits());
    ASSERT_TRUE(model.Editor().Load());
    // Check boxes, not texts.
    EXPECT_EQ(at(model, 0, Col::Enabled).data(Qt::CheckStateRole).toInt(), Qt::Checked);
    // Row 1 comes from enabled=0. Row 0 is ticked although its list entry has no enabled key, so a
    // missing key counts as enabled.
    EXPECT_EQ(at(model, 1, Col::Enabled).data(Qt::CheckStateRole).toInt(), Qt::Unchecked);
    EXPECT_FALSE(at(model, 0, Col::Enabled).data().isValid());
    // The disabled row's background; the required empty port is marked.
    EXPECT_TRUE(at(model, 1, Col::Description).data(Qt::BackgroundRole).isValid());
    // Being valid is not enough here: the shade of a disabled row must differ from the mark of a
    // missing value.
    EXPECT_NE(at(model, 1, Col::Description).data(Qt::BackgroundRole).value<QColor>(),
              TTypedListModel::HighlightColour());
    // The same row is also disabled, so this shows that the mark wins over the shade in the port
    // cell. The port is empty because source 2 has no parameter file.
    EXPECT_EQ(at(model, 1, Col::Port).data(Qt::BackgroundRole).value<QColor>(), TTypedListModel::HighlightColour());
    // The starting point for the untick below: the same cell gains a background once the row is
    // disabled.
    EXPECT_FALSE(at(model, 0, Col::Description).data(Qt::BackgroundRole).isValid());

    // Unticking a row: unshaded rows become shaded, nothing else changes.
    EXPECT_TRUE(model.setData(at(model, 0, Col::Enabled), Qt::Unchecked, Qt::CheckStateRole));
    EXPECT_EQ(model.Editor().Cell(0, Col::Enabled), "0");
    EXPECT_TRUE(at(model, 0, Col::Description).data(Qt::BackgroundRole).isValid());
    // № and the hidden cells never edit.
    EXPECT_FALSE(model.flags(at(model, 0, Col::Order)) & Qt::ItemIsEditable);
    // The flag only keeps views from opening an editor, so a direct setData call has to be refused
    // too.
    EXPECT_FALSE(model.setData(at(model, 0, Col::Order), "5"));

    // A new row shows its prompt in grey bold.
    const int row = model.Editor().Add();
    // The prompt stands in the type cell until a type is chosen. The bold font is checked on the
    // description cell, so it is not limited to the prompt, and a loaded row has no font of its
    // own.
    EXPECT_EQ(at(model, row, Col::Type).data().toString(), "Выберите тип");
    EXPECT_TRUE(at(model, row, Col::Type).data(Qt::ForegroundRole).isValid());
    EXPECT_TRUE(at(model, row, Col::Description).data(Qt::FontRole).value<QFont>().bold());
    EXPECT_FALSE(at(model, 0, Col::Description).data(Qt::FontRole).isValid());

    // The port column edits the row's parameter.
    model.setData(at(model, 1, Col::Port), "/links/cfg/1");
    // The value is the section path of a link's parameters, and the text is that link's
    // description: /links/cfg/1 shows as link 1 of links/list.ini.
    EXPECT_EQ(at(model, 1, Col::Port).data().toString(), "Порт 1");
    EXPECT_EQ(model.Editor().Parameters(1)->Get("LinkName").GetValue().toString(), "/links/cfg/1");
}

} // namespace
