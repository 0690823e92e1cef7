/*
 * Checks how the program's own root reads mailboxes from controller files, fills in and saves a
 * new one, and keeps its account choices in step. The fixture's constructor writes the files
 * before a test asks config for the accounts, so the list is read from them.
 */
#include "ModelTestSupport.h"
#include "QtTestPrinters.h"
#include "V730Accounts.h"
#include "V730ClassRegistry.h"
#include "V730Config.h"
#include "V730IniFile.h"

namespace {

// A controller with two mailboxes, read by the program's root with the
// installation's own account types.
class V730Accounts : public ModelObjectTest
{
protected:
    V730Accounts()
    {
        UseShippedTypes("mbox");
        // Mailbox 2 is listed but gets no settings file here. The next Id is 3, which is what an
        // added mailbox must receive.
        PutControllerText("/usr/moravel/cfg/mbox/list.ini",
                          "[/mbox/list]\r\nnextid=3\r\n"
                          "[/mbox/list/1]\r\ntype=1\r\ndescription=Офис\r\n"
                          "[/mbox/list/2]\r\ntype=1\r\ndescription=Резерв\r\n");
        // SmtpReplyTimeout is left out so that its default shows after loading, and SmtpRetries is
        // 0 so that a stored zero can be told from the default of 5.
        PutControllerText("/usr/moravel/cfg/mbox/1.ini",
                          "[/mbox/cfg/1]\r\nSmtpServer=smtp.example.org\r\nSmtpPort=587\r\nSmtpUser=meter\r\n"
                          "SmtpPassword=s3cret\r\nSmtpRetries=0\r\n");
    }

    TV730AccountList& accounts()
    {
        auto* list = dynamic_cast<TV730AccountList*>(config.GetAccounts());
        // An ASSERT macro returns without a value and so cannot stand in a function that returns a
        // reference.
        EXPECT_NE(list, nullptr);
        return *list;
    }

    // Declared before config, so the mode is set when config is built and stays until config is
    // destroyed.
    TScopedGlobal<bool> remote{LocalConfigMode, false};
    TV730Config config;
};

} // namespace

TEST_F(V730Accounts, MailboxesLoadTheirServerSettings)
{
    TV730AccountList& list = accounts();
    EXPECT_EQ(list.GetCaption(), "списка задач модуля учётных записей");
    ASSERT_EQ(list.GetCount(), 2);
    // The list file's type=1 leads to the class registered for code 1; code 0 holds the family's
    // base class.
    EXPECT_EQ(AccountNodeClasses->FindClass(0), &TV730CustomAccount::StaticClass());
    EXPECT_EQ(AccountNodeClasses->FindClass(1), &TV730MBoxAccount::StaticClass());

    TV730CustomAccount* office = list.GetItem(0);
    ASSERT_NE(office, nullptr);
    EXPECT_EQ(office->ClassName(), "TV730MBoxAccount");
    EXPECT_EQ(office->GetModel(), list.GetModels()->FindModel("1"));
    EXPECT_EQ(office->GetCaption(), "конфигурации учётных записей: Офис");
    EXPECT_EQ(office->GetValue("SmtpServer").toString(), "smtp.example.org");
    EXPECT_EQ(office->GetValue("SmtpPort").toInt(), 587);
    EXPECT_EQ(office->GetValue("SmtpUser").toString(), "meter");
    EXPECT_EQ(office->GetValue("SmtpPassword").toString(), "s3cret");
    // Only the difference from the stored password is checked, so the form of the mask may change
    // freely.
    EXPECT_NE(office->GetProperty("SmtpPassword").GetDisplayText(), "s3cret");
    EXPECT_EQ(office->GetValue("SmtpReplyTimeout").toInt(), 60);
    EXPECT_EQ(office->GetValue("SmtpRetries").toInt(), 0);
    EXPECT_EQ(list.FindByName("mbox$2"), list.GetItem(1));
}

TEST_F(V730Accounts, ANewMailboxHoldsTheDefaultsAndNeedsOnlyItsServer)
{
    TV730CustomAccount* account = accounts().Add(accounts().GetModels()->FindModel("1"));
    ASSERT_NE(account, nullptr);
    EXPECT_EQ(account->Id(), "3");
    // Properties are looked up by name, so the order of the rows does not matter. The count check
    // below makes a property without a row fail the test.
    const struct
    {
        const char* name;
        const char* caption;
        QVariant value;
        bool required;
    } cases[] = {
        {"SmtpServer", "Адрес", QString(), true},
        {"SmtpPort", "Порт", 25, false},
        {"SmtpUser", "Имя пользователя", QString(), false},
        {"SmtpPassword", "Пароль", QString(), false},
        {"SmtpReplyTimeout", "Время ожидания ответа, сек", 60, false},
        {"SmtpRetries", "Количество попыток отправки", 5, false},
    };
    TV730PropertyList& properties = account->GetProperties();
    ASSERT_EQ(properties.GetCount(), int(std::size(cases)));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TV730CustomProperty& property = account->GetProperty(c.name);
        EXPECT_EQ(property.Group(), "Почтовый сервер");
        EXPECT_EQ(property.Caption(), c.caption);
        // Comparing as text lets the number 25 match whatever type the property holds its value
        // in.
        EXPECT_EQ(property.GetValue().toString(), c.value.toString());
        // Straight after creation only the empty SmtpServer is an error; the user name and
        // password are empty too but may stay so.
        EXPECT_EQ(property.HasError(), c.required);
    }

    account->SetValue("SmtpServer", "mail.local");
    account->SetValue("SmtpPassword", "pw");
    ASSERT_TRUE(account->Save());
    // The Id names both the file and the section. Defaults the test never touched, such as port
    // 25, are written out as well.
    const TV730IniFile ini = ControllerIni("/usr/moravel/cfg/mbox/3.ini");
    EXPECT_EQ(ini.ReadString("/mbox/cfg/3", "SmtpServer", ""), "mail.local");
    EXPECT_EQ(ini.ReadString("/mbox/cfg/3", "SmtpPort", ""), "25");
    EXPECT_EQ(ini.ReadString("/mbox/cfg/3", "SmtpReplyTimeout", ""), "60");
    EXPECT_EQ(ini.ReadString("/mbox/cfg/3", "SmtpRetries", ""), "5");
    EXPECT_EQ(ini.ReadString("/mbox/cfg/3", "SmtpPassword", ""), "pw");
    // The password has just been found in the saved file, but it must not appear in a journal
    // line.
    for (const auto& change : config.Changes())
        EXPECT_FALSE(change->FormatLine("u").contains("pw")) << change->FormatLine("u").toStdString();
}

TEST_F(V730Accounts, ReadingTheListReplacesTheRootsAccountChoices)
{
    EXPECT_EQ(ValueListItems(config.GetAccountValues()), QStringList({"1=Офис", "2=Резерв"}));

    // This entry has no mailbox behind it. It must vanish on the next reading, which shows that
    // the choices are replaced and not added to.
    config.GetAccountValues().Add("9", "Устаревший");
    TV730CreateParams params;
    params.Root = &config;
    // Creating the list is enough to read it, as no load call follows.
    const auto reread = TV730CustomObject::Create<TV730AccountList>(params);
    EXPECT_EQ(reread->GetCount(), 2);
    EXPECT_EQ(ValueListItems(config.GetAccountValues()), QStringList({"1=Офис", "2=Резерв"}));
}
