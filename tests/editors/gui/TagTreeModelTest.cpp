/*
 * Checks a Qt tree model that turns a list of tag records into device, slot, group and signal
 * nodes, with ticks, filters, editing, searching, sorting and hooks for the host. A test fills a
 * TWQTagInfoList, from a configuration in the fixture-based test and through addRecord elsewhere,
 * then sets up a TTagTreeModel and calls BuildTree. From then on a shown record leads to its node
 * through Node, and that node back to it through Record. The list and the model share the records,
 * so a tick made in the tree is read back from CheckState. In each test the list is declared
 * before the model and therefore outlives it.
 */
#include "../TagConfigFixture.h"
#include "QtTestPrinters.h"
#include "TagTreeModel.h"
#include "WQTagInfoList.h"

#include <QAbstractItemModelTester>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFont>

namespace {

// Subscripted directly by a node's Check value, so the order must follow those values: unticked,
// ticked, mixed, no state.
const char* const kCheckMarks[] = {"[ ]", "[x]", "[~]", "[?]"};

// The tree as indented lines "text {id} [tick]".
QString dump(const TTagTreeModel& model, bool withIds = true)
{
    QStringList lines;
    // Held in a std::function so that the lambda can call itself by name. Only column 0 is walked,
    // as children hang below that column.
    std::function<void(const QModelIndex&, int)> walk = [&](const QModelIndex& parent, int depth) {
        for (int row = 0; row < model.rowCount(parent); ++row) {
            const QModelIndex index = model.index(row, 0, parent);
            const TTagTreeNode* node = model.NodeOf(index);
            // A line break inside a caption becomes "/", which keeps one node on one line;
            // otherwise the comparisons by line would shift.
            QString line = QString(depth * 2, u' ') + index.data().toString().replace(u'\n', u'/');
            if (withIds)
                line += QStringLiteral(" {") + node->NodeId + u'}';
            line += u' ' + QString::fromLatin1(kCheckMarks[node->Check]);
            lines << line;
            walk(index, depth + 1);
        }
    };
    walk({}, 0);
    return lines.join(u'\n');
}

// A record parsed without a configuration, with the given description and
// tick, added to the list (which sorts it in).
TWQTagInfo* addRecord(TWQTagInfoList& list, const QString& fullName, const QString& description = {},
                      quint8 check = kTagUnchecked)
{
    auto* record = new TWQTagInfo;
    record->FullName = fullName;
    // Numbers run from 1 in the order of adding, so they stay unique as long as a test removes no
    // record from the list.
    record->TagID = list.Count() + 1;
    list.ParseTagName(nullptr, *record);
    // Without a configuration a device has no caption: the part stands in.
    TWQTagNameParts parts = record->NameParts();
    // The parts are a copy: they are changed here and have to be written back with SetNameParts.
    // This is why the trees below show a device as "dev$1".
    parts.DeviceCaption.prepend(parts.DevicePart);
    record->SetNameParts(parts);
    // An empty description leaves the record as parsing made it, which several tests rely on:
    // "dev$1\\i\\AI" then shows as "Ток". Description and tick are set before Add because the list
    // places the record by its description at that moment.
    if (!description.isEmpty())
        record->Description = description;
    record->CheckState = check;
    list.Add(record);
    return record;
}

// The shown signals' full names in tree order.
QStringList shownSignals(const TTagTreeModel& model)
{
    QStringList names;
    // A Signal node must have a Record here, since the name is read through it. The sorting test
    // inserts a Signal node of its own and removes it again before calling this.
    model.ForEachNode([&names](TTagTreeNode& node) {
        if (node.Kind == TTagNodeKind::Signal)
            names << node.Record->FullName;
    });
    return names;
}

} // namespace

// GoogleTest wants one fixture class for all tests of a suite, and the suite TagTreeModel is made
// of plain TESTs, so the test that needs a configuration gets a suite of its own.
class TagTreeModelConfig : public TagConfigTest
{
};

