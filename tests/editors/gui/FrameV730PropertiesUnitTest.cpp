/*
 * Drives a property inspector frame as a user would: property lists go in through ShowPropertyList
 * or AddPropertyList, a row's editor is opened by making its value cell current, and the outcome
 * is read both from the property and from the model's cell. Message boxes are collected by a
 * scripted presenter, so a test can count them and compare their text. A committed edit may leave
 * work in the event queue, such as closing the editor and rebuilding the rows, so tests process
 * events before looking at the grid again and find indexes by name instead of keeping them. The
 * later tests check geometry: the cell colours in a grabbed picture, the scroll position, the
 * column widths, and a child window that widens for its grid.
 */
#include "FrameV730PropertiesUnit.h"

#include "InspectorTestLists.h"
#include "PropertyInspectorModel.h"
#include "PropertyItemDelegate.h"
#include "QtTestPrinters.h"
#include "ScriptedDialogPresenter.h"

#include "ChildWindowRoom.h"
#include "DialogService.h"
#include "GlobalGuard.h"
#include "MdiChildFrame.h"
#include "V730ModelHost.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>
#include <QTreeView>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// The frame as a dialog holds it: on a shown host window, over lists that
// outlive it.
class FrameV730PropertiesTest : public ::testing::Test
{
protected:
    FrameV730PropertiesTest()
    {
        // The host gets no layout here, so the frame does not follow its size. A test that resizes
        // the host has to resize the frame as well.
        host.resize(480, 420);
        // The host is the frame's parent and deletes it, which is why a raw pointer is enough and
        // nothing in the fixture frees it.
        frame = new TframeProperties(&host);
        frame->resize(host.size());
        host.show();
    }

    // Each meter sits in its own heap block, so the reference returned and the &Props given to the
    // frame stay valid when the vector grows for a second meter.
    TMeter& NewMeter(double speedMaximum = 100)
    {
        return *meters.emplace_back(std::make_unique<TMeter>(speedMaximum));
    }
    // Column 1 holds the value, column 0 the name. The index is looked up at each call because a
    // rebuild makes earlier ones stale. For a row that is not shown the result is invalid, which
    // the test that hides Start relies on.
    QModelIndex Value(const QString& name) const { return frame->Model().IndexOfName(name, 1); }
    // Opens the row's editor as a click on its value does.
    template <class TEditor>
    TEditor* OpenEditor(const QString& name)
    {
        // Once the value cell is current, indexWidget returns the editor the view has put on it.
        // The result is null if no editor opened or if it has another type than TEditor, so
        // callers assert on it before use.
        frame->inspProps->setFocus();
        frame->inspProps->setCurrentIndex(Value(name));
        return qobject_cast<TEditor*>(frame->inspProps->indexWidget(Value(name)));
    }
    // Lets the closed editors go and the queued rebuild run.
    static void Settle() { QCoreApplication::processEvents(); }

    TScopedModelHost modelHost;
    TScriptedDialogPresenter boxes;
    // Members are destroyed in reverse order: host goes first and takes the frame with it, and the
    // meters are freed only later. The frame is handed pointers into these meters, so this vector
    // must stay declared above host.
    std::vector<std::unique_ptr<TMeter>> meters;
    QWidget mainWindow;
    // MainFormWindow points at a widget of the fixture, so the blob test can check that an
    // external editor receives exactly this window as its owner.
    TScopedGlobal<QWidget*> owner{MainFormWindow, &mainWindow};
    QWidget host;
    TframeProperties* frame = nullptr;
};

