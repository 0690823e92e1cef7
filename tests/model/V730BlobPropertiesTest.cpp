/*
 * Checks properties whose value is a block of text spread over INI sections or numbered keys below
 * an object's section. Most tests load a property from an INI text, look at its text, count or
 * display form, change it and store it back, then read the INI to see what was replaced and what
 * was left alone. Editing goes through editors registered by name in the model host, except for
 * the list-edit kinds, which call a handler of their own. Clones are made into a second list to
 * show which settings travel with them.
 */
#include "GlobalGuard.h"
#include "Globalv.h"
#include "QtTestPrinters.h"
#include "V730BlobProperties.h"
#include "V730IniFile.h"
#include "V730ModelHost.h"

#include <gtest/gtest.h>

namespace {

// Section of the object under test. Properties read and write sections formed by adding to this
// path, so "comment" lands in /exports/cfg/1/comment.
const QString kObject = "/exports/cfg/1";

TV730IniFile iniOf(const QString& text)
{
    TV730IniFile ini;
    ini.SetText(text);
    return ini;
}

// Gives each test a fresh host and property list. The list is declared last and so destroyed
// first, while the host still exists.
class V730BlobProperties : public ::testing::Test
{
protected:
    // Creates a property of the wanted kind in the list. The default caption carries a "10|"
    // prefix, which EditorCaption() is expected to strip.
    template <class T>
    T* Add(const QString& name, const QString& caption = "10|Список", const QString& info = "Подсказка")
    {
        return list.AddNew<T>(nullptr, name, "Общие", caption, info);
    }

    TScopedGlobal<bool> mode{ExclusiveMode, false};
    TScopedModelHost host;
    TV730PropertyList list;
};

} // namespace

TEST_F(V730BlobProperties, ScheduleReadsBothPartsAndWritesThemBackInPlace)
{
    // The name "gprs" plays no part in the section paths: a schedule lives in scenon and scenoff
    // directly below the object.
    auto* schedule = Add<TV730ScheduleProperty>("gprs");
    TV730IniFile ini = iniOf("[/exports/cfg/1]\r\nname=x\r\n[/exports/cfg/1/scenon]\r\n1=0 8 * * *\r\n2=0 20 * * *\r\n"
                             "[/exports/cfg/1/scenoff]\r\n1=0 9 * * *\r\n[/after]\r\nk=v\r\n");
    schedule->LoadFromIni(ini, kObject);
    // The object prefix is cut from the section names, a blank line parts the two sections, and
    // the text has no closing line break.
    EXPECT_EQ(schedule->Text(), "[scenon]\r\n1=0 8 * * *\r\n2=0 20 * * *\r\n\r\n[scenoff]\r\n1=0 9 * * *");
    EXPECT_EQ(schedule->GetDisplayText(), "расписание");
    EXPECT_EQ(schedule->ValueKind(), TV730CustomProperty::kBlobValue);

    // The new text has a line before its first header and no scenoff part. Storing drops that
    // line, rewrites scenon and removes scenoff, because a part missing from the text means an
    // empty part.
    schedule->SetText("stray=1\r\n[scenon]\r\n1=0 7 * * *\r\n");
    schedule->StoreToIni(ini, kObject);
    EXPECT_EQ(ini.ReadSectionValues("/exports/cfg/1/scenon"), QStringList({"1=0 7 * * *"}));
    EXPECT_FALSE(ini.SectionExists("/exports/cfg/1/scenoff"));
    EXPECT_EQ(ini.ReadSectionValues("/after"), QStringList({"k=v"}));  // the stray line joined nothing
    EXPECT_EQ(ini.ReadSectionValues(kObject), QStringList({"name=x"}));
}

TEST_F(V730BlobProperties, MissingScheduleIsEmptyAndARequiredOneReportsIt)
{
    auto* schedule = Add<TV730ScheduleProperty>("gprs");
    schedule->LoadFromIni(iniOf("[/exports/cfg/1]\r\nname=x\r\n"), kObject);
    EXPECT_EQ(schedule->Text(), "");
    EXPECT_EQ(schedule->GetDisplayText(), "расписание отсутствует");
    EXPECT_FALSE(schedule->HasError());
    // The error follows the required flag at once; no second load is needed for the same empty
    // text to become an error.
    schedule->SetRequired(true);
    EXPECT_TRUE(schedule->HasError());
    EXPECT_EQ(schedule->ErrorText(), "Расписание отсутствует");
}