// Compares a whole tree built from a configuration, identities included. A slot's number is padded
// to two digits in its identity, its first level is joined to the device with "/" and deeper ones
// with a backslash, so slot$2 inside slot$1 of dev$3 becomes dev$3/slot$01\\slot$02. Groups use
// backslashes throughout and end in G and a number, while signals keep their full name unpadded.
TEST_F(TagTreeModelConfig, AConfigurationShowsDevicesSlotsGroupsAndSignalsWithIdentities)
{
    // The first list holds the ticked tags and the second the unticked ones. Tag 8 is the only
    // unticked one, and it alone makes its group, dev$3 and the root mixed.
    PutTags({"1=dev$3\\slot$1\\l$1\\i\\AI", "2=self\\inside\\t\\AI", "3=dev$3\\slot$1\\slot$2\\e\\AI",
             "4=dev$3\\slot$2\\e\\AI", "5=dev$3\\e\\AI", "6=dev$3\\i$1\\DI", "7=exp$1\\EV"},
            {"8=dev$3\\f\\AI"});
    // Overrides tag 5, dev$3\\e\\AI: the name replaces the standard "Энергия" while the unit is
    // still appended, giving "Энергия ввода, кВт*ч", and Val turns up as the default value.
    PutExtInfo("[/Tags/ExtInfo/5]\r\nName=Энергия ввода\r\nVal=12\r\n");
    TWQTagInfoList list;
    ASSERT_TRUE(list.LoadFromConfig(config, false));

    TTagTreeModel model(true, false, false);
    // Attached before the tree is built so that it watches the build as well. In Fatal mode any
    // breach of the model rules aborts the run instead of merely being logged.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    model.SetCheckBoxes(true);
    model.BuildTree(&list);
    EXPECT_EQ(model.SignalCaption(), "Сигналы (все, без фильтра)");
    // Groups come before slots under a device, and a nested slot follows the groups of the slot
    // around it. The part l$1 makes no node of its own: it becomes "по фазе A" in the signal's
    // caption.
    EXPECT_EQ(dump(model), "Система {Система} [~]\n"
                           "  Контроллер {self} [x]\n"
                           "    Измерения {self\\G0} [x]\n"
                           "      Температура в корпусе, ° {self\\inside\\t\\AI} [x]\n"
                           "  Счетчик 1 {dev$3} [~]\n"
                           "    Измерения {dev$3\\G0} [~]\n"
                           "      Частота, Гц {dev$3\\f\\AI} [ ]\n"
                           "      Энергия ввода, кВт*ч {dev$3\\e\\AI} [x]\n"
                           "    Дискретные вводы {dev$3\\G2} [x]\n"
                           "       ввод  1 {dev$3\\i$1\\DI} [x]\n"
                           "    Слот 1 {dev$3/slot$01} [x]\n"
                           "      Измерения {dev$3\\slot$01\\G0} [x]\n"
                           "        Ток по фазе A, кА {dev$3\\slot$1\\l$1\\i\\AI} [x]\n"
                           "      Слот 2 {dev$3/slot$01\\slot$02} [x]\n"
                           "        Измерения {dev$3\\slot$01\\slot$02\\G0} [x]\n"
                           "          Энергия, кВт*ч {dev$3\\slot$1\\slot$2\\e\\AI} [x]\n"
                           "    Слот 2 {dev$3/slot$02} [x]\n"
                           "      Измерения {dev$3\\slot$02\\G0} [x]\n"
                           "        Энергия, кВт*ч {dev$3\\slot$2\\e\\AI} [x]\n"
                           "  МЭК 104 {exp$1} [x]\n"
                           "    События {exp$1\\G4} [x]\n"
                           "      Состояние обмена с устройством {exp$1\\EV} [x]");
    // Tag 5 is followed from record to node and back. Two parents up from the signal, past its
    // group, stands the device, which must have an icon.
    const TWQTagInfo* energy = list.FindByID(5);
    ASSERT_NE(energy->Node, nullptr);
    EXPECT_EQ(energy->Node->Record, energy);
    EXPECT_EQ(energy->Node->DefValue(), "12");
    EXPECT_EQ(model.IndexOf(energy->Node, TTagTreeModel::colDefValue).data(), "12");
    EXPECT_EQ(model.IndexOf(energy->Node->Parent->Parent).data(Qt::DecorationRole).isNull(), false);
}