TEST_F(FrameV730PropertiesTest, ShowsTheListExpandedWithItsDivider)
{
    TMeter& meter = NewMeter();
    frame->ShowPropertyList(&meter.Props);
    // The list is already shown, so adding it again must not give a second entry: the count below
    // is 1.
    frame->AddPropertyList(&meter.Props);

    EXPECT_EQ(frame->ListCount(), 1);
    EXPECT_EQ(frame->GetPropertyList(0), &meter.Props);
    EXPECT_EQ(frame->RowCount(), 12);
    EXPECT_GT(frame->RowHeight(), 10);
    EXPECT_EQ(frame->DividerPos(), 239);
    for (int row = 0; row < frame->Model().rowCount(); ++row)
        EXPECT_TRUE(frame->inspProps->isExpanded(frame->Model().index(row, 0)));

    TMeter& other = NewMeter();
    // ShowPropertyList replaces what the frame showed, where AddPropertyList would append: the
    // count stays 1 and slot 0 now holds the other list.
    frame->ShowPropertyList(&other.Props);
    EXPECT_EQ(frame->ListCount(), 1);
    EXPECT_EQ(frame->GetPropertyList(0), &other.Props);
    frame->Clear();
    EXPECT_EQ(frame->RowCount(), 0);
    // The row height has to be usable with no rows at all, so it must not depend on measuring a
    // row that is shown.
    EXPECT_GT(frame->RowHeight(), 10);
}

TEST_F(FrameV730PropertiesTest, RefusedNumberKeepsTheEditorOpenAndAnAcceptedOneClosesIt)
{
    TMeter& meter = NewMeter();
    frame->ShowPropertyList(&meter.Props);
    auto* spin = OpenEditor<TInspectorSpinEdit>("Speed");
    ASSERT_NE(spin, nullptr);
    EXPECT_EQ(spin->Text(), "50");

    // 500 is above the meter's maximum of 100, so Return brings up one box and the property keeps
    // its 50.
    spin->SetText("500");
    QTest::keyClick(spin, Qt::Key_Return);
    ASSERT_EQ(boxes.Boxes().size(), 1);
    EXPECT_EQ(boxes.Boxes()[0].Text, "Значение должно быть >= 1, и  <= 100");
    Settle();
    // The pointers are compared, not merely tested for null: the very editor opened above must
    // still be there, not one created anew.
    EXPECT_EQ(frame->inspProps->indexWidget(Value("Speed")), spin);
    EXPECT_EQ(meter.Props.Get("Speed").GetValue(), 50);

    // An empty text is not refused. It is stored as 1, the lower bound named in the box above, and
    // the number of boxes stays at one.
    spin->SetText("");
    QTest::keyClick(spin, Qt::Key_Return);
    Settle();
    EXPECT_EQ(frame->inspProps->indexWidget(Value("Speed")), nullptr);
    EXPECT_EQ(meter.Props.Get("Speed").GetValue(), 1);
    EXPECT_EQ(Value("Speed").data().toString(), "1");
    EXPECT_EQ(boxes.Boxes().size(), 1);
}

TEST_F(FrameV730PropertiesTest, SpinStepsWithinTheBounds)
{
    TMeter& meter = NewMeter(51);
    frame->ShowPropertyList(&meter.Props);
    auto* spin = OpenEditor<TInspectorSpinEdit>("Speed");
    ASSERT_NE(spin, nullptr);
    // With a maximum of 51 there is one step of room above the starting 50. The first step reaches
    // 51, the second is held there, and a step of -100 ends at 1 instead of -49.
    spin->stepBy(1);
    EXPECT_EQ(spin->Text(), "51");
    spin->stepBy(1);
    EXPECT_EQ(spin->Text(), "51");
    spin->stepBy(-100);
    EXPECT_EQ(spin->Text(), "1");
}

TEST_F(FrameV730PropertiesTest, DropDownAppliesThePickedChoice)
{
    TMeter& meter = NewMeter();
    frame->ShowPropertyList(&meter.Props);
    auto* combo = OpenEditor<QComboBox>("Mode");
    ASSERT_NE(combo, nullptr);
    EXPECT_EQ(combo->maxVisibleItems(), 30);
    EXPECT_EQ(combo->currentText(), "Режим 1");
    ASSERT_EQ(combo->count(), 3);

    combo->setCurrentIndex(2);
    // QComboBox emits activated only for a choice made by the user, not for setCurrentIndex, so
    // the test has to send the signal itself to have the choice applied.
    emit combo->activated(2);
    Settle();
    // Index 2 is the third choice and stores 3: the property holds the number of the choice, not
    // its position in the combo box.
    EXPECT_EQ(meter.Props.Get("Mode").GetValue(), 3);
    EXPECT_EQ(frame->inspProps->indexWidget(Value("Mode")), nullptr);
    EXPECT_EQ(Value("Mode").data().toString(), "Режим 3");
}