TEST_F(V730BlobProperties, PlannerMaskLivesBelowItsOwnNameAndClonesCarryStartOnly)
{
    auto* mask = Add<TV730PlannerMaskProperty>("planner");
    mask->SetStartOnly(true);
    mask->SetTextEditable(true);
    // Unlike the schedule, the mask adds its own name to the path: planner/startmask, not
    // startmask.
    TV730IniFile ini = iniOf("[/exports/cfg/1/planner/startmask]\r\n1=* * * * *\r\n");
    mask->LoadFromIni(ini, kObject);
    EXPECT_EQ(mask->Text(), "[startmask]\r\n1=* * * * *");
    mask->SetText("[startmask]\r\n1=1 * * * *\r\n[stopmask]\r\n1=2 * * * *");
    mask->StoreToIni(ini, kObject);
    EXPECT_EQ(ini.ReadString("/exports/cfg/1/planner/stopmask", "1", ""), "2 * * * *");

    TV730PropertyList copies;
    // Clone returns a base pointer, so the cast also proves that the copy has the same kind. The
    // copy goes into another list and must carry both flags, the text and the hint.
    auto* copy = dynamic_cast<TV730PlannerMaskProperty*>(mask->Clone(copies));
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(copy->StartOnly());
    EXPECT_TRUE(copy->TextEditable());
    EXPECT_EQ(copy->Text(), mask->Text());
    EXPECT_EQ(copy->InfoText(), "Подсказка");
}

TEST_F(V730BlobProperties, LineListsWriteNumberedKeysAndTheSectionIsErasedFirst)
{
    auto* memo = Add<TV730MemoProperty>("comment");
    // The empty middle line is an item of its own and keeps its number, hence "2=". Dropping it
    // would turn the third line into the second after a reload.
    memo->SetText("один\r\n\r\nтри");
    TV730IniFile ini;
    memo->StoreToIni(ini, kObject);
    EXPECT_EQ(ini.ReadSectionValues("/exports/cfg/1/comment"), QStringList({"1=один", "2=", "3=три"}));
    // Only the first line is shown, with " ..." marking that more follow.
    EXPECT_EQ(memo->GetDisplayText(), "один ...");

    // A closing line break does not start another item, so this is one line. Going from three
    // items to one also shows why the section is erased first: keys 2 and 3 would otherwise
    // survive.
    memo->SetText("один\r\n");
    memo->StoreToIni(ini, kObject);
    EXPECT_EQ(ini.ReadSectionValues("/exports/cfg/1/comment"), QStringList({"1=один"}));
    memo->SetText("");
    memo->StoreToIni(ini, kObject);
    EXPECT_FALSE(ini.SectionExists("/exports/cfg/1/comment"));
    EXPECT_EQ(memo->GetDisplayText(), "");
}

TEST_F(V730BlobProperties, LineListsReadEveryNumberedKeyInNumberOrder)
{
    auto* memo = Add<TV730MemoProperty>("comment");
    // Order is by number, not by text: 1, 3, 10 rather than 1, 10, 3. The key "x" and the number 0
    // are skipped, and gaps are allowed.
    memo->LoadFromIni(iniOf("[/exports/cfg/1/comment]\r\n3=c\r\nx=skip\r\n1=a\r\n0=zero\r\n10=d\r\n"), kObject);
    EXPECT_EQ(memo->Text(), "a\r\nc\r\nd\r\n");
    // Reading is not an edit, so a freshly loaded memo counts as unchanged.
    EXPECT_FALSE(memo->IsModified());
    TV730IniFile ini;
    memo->StoreToIni(ini, kObject);
    // Storing numbers the lines afresh from 1, so the original 3 and 10 become 2 and 3.
    EXPECT_EQ(ini.ReadSectionValues("/exports/cfg/1/comment"), QStringList({"1=a", "2=c", "3=d"}));
}

TEST_F(V730BlobProperties, TrailingEmptyLinesSurviveLoadAndStore)
{
    auto* memo = Add<TV730MemoProperty>("comment");
    TV730IniFile ini = iniOf("[/exports/cfg/1/comment]\r\n1=a\r\n2=\r\n3=\r\n");
    // Two passes, because a line break lost or added in one round trip would shift the count again
    // in the next.
    for (int pass = 0; pass < 2; ++pass) {
        memo->LoadFromIni(ini, kObject);
        EXPECT_EQ(memo->Count(), 3);
        memo->StoreToIni(ini, kObject);
    }
    EXPECT_EQ(ini.ReadSectionValues("/exports/cfg/1/comment"), QStringList({"1=a", "2=", "3="}));
}