// A plain word must occur, at least one of the "+" words must occur, and a "-" word must not; case
// is ignored. With "фикс +1 +2 -R-", a passes by 1 and b by 2, c falls to "R-", d has neither 1
// nor 2, and e lacks "фикс".
TEST(TagTreeModel, WordsFilterDescriptionsAndTickedOnlyKeepsOnlyTicked)
{
    TWQTagInfoList list;
    addRecord(list, "dev$1\\a\\AI", "Фикс тариф 1 A+", kTagChecked);
    addRecord(list, "dev$1\\b\\AI", "фикс тариф 2 R+", kTagUnchecked);
    addRecord(list, "dev$1\\c\\AI", "фикс тариф 1 R-", kTagChecked);
    addRecord(list, "dev$1\\d\\AI", "фикс тариф 3 A+", kTagChecked);
    addRecord(list, "dev$1\\e\\AI", "итог тариф 1 A+", kTagChecked);
    addRecord(list, "dev$1\\f\\CNT", "счёт", kTagUnchecked);

    // In this mode system signals such as f\\CNT obey the filters like the others; without it, f
    // would appear in every list expected below.
    TScopedGlobal<bool> extended(ExclusiveMode, true);
    TTagTreeModel model(false, false, false);
    model.SetFilterText("фикс +1 +2 -R-");
    model.BuildTree(&list);
    EXPECT_EQ(model.SignalCaption(), "Сигналы (фильтр)");
    EXPECT_EQ(shownSignals(model), QStringList({"dev$1\\a\\AI", "dev$1\\b\\AI"}));
    // A record that the filter hides has a null Node after the build, so Node may be followed only
    // for records known to be shown.
    const TWQTagInfo* hidden = list.FindByName("dev$1\\c\\AI");
    EXPECT_EQ(hidden->Node, nullptr);

    // An unticked signal that holds a "+" word stays hidden.
    model.SetTickedOnly(true);
    model.BuildTree(&list);
    EXPECT_EQ(model.SignalCaption(), "Сигналы (фильтр+отмеченные)");
    EXPECT_EQ(shownSignals(model), QStringList({"dev$1\\a\\AI"}));

    model.SetFilterText({});
    model.BuildTree(&list);
    EXPECT_EQ(model.SignalCaption(), "Сигналы (отмеченные)");
    // The four ticked ones are a, c, d and e; with the words cleared, c is no longer held back by
    // "R-".
    EXPECT_EQ(shownSignals(model).size(), 4);

    // A sign alone hides nothing; the host's filter has the last word.
    model.SetTickedOnly(false);
    // The lone "-" is dropped and "тариф" remains as a required word, which removes f; the host's
    // function then removes d. Case-sensitive order puts capital "Ф" before all small letters, so
    // a comes first, then "итог" (e), then the two "фикс" descriptions by their numbers (c, b).
    model.SetFilterText("- тариф");
    model.OnFilterTag = [](TWQTagInfo& record) { return record.FullName != "dev$1\\d\\AI"; };
    model.BuildTree(&list);
    // In display order: by description, case-sensitive.
    EXPECT_EQ(shownSignals(model),
              QStringList({"dev$1\\a\\AI", "dev$1\\e\\AI", "dev$1\\c\\AI", "dev$1\\b\\AI"}));
}

// Each of the three filters on its own would reject all the records: no description has the word,
// none is ticked, and the host's function refuses everything. CNT and CMD still appear in normal
// mode, while the AI signal does not.
TEST(TagTreeModel, SystemSignalsPassEveryFilterOutsideTheExtendedMode)
{
    TWQTagInfoList list;
    addRecord(list, "dev$1\\a\\AI", "Ток");
    addRecord(list, "dev$1\\f\\CNT");
    addRecord(list, "dev$1\\f\\CMD");
    TTagTreeModel model(false, false, false);
    model.SetFilterText("напряжение");
    model.SetTickedOnly(true);
    model.OnFilterTag = [](TWQTagInfo&) { return false; };
    {
        // The inner block ends this setting before the extended mode is set below, so the same
        // model is built once under each.
        TScopedGlobal<bool> normal(ExclusiveMode, false);
        model.BuildTree(&list);
        EXPECT_EQ(shownSignals(model), QStringList({"dev$1\\f\\CNT", "dev$1\\f\\CMD"}));
    }
    TScopedGlobal<bool> extended(ExclusiveMode, true);
    model.BuildTree(&list);
    EXPECT_EQ(shownSignals(model), QStringList());
    // The root is there even when nothing passes, and with no children it counts as unticked
    // rather than mixed.
    EXPECT_EQ(dump(model), "Система {Система} [ ]");
}