TEST_F(FrameV730PropertiesTest, DateTimeEditorRefusesImpossibleDates)
{
    TMeter& meter = NewMeter();
    frame->ShowPropertyList(&meter.Props);
    auto* edit = OpenEditor<QLineEdit>("Start");
    ASSERT_NE(edit, nullptr);
    // In a Qt input mask 0 stands for a digit that is allowed but not required, so the mask fixes
    // only the shape of the text. Whether the date exists has to be checked when the edit is
    // committed.
    EXPECT_EQ(edit->inputMask(), "00.00.0000 00:00:00");

    // The text fits the mask, but February 2024 has 29 days. Return must give the box and leave
    // the editor open for a correction.
    edit->setText("31.02.2024 10:00:00");
    QTest::keyClick(edit, Qt::Key_Return);
    ASSERT_EQ(boxes.Boxes().size(), 1);
    EXPECT_EQ(boxes.Boxes()[0].Text, "Неверное значение даты или времени");
    EXPECT_EQ(frame->inspProps->indexWidget(Value("Start")), edit);

    edit->setText("01.03.2024 10:00:00");
    QTest::keyClick(edit, Qt::Key_Return);
    Settle();
    EXPECT_EQ(Value("Start").data().toString(), "01.03.2024 10:00:00");
    // The property keeps the moment as a number. The exact date is compared through the cell's
    // text above, so here it is enough that something above zero was stored.
    EXPECT_GT(meter.Props.Get("Start").GetValue().toDouble(), 0);
}

TEST_F(FrameV730PropertiesTest, PasswordIsEditedWithoutEcho)
{
    TMeter& meter = NewMeter();
    frame->ShowPropertyList(&meter.Props);
    auto* edit = OpenEditor<QLineEdit>("Password");
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->echoMode(), QLineEdit::Password);
    // The editor's echo mode hides the text only while it is being edited; the cell has to mask
    // the value on its own.
    EXPECT_EQ(Value("Password").data().toString(), "******");
}

TEST_F(FrameV730PropertiesTest, CheckRowTogglesAndTheRebuildKeepsTheFocusedRow)
{
    TMeter& meter = NewMeter();
    // Turning Enabled off hides Start, so a change of one value alters the set of rows, and the
    // grid has to be rebuilt as a result of its own edit.
    meter.Props.SetOnChange([&](TV730CustomProperty& property) {
        if (property.Name() == "Enabled")
            meter.Props.Get("Start").SetHidden(!property.GetValue().toBool());
    });
    frame->ShowPropertyList(&meter.Props);
    frame->inspProps->setFocus();
    frame->inspProps->setCurrentIndex(Value("Enabled"));

    QTest::keyClick(frame->inspProps, Qt::Key_Space);
    Settle();
    EXPECT_EQ(meter.Props.Get("Enabled").GetValue(), false);
    EXPECT_FALSE(Value("Start").isValid());
    // The lookup on the right runs after the rebuild, so the two are equal only if the current
    // cell was put back on the Enabled row.
    EXPECT_EQ(frame->inspProps->currentIndex(), Value("Enabled"));
    // The same kind of list gives 12 rows in the first test. Hiding the single property Start
    // takes two of them away.
    EXPECT_EQ(frame->RowCount(), 10);
    // A rebuilt tree view does not keep its branches open by itself, so the expanded state has to
    // be restored along with the current row.
    EXPECT_TRUE(frame->inspProps->isExpanded(frame->Model().index(0, 0)));
}