TEST_F(V730BlobProperties, RequiredMemoReportsAMissingValue)
{
    auto* memo = Add<TV730MemoProperty>("comment");
    memo->SetRequired(true);
    // A new property that was never loaded already counts as empty, so the required flag alone is
    // enough for the error.
    EXPECT_TRUE(memo->HasError());
    EXPECT_EQ(memo->ErrorText(), "Значение отсутствует");
    memo->SetText("x");
    EXPECT_FALSE(memo->HasError());
    EXPECT_EQ(memo->ErrorText(), "");
}

TEST_F(V730BlobProperties, MailListJoinsAddressesBySeparator)
{
    auto* mail = Add<TV730MailListProperty>("to");
    mail->SetSeparator("; ");
    TV730IniFile ini = iniOf("[/exports/cfg/1/to]\r\n1=a@x.ru\r\n2=b@x.ru\r\n");
    mail->LoadFromIni(ini, kObject);
    // One list has three forms: joined by the separator in Text(), one address per line in
    // EditorText(), and numbered keys in the INI.
    EXPECT_EQ(mail->Text(), "a@x.ru; b@x.ru");
    EXPECT_EQ(mail->GetDisplayText(), "a@x.ru; b@x.ru");
    EXPECT_EQ(mail->EditorText(), "a@x.ru\r\nb@x.ru");
    EXPECT_EQ(mail->EditorCaption(), "Список");
    EXPECT_EQ(mail->InfoText(), "Подсказка");

    // Editor input is cleaned on the way in: outer spaces are trimmed, both kinds of line break
    // are accepted and empty lines are dropped. This input therefore yields two addresses.
    mail->AcceptEditorText("  c@x.ru\nd@x.ru\r\n\n");
    EXPECT_EQ(mail->Text(), "c@x.ru; d@x.ru");
    mail->StoreToIni(ini, kObject);
    EXPECT_EQ(ini.ReadSectionValues("/exports/cfg/1/to"), QStringList({"1=c@x.ru", "2=d@x.ru"}));

    TV730PropertyList copies;
    auto* copy = dynamic_cast<TV730MailListProperty*>(mail->Clone(copies));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->Separator(), "; ");
}

TEST_F(V730BlobProperties, CountedListsShowTheirCountWithTheWordForIt)
{
    auto* files = Add<TV730FileListProperty>("files");
    auto* dates = Add<TV730DateTimeListProperty>("dates");
    auto* accounts = Add<TV730AccountListProperty>("accounts");
    const struct
    {
        int lines;
        QString files;
        QString dates;
        QString accounts;
    } cases[] = {
        {0, "нет", "", "не заданы"},
        {1, "1 файл", "1 архив", "1 аккаунт"},
        {3, "3 файла", "3 архива", "3 аккаунта"},
        {5, "5 файлов", "5 архивов", "5 аккаунтов"},
        {21, "21 файлов", "21 архивов", "21 аккаунтов"},
        {22, "22 файлов", "22 архивов", "22 аккаунтов"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lines);
        QStringList lines;
        for (int i = 0; i < c.lines; ++i)
            lines << QString("line%1").arg(i);
        // A new INI for each case, so no keys from another count can mix in. The keys start at 1,
        // since a key of 0 would be ignored.
        TV730IniFile ini;
        for (const char* name : {"files", "dates", "accounts"}) {
            for (int i = 0; i < c.lines; ++i)
                ini.WriteString(kObject + "/" + QString::fromUtf8(name), QString::number(i + 1), lines[i]);
        }
        // The element type is spelled out because the three pointers have different types and a
        // bare braced list could not be deduced.
        for (TV730CustomProperty* p : std::initializer_list<TV730CustomProperty*>{files, dates, accounts})
            p->LoadFromIni(ini, kObject);
        EXPECT_EQ(files->Count(), c.lines);
        EXPECT_EQ(files->GetDisplayText(), c.files);
        EXPECT_EQ(dates->GetDisplayText(), c.dates);
        EXPECT_EQ(accounts->GetDisplayText(), c.accounts);
        // Setting the text directly must give the same count as loading, also with bare "\n"
        // breaks and with an empty text.
        files->SetText(lines.join("\n"));
        EXPECT_EQ(files->Count(), c.lines);
    }
}

TEST_F(V730BlobProperties, EditorCaptionIsTheDialogCaptionOrTheCaptionWithoutPrefix)
{
    auto* files = Add<TV730FileListProperty>("files", "30|Файлы");
    EXPECT_EQ(files->EditorCaption(), "Файлы");
    // A dialog caption takes precedence over the property's own caption, and the clone below must
    // keep it.
    files->SetDialogCaption("Путь к файлу");
    EXPECT_EQ(files->EditorCaption(), "Путь к файлу");
    TV730PropertyList copies;
    EXPECT_EQ(dynamic_cast<TV730FileListProperty&>(*files->Clone(copies)).EditorCaption(), "Путь к файлу");
}