// Follows one tree through a series of ticks, so each step starts from the state the previous one
// left. The events list records which host handlers ran and in what order; it is cleared before a
// step whose events are compared.
TEST(TagTreeModel, TickingSpreadsDownAndUpWithTheHostsEvents)
{
    TWQTagInfoList list;
    addRecord(list, "dev$1\\x\\AI", "", kTagChecked);
    addRecord(list, "dev$1\\b\\DI", "", kTagUnchecked);
    addRecord(list, "dev$2\\c\\AI", "", kTagUnchecked);
    TTagTreeModel model(false, false, false);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    model.SetCheckBoxes(true);
    QStringList events;
    model.OnTagChecked = [&events](TWQTagInfo& record, bool checked) {
        events << record.FullName + (checked ? "+" : "-");
    };
    model.OnBeginCheckGroup = [&events] { events << "begin"; };
    model.OnEndCheckGroup = [&events] { events << "end"; };
    model.BuildTree(&list);
    EXPECT_EQ(dump(model, false), "Система [~]\n"
                                  "  dev$1 [~]\n"
                                  "    Измерения [x]\n"
                                  "      x [x]\n"
                                  "    Дискретные вводы [ ]\n"
                                  "      b [ ]\n"
                                  "  dev$2 [ ]\n"
                                  "    Измерения [ ]\n"
                                  "      c [ ]");
    // Ticking changes no rows, so these plain indexes stay valid to the end of the test. A rebuild
    // in between would invalidate them.
    const QModelIndex root = model.index(0, 0);
    const QModelIndex device1 = model.index(0, 0, root);
    EXPECT_EQ(root.data(Qt::CheckStateRole), Qt::PartiallyChecked);

    // A mixed parent becomes ticked, and so do its children.
    EXPECT_TRUE(model.setData(device1, Qt::Checked, Qt::CheckStateRole));
    // The signals are reported in tree order between one begin and one end. x was ticked already
    // and still gets its event. The root stays mixed because c in dev$2 is unticked.
    EXPECT_EQ(events, QStringList({"begin", "dev$1\\x\\AI+", "dev$1\\b\\DI+", "end"}));
    EXPECT_EQ(list.FindByName("dev$1\\b\\DI")->CheckState, kTagChecked);
    EXPECT_EQ(root.data(Qt::CheckStateRole), Qt::PartiallyChecked);

    // A signal: its own event; the ancestors follow.
    events.clear();
    model.ToggleCheck(model.IndexOf(list.FindByName("dev$2\\c\\AI")->Node));
    // A single signal brings no begin/end pair. With c ticked all three signals are, so the root
    // turns from mixed to ticked.
    EXPECT_EQ(events, QStringList({"dev$2\\c\\AI+"}));
    EXPECT_EQ(root.data(Qt::CheckStateRole), Qt::Checked);
    model.ToggleCheck(model.IndexOf(list.FindByName("dev$1\\x\\AI")->Node));
    EXPECT_EQ(list.FindByName("dev$1\\x\\AI")->CheckState, kTagUnchecked);
    // Unticking x empties its group, but b is still ticked, so the device and the root are mixed.
    // The section covers the first three lines of the dump.
    EXPECT_EQ(dump(model, false).section(u'\n', 0, 2), "Система [~]\n  dev$1 [~]\n    Измерения [ ]");

    // The root with its handler: once, without the per-signal events.
    events.clear();
    int all = 0;
    int none = 0;
    model.OnCheckAll = [&all] { ++all; };
    // The mixed root goes to ticked. The handler here only counts, so the ticks on the records are
    // the model's own work even when OnCheckAll stands in for the events.
    model.ToggleCheck(root);
    EXPECT_EQ(all, 1);
    EXPECT_EQ(events, QStringList());
    EXPECT_EQ(list.FindByName("dev$1\\x\\AI")->CheckState, kTagChecked);
    // Unticking has no handler of its own: the begin/end pair and the events.
    model.ToggleCheck(root);
    EXPECT_EQ(events, QStringList({"begin", "dev$1\\x\\AI-", "dev$1\\b\\DI-", "dev$2\\c\\AI-", "end"}));
    model.OnUncheckAll = [&none] { ++none; };
    // The root is unticked at this point, so the first toggle ticks it and brings all to 2, and
    // the second unticks it and brings none to 1.
    model.ToggleCheck(root);
    model.ToggleCheck(root);
    EXPECT_EQ(all, 2);
    EXPECT_EQ(none, 1);
    EXPECT_EQ(root.data(Qt::CheckStateRole), Qt::Unchecked);

    // A failing spread still ends the group.
    events.clear();
    // The exception must reach the caller, yet "end" must have been sent by then, or a host that
    // opened something at "begin" would never close it.
    model.OnTagChecked = [](TWQTagInfo&, bool) { throw std::runtime_error("refused"); };
    EXPECT_THROW(model.ToggleCheck(device1), std::runtime_error);
    EXPECT_EQ(events, QStringList({"begin", "end"}));
}

// Covers parents whose state comes from below, including signals that have got child nodes from a
// host.
TEST(TagTreeModel, NoStateSignalsMakeTheirParentMixedAndParentsWithRecordsFollowTheirChildren)
{
    TWQTagInfoList list;
    TWQTagInfo* first = addRecord(list, "dev$1\\x\\AI", "", kTagCheckNone);
    addRecord(list, "dev$1\\z\\AI", "", kTagChecked);
    // With the third argument set, the root and device levels are left out: the group is at the
    // top, and the signals' identities lose the device part, as in "\\x\\AI".
    TTagTreeModel model(false, false, true);
    model.SetCheckBoxes(true);
    model.BuildTree(&list);
    // x has no state and z is ticked; the two differ, so the group is mixed.
    EXPECT_EQ(dump(model), "Измерения {dev$1\\G0} [~]\n  x {\\x\\AI} [?]\n  z {\\z\\AI} [x]");

    // A host's nodes below a signal decide its tick.
    TTagTreeNode* host = model.AddHostNode(first->Node, "Параметр", 7);
    // Writing Check directly moves nothing else. UpdateParentChecks carries it upwards: the ticked
    // child turns x from no state to ticked, in the record too, and with z ticked the group
    // becomes ticked.
    host->Check = kNodeChecked;
    model.UpdateParentChecks();
    EXPECT_EQ(first->CheckState, kTagChecked);
    EXPECT_EQ(dump(model), "Измерения {dev$1\\G0} [x]\n  x {\\x\\AI} [x]\n    Параметр {} [x]\n  z {\\z\\AI} [x]");
    host->Check = kNodeUnchecked;
    model.UpdateParentChecks();
    EXPECT_EQ(first->CheckState, kTagUnchecked);
}