TEST_F(FrameV730PropertiesTest, BlobButtonOpensItsEditorOverTheMainWindowForOneListOnly)
{
    TMeter& meter = NewMeter();
    std::vector<QObject*> owners;
    // The handler notes every call together with the owner it was given, so an empty vector proves
    // that no editor was opened. It stores a text of two lines to stand for the user's input.
    ModelHost().RegisterEditor("TfrmMemoProperty", [&](TV730CustomProperty& property, QObject* editorOwner) {
        owners.push_back(editorOwner);
        static_cast<TV730MemoProperty&>(property).AcceptEditorText("строка\r\nещё");
    });
    TMeter& other = NewMeter();
    frame->AddPropertyList(&meter.Props);
    frame->AddPropertyList(&other.Props);
    auto* buttons = OpenEditor<TInspectorButtonEdit>("Notes");
    ASSERT_NE(buttons, nullptr);
    ASSERT_EQ(buttons->ButtonCount(), 1);
    EXPECT_EQ(buttons->Button(0)->text(), "…");
    EXPECT_TRUE(buttons->Edit()->isReadOnly());
    // Two lists stand behind this row. The button is there and can be clicked, but the click must
    // not open the editor.
    buttons->Button(0)->click();
    Settle();
    EXPECT_TRUE(owners.empty());

    frame->ShowPropertyList(&meter.Props);
    // The editor is opened again after the change of lists, since the earlier pointer belongs to
    // rows that have been replaced.
    buttons = OpenEditor<TInspectorButtonEdit>("Notes");
    ASSERT_NE(buttons, nullptr);
    buttons->Button(0)->click();
    Settle();
    ASSERT_EQ(owners.size(), 1u);
    EXPECT_EQ(owners[0], &mainWindow);
    EXPECT_EQ(meter.Props.Get("Notes").GetValue(), "строка\r\nещё");
    // For a value of several lines the cell shows the first line and an ellipsis, while the
    // property keeps the whole text with its line break.
    EXPECT_EQ(Value("Notes").data().toString(), "строка ...");
    EXPECT_EQ(frame->inspProps->indexWidget(Value("Notes")), nullptr);
}

TEST_F(FrameV730PropertiesTest, ClearButtonEmptiesAnIndicationMode)
{
    TMeter& meter = NewMeter();
    // The value is filled first; with an empty one the checks at the end would pass even if the
    // button did nothing.
    meter.Props.Get("_TuMode_indication").SetValue(QStringLiteral("1\r\n2"));
    frame->ShowPropertyList(&meter.Props);
    auto* buttons = OpenEditor<TInspectorButtonEdit>("_TuMode_indication");
    ASSERT_NE(buttons, nullptr);
    // This row has two buttons where Notes has one. Button 0 is the one that clears, and it
    // carries an icon instead of the ellipsis text.
    ASSERT_EQ(buttons->ButtonCount(), 2);
    EXPECT_FALSE(buttons->Button(0)->icon().isNull());

    buttons->Button(0)->click();
    Settle();
    EXPECT_EQ(meter.Props.Get("_TuMode_indication").GetValue(), "");
    EXPECT_EQ(Value("_TuMode_indication").data().toString(), "");
}

TEST_F(FrameV730PropertiesTest, EditorNobodyRegisteredIsReportedInTheErrorBox)
{
    // No editor is registered in this test. It relies on the fixture, and modelHost with it, being
    // created anew for each test, so that the handler registered by the blob test is not known
    // here.
    TMeter& meter = NewMeter();
    frame->ShowPropertyList(&meter.Props);
    auto* buttons = OpenEditor<TInspectorButtonEdit>("Notes");
    ASSERT_NE(buttons, nullptr);
    buttons->Button(0)->click();
    Settle();
    ASSERT_EQ(boxes.Boxes().size(), 1);
    EXPECT_EQ(boxes.Boxes()[0].Text, "Редактор TfrmMemoProperty не подключен к программе");
}