TEST_F(V730BlobProperties, EachKindOpensItsEditorByName)
{
    TV730ListEditProperty* listEdit = list.AddNew<TV730ListEditProperty>(nullptr, "items", "Общие", "Элементы",
                                                                         "items", nullptr);
    const struct
    {
        TV730BlobProperty* property;
        QString editor;
    } cases[] = {
        {Add<TV730ScheduleProperty>("gprs"), "TfrmGPRSScheduleParam"},
        {Add<TV730PlannerMaskProperty>("planner"), "TfrmPlannerMask"},
        {Add<TV730MemoProperty>("memo"), "TfrmMemoProperty"},
        {Add<TV730MailListProperty>("mail"), "TfrmMemoProperty"},
        {Add<TV730FileListProperty>("files"), "TfrmFileListProperty"},
        {Add<TV730DateTimeListProperty>("dates"), "TfrmDateTimeListProperty"},
        {Add<TV730AccountListProperty>("accounts"), "TfrmAccountListProperty"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.editor.toStdString());
        // First pass without a registered editor: Edit must raise and name the editor. If it
        // returns, ADD_FAILURE marks the test as failed.
        try {
            c.property->Edit(nullptr);
            ADD_FAILURE() << "an editor nobody registered opened";
        } catch (const EVX730Excetion& e) {
            EXPECT_EQ(e.Message(), "Редактор " + c.editor + " не подключен к программе");
        }
        QStringList opened;
        ModelHost().RegisterEditor(c.editor, [&](TV730CustomProperty& property, QObject*) {
            opened << property.Name();
            property.SetValue("edited");
        });
        c.property->Edit(nullptr);
        EXPECT_EQ(opened, QStringList({c.property->Name()}));
        EXPECT_EQ(c.property->Text(), "edited");
        // Removing the editor is required: memo and mail share TfrmMemoProperty, so the mail case
        // would otherwise not raise. The lambda also refers to a list that ends with this loop
        // turn.
        ModelHost().RegisterEditor(c.editor, nullptr);
    }
    // The list-edit kind has no editor of the host: without a handler nothing
    // happens.
    listEdit->Edit(nullptr);
}

TEST_F(V730BlobProperties, ListEditLoadsOwnKeysTheHashSectionAndTheItems)
{
    TV730IniFile ini = iniOf("[/exports/cfg/1]\r\nname=x\r\n[/exports/cfg/1/sp/#]\r\ncount=2\r\n"
                             "[/exports/cfg/1/sp/1]\r\ntag=a\r\n[/exports/cfg/1/other]\r\nk=v\r\n"
                             "[/exports/cfg/1/sp/2]\r\ntag=b\r\nlimit=\"1 2\"\r\n[/exports/cfg/1/sp/2/ext]\r\nz=1\r\n"
                             "[/exports/cfg/1/sp/3]\r\n");
    // The property is named "setpoints" but its sections are found by the list name "sp".
    auto* items =
        list.AddNew<TV730ListEditProperty>(nullptr, "setpoints", "Общие", "Уставки", "sp", nullptr);
    // Read-only does not stop a load from filling the text.
    items->SetReadOnly(true);
    int events = 0;
    items->SetOnChange([&](TV730CustomProperty&) { ++events; });
    items->LoadFromIni(ini, kObject);
    // The object's own keys come under [&], the sp/# section under [#], then the items with their
    // nested sections. The neighbour "other" is left out, the quotes around "1 2" are removed, and
    // the empty section 3 gives no text.
    EXPECT_EQ(items->Text(), "[&]\r\nname=x\r\n\r\n[#]\r\ncount=2\r\n\r\n[1]\r\ntag=a\r\n\r\n"
                             "[2]\r\ntag=b\r\nlimit=1 2\r\n\r\n[2/ext]\r\nz=1\r\n\r\n");
    // The count is not taken from the text: item 3 counts although it is not written there, while
    // 2/ext belongs to item 2 and does not count.
    EXPECT_EQ(items->Count(), 3);  // 1, 2 and the empty 3
    EXPECT_EQ(items->GetDisplayText(), "3 элемента");
    // Unlike the memo, this kind is marked as modified by a load, yet the change handler is not
    // called.
    EXPECT_TRUE(items->IsModified());
    EXPECT_EQ(events, 0);
    EXPECT_FALSE(items->HasError());
}