// The search begins after the given node, goes on to the end and then starts over from the top; an
// empty index means from the top. Case is ignored.
TEST(TagTreeModel, FindWalksDepthFirstAndWrapsButNeverToTheStart)
{
    TWQTagInfoList list;
    addRecord(list, "dev$1\\a\\AI", "Ток фазы A");
    addRecord(list, "dev$1\\b\\AI", "Напряжение");
    addRecord(list, "dev$2\\c\\AI", "Ток нуля");
    TTagTreeModel model(false, false, false);
    model.BuildTree(&list);
    const QModelIndex a = model.IndexOf(list.FindByName("dev$1\\a\\AI")->Node);
    const QModelIndex c = model.IndexOf(list.FindByName("dev$2\\c\\AI")->Node);
    EXPECT_EQ(model.Find("ток", {}), a);
    EXPECT_EQ(model.Find("ток", a), c);
    EXPECT_EQ(model.Find("ТОК", c), a);
    // The only match is the starting node itself, and that does not count as found.
    EXPECT_EQ(model.Find("нуля", c), QModelIndex());
    EXPECT_EQ(model.Find("частота", a), QModelIndex());
    // Group captions are searched as well. After c the search wraps and meets the group of dev$1
    // first, although the group of dev$2 is nearer to c.
    EXPECT_EQ(model.Find("измерения", c), model.IndexOf(list.FindByName("dev$1\\a\\AI")->Node->Parent));
}

// Covers a model built as editable: how user texts and removals look, which cells may be edited,
// and when the edits arrive in the records.
TEST(TagTreeModel, EditableFramesShowUserDescriptionsBoldAndRemovalsGrey)
{
    TWQTagInfoList list;
    TWQTagInfo* own = addRecord(list, "dev$1\\e\\AI");
    own->UserDescription = "Своё";
    TWQTagInfo* plain = addRecord(list, "dev$1\\i\\AI");
    plain->RemovalMark = 1;
    plain->DefaultValue = "5";
    TTagTreeModel model(true, true, false);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    model.BuildTree(&list);
    const QModelIndex ownIndex = model.IndexOf(own->Node);
    const QModelIndex plainIndex = model.IndexOf(plain->Node);
    EXPECT_EQ(ownIndex.data(), "Своё");
    EXPECT_TRUE(ownIndex.data(Qt::FontRole).value<QFont>().bold());
    EXPECT_EQ(plainIndex.data(), "Ток");
    // The shown "Ток" is the generated name, not a user's text, so the editor opens empty.
    // Offering "Ток" there would make it a user description on the next save.
    EXPECT_EQ(plainIndex.data(Qt::EditRole), "");
    EXPECT_TRUE(plainIndex.data(Qt::FontRole).isNull());
    EXPECT_EQ(plainIndex.data(Qt::ForegroundRole).value<QColor>(), QColor(Qt::gray));
    EXPECT_TRUE(ownIndex.data(Qt::ForegroundRole).isNull());
    EXPECT_TRUE(model.flags(plainIndex) & Qt::ItemIsEditable);
    EXPECT_FALSE(model.flags(plainIndex.parent()) & Qt::ItemIsEditable);

    // Edits reach the records only through SaveEdits.
    EXPECT_TRUE(model.setData(plainIndex, "Ток ввода"));
    EXPECT_TRUE(model.setData(plainIndex.siblingAtColumn(TTagTreeModel::colDefValue), "7"));
    EXPECT_FALSE(model.setData(plainIndex.parent(), "Группа"));
    EXPECT_EQ(plain->UserDescription, "");
    model.SaveEdits();
    EXPECT_EQ(plain->UserDescription, "Ток ввода");
    EXPECT_EQ(plain->DefaultValue, "7");
    // Saving goes over untouched signals as well and must leave an existing user description as it
    // was.
    EXPECT_EQ(own->UserDescription, "Своё");

    // The host's permission can only narrow what the frame allows.
    model.CanEdit = [](const TTagTreeNode&, int column) { return column == TTagTreeModel::colDefValue; };
    EXPECT_FALSE(model.flags(plainIndex) & Qt::ItemIsEditable);
    EXPECT_TRUE(model.flags(plainIndex.siblingAtColumn(TTagTreeModel::colDefValue)) & Qt::ItemIsEditable);
    model.CanEdit = [](const TTagTreeNode&, int) { return true; };
    // A permissive CanEdit does not open the group's caption, because the frame refuses it
    // regardless of the host's answer.
    EXPECT_FALSE(model.flags(plainIndex.parent()) & Qt::ItemIsEditable);

    // CanEdit still answers true here, so it is the model's own switch that closes the cell.
    model.SetEditable(false);
    EXPECT_FALSE(model.flags(plainIndex) & Qt::ItemIsEditable);
}