TEST_F(FrameV730PropertiesTest, DoubleClickShowsTheHintOfAnErrorRow)
{
    TMeter& meter = NewMeter();
    // The error comes from the two settings together: the property is required and its value is
    // empty.
    meter.Props.Get("Name").SetRequired(true);
    meter.Props.Get("Name").SetValue(QString());
    ASSERT_TRUE(meter.Props.Get("Name").HasError());
    frame->ShowPropertyList(&meter.Props);
    const QModelIndex caption = frame->Model().IndexOfName("Name");
    frame->inspProps->setCurrentIndex(caption);

    const QPoint centre = frame->inspProps->visualRect(caption).center();
    // If the row were scrolled out of sight, the clicks would miss it and the failure below would
    // point to the wrong cause.
    ASSERT_TRUE(frame->inspProps->viewport()->rect().contains(centre));
    // QAbstractItemView accepts a double click only on the item that was pressed before it, so a
    // press and a release at the same point come first.
    QTest::mousePress(frame->inspProps->viewport(), Qt::LeftButton, {}, centre);
    QTest::mouseRelease(frame->inspProps->viewport(), Qt::LeftButton, {}, centre);
    QTest::mouseDClick(frame->inspProps->viewport(), Qt::LeftButton, {}, centre);
    ASSERT_EQ(boxes.Boxes().size(), 1);
    EXPECT_EQ(boxes.Boxes()[0].Caption, "Название");
    EXPECT_EQ(boxes.Boxes()[0].Text, meter.Props.Get("Name").ErrorText());
    EXPECT_EQ(boxes.Boxes()[0].Icon(), MB_ICONWARNING);

    // A row without an error has no hint to show.
    const QPoint speed = frame->inspProps->visualRect(frame->Model().IndexOfName("Speed")).center();
    QTest::mousePress(frame->inspProps->viewport(), Qt::LeftButton, {}, speed);
    QTest::mouseRelease(frame->inspProps->viewport(), Qt::LeftButton, {}, speed);
    QTest::mouseDClick(frame->inspProps->viewport(), Qt::LeftButton, {}, speed);
    EXPECT_EQ(boxes.Boxes().size(), 1);
}

// Two lists with a differing name, the speed's editor open: the picture a
// reviewer looks at (saved when OVX_SCREENSHOT_DIR names a folder).
TEST_F(FrameV730PropertiesTest, PictureOfTwoListsWithAnOpenEditor)
{
    TMeter& first = NewMeter();
    TMeter& second = NewMeter();
    second.Props.Get("Name").SetValue(QStringLiteral("Другой счётчик"));
    // Start gets the same number in both lists, so this row agrees while Name differs.
    first.Props.Get("Start").SetValue(45000.5);
    second.Props.Get("Start").SetValue(45000.5);
    frame->BeginUpdate();
    frame->Clear();
    frame->AddPropertyList(&first.Props);
    frame->AddPropertyList(&second.Props);
    frame->EndUpdate();
    auto* spin = OpenEditor<TInspectorSpinEdit>("Speed");
    ASSERT_NE(spin, nullptr);
    const QImage picture = host.grab().toImage();
    // The grabbed image is measured in device pixels: a host of 480 by 420 gives 960 by 840 at a
    // pixel ratio of 2.
    EXPECT_EQ(picture.size(), host.size() * host.devicePixelRatio());
    const QString folder = qEnvironmentVariable("OVX_SCREENSHOT_DIR");
    // Without the variable nothing is written, and the checks on size and colour run all the same.
    if (!folder.isEmpty()) {
        EXPECT_TRUE(picture.save(QDir(folder).filePath("inspector.png")));
    }

    // One list with a row in error and a button row's editor open.
    first.Props.Get("Name").SetRequired(true);
    first.Props.Get("Name").SetValue(QString());
    frame->ShowPropertyList(&first.Props);
    // The editor is opened on another row, so it does not cover the Name cell whose colour is read
    // below.
    ASSERT_NE(OpenEditor<TInspectorButtonEdit>("_TuMode_indication"), nullptr);
    const QImage single = host.grab().toImage();
    // visualRect is in viewport coordinates, so the point is mapped to the host and then scaled by
    // the pixel ratio to address the image. Name is empty, so no letter stands in the middle of
    // the cell and the pixel shows the background of a row in error.
    const QPoint nameCell =
        frame->inspProps->viewport()->mapTo(&host, frame->inspProps->visualRect(Value("Name")).center());
    EXPECT_EQ(single.pixelColor(nameCell * host.devicePixelRatio()), QColor(255, 255, 128));
    if (!folder.isEmpty()) {
        EXPECT_TRUE(single.save(QDir(folder).filePath("inspector-one.png")));
    }
}

} // namespace