TEST_F(V730BlobProperties, ListEditStoresItsSectionsAndErasesStaleItems)
{
    TV730IniFile ini = iniOf("[/exports/cfg/1]\r\nname=old\r\nextra=1\r\n[/exports/cfg/1/sp/#]\r\ncount=3\r\n"
                             "[/exports/cfg/1/sp/3]\r\ntag=stale\r\n[/exports/cfg/1/other]\r\nk=v\r\n");
    auto* items = list.AddNew<TV730ListEditProperty>(nullptr, "setpoints", "Общие", "Уставки", "sp", nullptr);
    // Spaces around a key and its value are trimmed, a line without "=" is skipped, and the
    // nameless section is dropped together with its key.
    items->SetText("[&]\r\n name = new \r\n[#]\r\ncount=2\r\n[1]\r\ntag=a\r\nnoname\r\n[2]\r\nlimit=1 2\r\n[]\r\nq=1\r\n");
    items->StoreToIni(ini, kObject);
    // The [&] part replaces the object's own keys as a whole, so "extra" is gone and not merged.
    EXPECT_EQ(ini.ReadSectionValues(kObject), QStringList({"name=new"}));
    EXPECT_EQ(ini.ReadSectionValues("/exports/cfg/1/sp/#"), QStringList({"count=2"}));
    EXPECT_EQ(ini.ReadSectionValues("/exports/cfg/1/sp/1"), QStringList({"tag=a"}));
    EXPECT_EQ(ini.ReadString("/exports/cfg/1/sp/2", "limit", ""), "1 2");
    EXPECT_FALSE(ini.SectionExists("/exports/cfg/1/sp/3"));
    EXPECT_FALSE(ini.SectionExists("/exports/cfg/1/sp/"));
    EXPECT_EQ(ini.ReadSectionValues("/exports/cfg/1/other"), QStringList({"k=v"}));

    // Without an [&] part the object's keys stay as they were, while items missing from the text
    // are still erased.
    items->SetText("[1]\r\ntag=b\r\n");
    items->StoreToIni(ini, kObject);
    EXPECT_EQ(ini.ReadSectionValues(kObject), QStringList({"name=new"}));
    EXPECT_FALSE(ini.SectionExists("/exports/cfg/1/sp/2"));
}

TEST_F(V730BlobProperties, ListEditRecountsAfterItsHandler)
{
    int calls = 0;
    auto* items = list.AddNew<TV730ListEditProperty>(
        nullptr, "setpoints", "Общие", "Уставки", "sp", [&](TV730ListEditProperty& property) {
            ++calls;
            // Only plain item sections count: 1, 2 and 5 make three. The [&], [#], nested [2/x]
            // and nameless sections do not, and the gap before 5 does not matter.
            property.SetText("[&]\r\n[#]\r\n[1]\r\n[2]\r\n[2/x]\r\n[]\r\n[5]\r\n");
        });
    EXPECT_EQ(items->GetDisplayText(), "Нет");
    items->Edit(nullptr);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(items->Count(), 3);
    EXPECT_EQ(items->GetDisplayText(), "3 элемента");

    TV730PropertyList copies;
    auto& copy = dynamic_cast<TV730ListEditProperty&>(*items->Clone(copies));
    EXPECT_EQ(copy.Count(), 3);
    EXPECT_EQ(copy.ListName(), "sp");
    // The clone carries the handler too, so the shared counter rises to 2.
    copy.Edit(nullptr);
    EXPECT_EQ(calls, 2);
}

TEST_F(V730BlobProperties, ListEditWithoutBaseNeverTouchesTheObjectKeys)
{
    TV730IniFile ini = iniOf("[/exports/cfg/1]\r\nname=x\r\n[/exports/cfg/1/sp/1]\r\ntag=a\r\n");
    auto* items = list.AddNew<TV730ListEditNoBaseProperty>(nullptr, "setpoints", "Общие", "Уставки", "sp", nullptr);
    items->LoadFromIni(ini, kObject);
    // There is no [&] part in this kind, and [#] is written even though the INI has no such
    // section.
    EXPECT_EQ(items->Text(), "[#]\r\n\r\n[1]\r\ntag=a\r\n\r\n");
    EXPECT_EQ(items->Count(), 1);
    items->SetText("[2]\r\ntag=b\r\n");
    items->StoreToIni(ini, kObject);
    EXPECT_EQ(ini.ReadSectionValues(kObject), QStringList({"name=x"}));
    EXPECT_FALSE(ini.SectionExists("/exports/cfg/1/sp/1"));
    EXPECT_EQ(ini.ReadSectionValues("/exports/cfg/1/sp/2"), QStringList({"tag=b"}));

    // A load without an object path must return early and leave the present text alone.
    items->SetText("kept");
    items->LoadFromIni(ini, "");
    EXPECT_EQ(items->Text(), "kept");
}