// Runs one signal through a table of situations, each with a fresh list and model. Built as not
// editable, the cell's own text is the full caption with its unit; built as editable, the caption
// is "Энергия" and the edit text is empty. That difference decides what a save writes to the
// record.
TEST(TagTreeModel, ASignalShowsItsTextsAsBuiltUntilEditedAndKeepsThemThroughASave)
{
    struct TCase
    {
        const char* what;
        bool editable;
        // Runs after the build and must not rebuild the tree, because the index it gets is read
        // again afterwards.
        std::function<void(TTagTreeModel&, const QModelIndex&)> act;
        // colSignal as shown and as edited, colDefValue, then the record's
        // description and default value.
        QStringList expected;
    };
    // Returns nothing because ASSERT_TRUE needs a void function. A failed assertion leaves only
    // this lambda, and the test continues with the comparison.
    const auto edit = [](TTagTreeModel& model, const QModelIndex& index) {
        ASSERT_TRUE(model.setData(index, "Свой ввод"));
        ASSERT_TRUE(model.setData(index.siblingAtColumn(TTagTreeModel::colDefValue), "7"));
    };
    // Switching to editable after the build does not refill the cells. Saving while not editable
    // writes the shown caption into the description, so "Энергия, кВт*ч" lands in the record.
    const TCase cases[] = {
        {"built", false, [](TTagTreeModel&, const QModelIndex&) {},
         {"Энергия, кВт*ч", "Энергия, кВт*ч", "5", "", "5"}},
        {"made editable after the build", false,
         [](TTagTreeModel& model, const QModelIndex&) { model.SetEditable(true); },
         {"Энергия, кВт*ч", "Энергия, кВт*ч", "5", "", "5"}},
        {"saved while not editable", false, [](TTagTreeModel& model, const QModelIndex&) { model.SaveEdits(); },
         {"Энергия, кВт*ч", "Энергия, кВт*ч", "5", "Энергия, кВт*ч", "5"}},
        {"editable, built", true, [](TTagTreeModel&, const QModelIndex&) {}, {"Энергия", "", "5", "", "5"}},
        {"edited", true, edit, {"Свой ввод", "Свой ввод", "7", "", "5"}},
        {"edited and saved", true,
         [&edit](TTagTreeModel& model, const QModelIndex& index) {
             edit(model, index);
             model.SaveEdits();
         },
         {"Свой ввод", "Свой ввод", "7", "Свой ввод", "7"}},
        {"edited blank and saved", true,
         [](TTagTreeModel& model, const QModelIndex& index) {
             // The first save puts "Свой" into the record. The second, after blanking, must clear
             // it again, and the cell falls back to the generated "Энергия" with an empty edit
             // text.
             ASSERT_TRUE(model.setData(index, "Свой"));
             model.SaveEdits();
             ASSERT_TRUE(model.setData(index, ""));
             model.SaveEdits();
         },
         {"Энергия", "", "5", "", "5"}},
    };
    for (const TCase& c : cases) {
        // Adds the case's name to any failure message, as all cases fail on the same line.
        SCOPED_TRACE(c.what);
        TWQTagInfoList list;
        TWQTagInfo* record = addRecord(list, "dev$1\\e\\AI");
        record->DefaultValue = "5";
        TTagTreeModel model(true, c.editable, false);
        model.BuildTree(&list);
        const QModelIndex index = model.IndexOf(record->Node);
        c.act(model, index);
        // The five strings stand in the order in which expected lists them.
        EXPECT_EQ(QStringList({index.data().toString(), index.data(Qt::EditRole).toString(),
                               index.siblingAtColumn(TTagTreeModel::colDefValue).data().toString(),
                               record->UserDescription, record->DefaultValue}),
                  c.expected);
    }
}