namespace {

// A host that shows the lists again whenever one of their values changes
// (as dialogs that follow their selection do): the edit in progress must not
// touch rows that went with the old ones.
TEST_F(FrameV730PropertiesTest, HostShowingListsAgainDuringAnEditIsSafe)
{
    TMeter& meter = NewMeter();
    TMeter& other = NewMeter();
    int changes = 0;
    for (TMeter* m : {&meter, &other}) {
        // One ApplyRowValue call writes the name into both lists, so this handler runs twice, the
        // first time while the other list has yet to be written. It throws away the rows the call
        // started from, so the edit has to go on without them.
        m->Props.SetOnChange([&](TV730CustomProperty&) {
            ++changes;
            frame->BeginUpdate();
            frame->Clear();
            frame->AddPropertyList(&meter.Props);
            frame->AddPropertyList(&other.Props);
            frame->EndUpdate();
        });
    }
    frame->AddPropertyList(&meter.Props);
    frame->AddPropertyList(&other.Props);
    QString error;
    ASSERT_TRUE(frame->Model().ApplyRowValue(Value("Name"), QStringLiteral("Новое"), error));
    Settle();
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(Value("Name").data().toString(), "Новое");
    // Zero means the row is not marked as differing: the new name reached both lists despite the
    // rebuild in between.
    EXPECT_EQ(Value("Name").data(TPropertyInspectorModel::DifferenceRole).toInt(), 0);
}

TEST_F(FrameV730PropertiesTest, RebuildKeepsTheTopRow)
{
    TMeter& meter = NewMeter();
    // Forty more rows overflow the 420 pixels of the host, so the view can scroll. The captions
    // are padded to two digits, as in 05.
    for (int i = 0; i < 40; ++i)
        meter.Props.AddNew<TV730IntegerProperty>(QStringLiteral("extra%1").arg(i), "9|Ещё",
                                                 QStringLiteral("Ещё %1").arg(i, 2, 10, QLatin1Char('0')), i,
                                                 kNoBound, kNoBound, nullptr);
    frame->ShowPropertyList(&meter.Props);
    frame->inspProps->setCurrentIndex(frame->Model().IndexOfName("extra30"));
    frame->inspProps->scrollTo(frame->Model().IndexOfName("extra30"), QAbstractItemView::PositionAtTop);
    const int top = frame->inspProps->verticalScrollBar()->value();
    ASSERT_GT(top, 0);

    // The mark is set first, and then Rebuild is called directly, so the test does not depend on
    // the event queue to run it.
    frame->Model().SetRebuildPending();
    frame->Rebuild();
    // Scroll position and current row are checked together, because making a row current can
    // scroll the view by itself.
    EXPECT_EQ(frame->inspProps->verticalScrollBar()->value(), top);
    EXPECT_EQ(frame->inspProps->currentIndex(), frame->Model().IndexOfName("extra30"));
}

} // namespace

// A narrow frame (the device list's side page) once gave the values a column
// of 25 pixels, and an edit then scrolled the grid sideways so the names were
// cut on the left; a long name was cut at the divider.
TEST_F(FrameV730PropertiesTest, NamesAndValuesStayInViewWhateverTheWidth)
{
    TMeter& meter = NewMeter();
    meter.Props.AddNew<TV730IntegerProperty>("ConnectAttemptCount", "9|Общие настройки",
                                             "1|Количество попыток установить связь", 1, kNoBound, kNoBound, nullptr);
    frame->ShowPropertyList(&meter.Props);
    QTreeView* grid = frame->inspProps;
    // The width is taken from the text the model displays and in the grid's own font, so the check
    // holds whatever font the platform supplies.
    const int nameWidth = grid->fontMetrics().horizontalAdvance(
        frame->Model().IndexOfName("ConnectAttemptCount", 0).data().toString());
    for (const int width : {260, 480, 900}) {
        SCOPED_TRACE(width);
        // An edit below rebuilds the rows: an index is looked up anew each time.
        const QModelIndex longName = frame->Model().IndexOfName("ConnectAttemptCount", 0);
        ASSERT_TRUE(longName.isValid());
        host.resize(width, 420);
        frame->resize(host.size());
        QCoreApplication::processEvents();
        const int room = grid->viewport()->width();
        // The value column keeps at least two fifths of the viewport: at 250 pixels that is 250 *
        // 2 / 5 = 100.
        EXPECT_GE(grid->columnWidth(1), room * 2 / 5) << "the values keep their room";
        EXPECT_LE(grid->columnWidth(0) + grid->columnWidth(1), room);
        // Where the grid has the room, the longest name shows whole.
        const QRect nameRect = grid->visualRect(longName);
        // In a frame narrower than WidthFor asks for the name may be cut, so its check is left out
        // there.
        if (frame->WidthFor(100) <= width) {
            // The name begins at nameRect.left(), behind the tree's indent, so only the rest of
            // column 0 is available to it.
            EXPECT_GE(grid->columnWidth(0) - nameRect.left(), nameWidth) << grid->columnWidth(0);
        }

        // From the second width on Timeout may still be current, and setting the same index again
        // would be no change. Passing through Name makes the move to Timeout a real one.
        grid->setCurrentIndex(frame->Model().IndexOfName("Name", 0));
        auto* spin = OpenEditor<TInspectorSpinEdit>("Timeout");
        ASSERT_NE(spin, nullptr);
        spin->SetText("7");
        QTest::keyClick(spin, Qt::Key_Return);
        Settle();
        EXPECT_EQ(grid->horizontalScrollBar()->value(), 0);
        EXPECT_GE(grid->visualRect(frame->Model().IndexOfName("Timeout", 0)).left(), 0)
            << "the names are not pushed out on the left";
    }
    EXPECT_EQ(meter.Props.Get("Timeout").GetValue(), 7);
    EXPECT_EQ(frame->DividerPos(), TframeProperties::kDividerPos) << "the host's divider stays its wish";
}