// Covers what a host may add on top of the frame: a column with its checks, colours, and nodes of
// its own below a signal.
TEST(TagTreeModel, HostsAddColumnsNodesAndDrawing)
{
    TWQTagInfoList list;
    TWQTagInfo* record = addRecord(list, "dev$1\\e\\AI");
    TTagTreeModel model(false, false, false);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    model.BuildTree(&list);
    // Added after the build, the column takes the first number behind the fixed ones. The model
    // itself is not editable, but this column is, through its second argument.
    const int address = model.AddColumn("Адрес", true);
    EXPECT_EQ(address, TTagTreeModel::kFixedColumns);
    EXPECT_EQ(model.headerData(address, Qt::Horizontal), "Адрес");
    // Decides on the value, so -1 is refused and 101 accepted, whereas CanEdit decides on the cell
    // and keeps the group's row closed in this column.
    model.ValidateEdit = [](TTagTreeNode&, int, const QVariant& value) { return value.toInt() > 0; };
    model.CanEdit = [](const TTagTreeNode& node, int) { return node.Kind == TTagNodeKind::Signal; };
    const QModelIndex cell = model.IndexOf(record->Node, address);
    EXPECT_FALSE(model.setData(cell, -1));
    EXPECT_TRUE(model.setData(cell, 101));
    EXPECT_EQ(cell.data(), "101");
    EXPECT_FALSE(model.flags(cell.parent().siblingAtColumn(address)) & Qt::ItemIsEditable);
    // Asked for when a style role is read, so it acts on the built tree without a rebuild.
    model.OnCustomDrawTag = [](const TTagTreeNode&, int column, TTagCellStyle& style) {
        if (column != TTagTreeModel::colSignal)
            style.Background = Qt::yellow;
    };
    EXPECT_EQ(cell.data(Qt::BackgroundRole).value<QColor>(), QColor(Qt::yellow));

    TTagTreeNode* own = model.AddHostNode(record->Node, "Элемент", 3);
    model.SetValue(*own, address, 7);
    model.SetHostCells(*own, "текст", 5, "Список");
    EXPECT_EQ(model.IndexOf(own, address).data(), "7");
    EXPECT_EQ(model.IndexOf(own, TTagTreeModel::colText).data(), "текст");
    EXPECT_EQ(model.IndexOf(own, TTagTreeModel::colList).data(), "Список");
    EXPECT_EQ(model.rowCount(model.IndexOf(record->Node)), 1);
}

// Guards against steps whose cost grows with the square of the number of signals: 500 devices with
// 100 signals each.
TEST(TagTreeModel, FiftyThousandSignalsBuildAndTickInOnePass)
{
    TWQTagInfoList list;
    for (int device = 0; device < 500; ++device) {
        // i / 25 spreads the signals over slots 0 to 3, 25 in each, and r$ with i keeps the names
        // within a device distinct. The device number is padded to three digits so that its text
        // order matches its numeric order.
        for (int i = 0; i < 100; ++i) {
            // Added nearly in display order, so that filling the list
            // costs little.
            addRecord(list, QStringLiteral("dev$%1\\slot$%2\\r$%3\\import\\a\\e\\AI")
                                .arg(device, 3, 10, QChar(u'0'))
                                .arg(i / 25)
                                .arg(i));
        }
    }
    TTagTreeModel model(true, false, false);
    model.SetCheckBoxes(true);
    QElapsedTimer timer;
    // Started after the list is filled, so only the model's work is timed.
    timer.start();
    model.BuildTree(&list);
    model.ToggleCheck(model.index(0, 0));
    model.UpdateParentChecks();
    // A text that occurs nowhere is the worst case, as the search has to visit every node.
    EXPECT_EQ(model.Find("нет такого", {}), QModelIndex());
    // Each of these is linear; a quadratic step alone would take minutes.
    EXPECT_LT(timer.elapsed(), 5000);
    EXPECT_EQ(shownSignals(model).size(), 50000);
    EXPECT_EQ(list.GetItem(49999)->CheckState, kTagChecked);
}

// Sorts by an added column and by captions, then checks that nodes, indexes and built order
// survive. The model tester watches the moves meanwhile.
TEST(TagTreeModel, SortingOrdersSiblingsKeepsTheTreeAndFollowsChangedCells)
{
    TWQTagInfoList list;
    TWQTagInfo* a = addRecord(list, "dev$1\\a\\AI", "Альфа");
    TWQTagInfo* b = addRecord(list, "dev$1\\b\\AI", "Бета");
    TWQTagInfo* c = addRecord(list, "dev$1\\c\\AI", "Гамма");
    TWQTagInfo* d = addRecord(list, "dev$1\\d\\AI", "Дельта");
    TWQTagInfo* e = addRecord(list, "dev$1\\e\\AI", "Эпсилон");
    TWQTagInfo* other = addRecord(list, "dev$2\\a\\AI", "Альфа");
    TTagTreeModel model(false, false, false);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    const int value = model.AddColumn("Значение", false);
    model.BuildTree(&list);
    const QStringList built = shownSignals(model);
    const TTagTreeNode* group = a->Node->Parent;
    // Reads the cells in the group's current child order on each call, so it shows the effect of
    // the latest sort.
    const auto values = [&] {
        QStringList texts;
        for (const auto& child : group->Children())
            texts << model.IndexOf(child.get(), value).data().toString();
        return texts;
    };
    struct TCase
    {
        const char* Text;
        TWQTagInfo* Record;
    };
    // Numbers by value with either separator, dates by day, then texts.
    for (const TCase& cell : {TCase{"12,5", a}, TCase{"3", b}, TCase{"02.01.2025 10:00:00", c},
                              TCase{"31.12.2024 23:00:00", d}, TCase{"-1.5", e}})
        model.SetValue(*cell.Record->Node, value, QString::fromUtf8(cell.Text));
    // A persistent index is updated by the model when rows move; a plain one would still point at
    // the old row after sorting.
    const QPersistentModelIndex held = model.IndexOf(c->Node, value);

    model.sort(value, Qt::AscendingOrder);
    // As plain text "12,5" would come before "3" and "02.01.2025" before "31.12.2024"; comparing
    // by value and by date reverses both.
    EXPECT_EQ(values(), QStringList({"-1.5", "3", "12,5", "31.12.2024 23:00:00", "02.01.2025 10:00:00"}));
    // Only siblings move: every node keeps its parent, and indexes find their nodes.
    EXPECT_EQ(a->Node->Parent, group);
    EXPECT_EQ(model.NodeOf(held), c->Node);
    EXPECT_EQ(held.column(), value);
    // Every node must be found again through its index, and its Row must equal its position among
    // its parent's children. A sort that moves children without renumbering them fails here.
    model.ForEachNode([&model](TTagTreeNode& node) {
        EXPECT_EQ(model.NodeOf(model.IndexOf(&node)), &node);
        EXPECT_EQ(node.Parent->Children()[size_t(node.Row)].get(), &node);
    });
    EXPECT_EQ(other->Node->Parent->Children().size(), 1u);

    model.sort(value, Qt::DescendingOrder);
    EXPECT_EQ(values(), QStringList({"02.01.2025 10:00:00", "31.12.2024 23:00:00", "12,5", "3", "-1.5"}));

    // A changed cell of the sorted column moves on the next pass of the event loop.
    model.SetValue(*e->Node, value, "100");
    // The cell has its new value at once but the row is still at the end. Sorting waits for the
    // event loop, after which 100 stands behind the two dates and ahead of 12,5.
    EXPECT_EQ(values().last(), "100");
    QCoreApplication::processEvents();
    EXPECT_EQ(values()[2], "100");

    // Devices sort by their captions, and a rebuild stays sorted.
    model.sort(TTagTreeModel::colSignal, Qt::DescendingOrder);
    const TTagTreeNode* root = model.Root();
    ASSERT_EQ(root->Children().size(), 2u);
    EXPECT_EQ(root->Children()[0]->NodeId, "dev$2");
    EXPECT_EQ(model.IndexOf(group->Children()[0].get()).data().toString(), "Эпсилон");
    model.BuildTree(&list);
    EXPECT_EQ(model.Root()->Children()[0]->NodeId, "dev$2");
    // The group is reached anew through a->Node, because a rebuild may replace the nodes that the
    // earlier pointer refers to.
    EXPECT_EQ(model.IndexOf(a->Node->Parent->Children()[0].get()).data().toString(), "Эпсилон");

    // A host's node put before another stays there in the built order.
    TTagTreeNode* inserted = model.InsertNode(a->Node->Parent, b->Node->Row, TTagNodeKind::Signal, "Яблоко", -1, "x");
    // Lets the pending sort run. In descending order "Яблоко" comes before "Эпсилон", so the new
    // node moves to row 0.
    QCoreApplication::processEvents();
    EXPECT_EQ(inserted->Row, 0);
    // Column -1 brings back the built order. The node was inserted at the row "Бета" had in the
    // descending view, row 3, yet it must now stand directly before "Бета" between "Альфа" and
    // "Бета", not at index 3.
    model.sort(-1);
    QStringList order;
    for (const auto& child : a->Node->Parent->Children())
        order << child->Text();
    EXPECT_EQ(order, QStringList({"Альфа", "Яблоко", "Бета", "Гамма", "Дельта", "Эпсилон"}));
    // Once the host's node is gone, the signals must be in exactly the order noted before the
    // first sort.
    model.RemoveNode(inserted);
    EXPECT_EQ(shownSignals(model), built);
}

// Fixes the order in which a cell's style is made up: OnCustomDrawTag, then the frame's own
// colours, then OnDrawTagCellAfter. The later one wins.
TEST(TagTreeModel, AChainedHostDrawsAfterTheFrameAndTheHookBefore)
{
    TWQTagInfoList list;
    TWQTagInfo* removed = addRecord(list, "dev$1\\e\\AI");
    removed->RemovalMark = 1;
    TTagTreeModel model(false, false, false);
    model.BuildTree(&list);
    const QModelIndex cell = model.IndexOf(removed->Node);
    model.OnCustomDrawTag = [](const TTagTreeNode&, int, TTagCellStyle& style) { style.Foreground = Qt::red; };
    // The hook's red is overwritten by the frame's grey for a record marked for removal.
    EXPECT_EQ(cell.data(Qt::ForegroundRole).value<QColor>(), QColor(Qt::gray));
    model.OnDrawTagCellAfter = [](const TTagTreeNode&, int, TTagCellStyle& style) {
        // Runs inside the data() call below and shows that the frame's grey is already in place
        // when this handler gets the style.
        EXPECT_EQ(style.Foreground, QColor(Qt::gray));
        style.Foreground = Qt::darkGreen;
    };
    EXPECT_EQ(cell.data(Qt::ForegroundRole).value<QColor>(), QColor(Qt::darkGreen));
}