// A grid beside a list in a child window that chose a narrow size: the
// window widens, within the main window's area, until every name and value
// shows whole, at its opening and when the grid shows another list.
TEST(FramePropertiesRoom, AChildWindowWidensForTheNamesAndValuesItsGridShows)
{
    TChildWindowRoom room;
    room.Area.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&room.Area));
    QSplitter* splitter = room.Splitter;
    // The splitter becomes the parent of the widgets added to it and deletes them, so neither the
    // tree nor the frame is freed here.
    splitter->addWidget(new QTreeView);
    auto* frame = new TframeProperties;
    splitter->addWidget(frame);
    // Width is shared 3 to 2 in favour of the tree, so the grid receives only a part of what the
    // window gains, and the window has to grow by more than the grid lacks.
    splitter->setStretchFactor(0, 3);
    splitter->setStretchFactor(1, 2);

    TMeter meter;
    meter.Props.AddNew<TV730StringProperty>("Cause", "9|Дополнительные", "1|Причина генерации общего опроса",
                                            nullptr, "Ответ на общий опрос станции");
    TMeter other;
    other.Props.AddNew<TV730StringProperty>("Community", "9|Основные", "1|Строка сообщества для записи в агент",
                                            nullptr, "Собственный список параметров");
    // ASSERT_TRUE needs a function without a result and leaves only this lambda: a missing row is
    // reported and the test goes on.
    const auto expectWhole = [frame](const QString& name) {
        QTreeView* grid = frame->inspProps;
        for (const int column : {0, 1}) {
            const QModelIndex cell = frame->Model().IndexOfName(name, column);
            ASSERT_TRUE(cell.isValid());
            const QRect rect = grid->visualRect(cell);
            const int text = grid->fontMetrics().horizontalAdvance(cell.data().toString());
            // The cell's offset within its column, such as the tree's indent, is taken off first:
            // a column of 200 with an offset of 20 leaves 180 for the text.
            EXPECT_GE(grid->columnWidth(column) - (rect.left() - grid->columnViewportPosition(column)), text)
                << cell.data().toString().toStdString();
            // A column wide enough for its text could still run past the right edge, so its end
            // must lie within the viewport too.
            EXPECT_LE(grid->columnViewportPosition(column) + grid->columnWidth(column), grid->viewport()->width());
        }
    };
    // The first list is shown before the window enters the area and so tests the opening size; the
    // second one arrives when the window is already open.
    frame->ShowPropertyList(&meter.Props);
    QMdiSubWindow* child = ShowInMdiArea(room.Area, *room.Window);
    QCoreApplication::processEvents();
    expectWhole("Cause");
    EXPECT_LE(child->width(), room.Area.viewport()->width());

    frame->ShowPropertyList(&other.Props);
    QCoreApplication::processEvents();
    expectWhole("Community");
    // The meters are declared after room and are destroyed before the window that holds the frame,
    // so their lists are taken out while they still exist.
    frame->Clear();
}
