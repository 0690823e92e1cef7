/*
 * Declares the properties of a mail account and narrows what the generic typed list returns to the
 * account types. The accessors call the base class and cast its result, giving null when the
 * object is of another class. RegisterAccountClasses ties the type codes to the classes, and a
 * loaded list tells the root that its account choices changed.
 */
#include "V730Accounts.h"

#include "V730ClassRegistry.h"
#include "V730PasswordProperties.h"
#include "V730ScalarProperties.h"

TV730AccountModel* TV730CustomAccount::GetModel() const
{
    return dynamic_cast<TV730AccountModel*>(Model());
}

TV730TypedDynListNode* TV730CustomAccount::SetModel(TV730AccountModel* model)
{
    return TV730TypedDynListNode::SetModel(model);
}

QString TV730CustomAccount::GetCaption() const
{
    return QStringLiteral("конфигурации учётных записей: ") + Description();
}

void TV730MBoxAccount::OnCreate()
{
    const QString group = QStringLiteral("Почтовый сервер");
    TV730PropertyList& p = Properties();
    // AddNew returns the new property, so SetRequired applies to SmtpServer alone.
    p.AddNew<TV730StringProperty>(QStringLiteral("SmtpServer"), group, QStringLiteral("Адрес"), nullptr, QString())
        ->SetRequired(true);
    p.AddNew<TV730IntegerMinEmptyProperty>(QStringLiteral("SmtpPort"), group, QStringLiteral("Порт"), 25, 0, 65535,
                                           nullptr);
    p.AddNew<TV730StringProperty>(QStringLiteral("SmtpUser"), group, QStringLiteral("Имя пользователя"), nullptr,
                                  QString());
    // The controller logs in with it, so its file holds it as typed.
    p.AddNew<TV730PasswordProperty>(QStringLiteral("SmtpPassword"), group, QStringLiteral("Пароль"), QString());
    p.AddNew<TV730IntegerMinEmptyProperty>(QStringLiteral("SmtpReplyTimeout"), group,
                                           QStringLiteral("Время ожидания ответа, сек"), 60, 0, 65535, nullptr);
    p.AddNew<TV730IntegerMinEmptyProperty>(QStringLiteral("SmtpRetries"), group,
                                           QStringLiteral("Количество попыток отправки"), 5, 0, 65535, nullptr);
}

TV730CustomAccount* TV730AccountList::Add(TV730AccountModel* model)
{
    return dynamic_cast<TV730CustomAccount*>(AddNode(model));
}

TV730CustomAccount* TV730AccountList::GetItem(int index)
{
    // The base is named explicitly because an unqualified call would find this same method and
    // recurse without end.
    return dynamic_cast<TV730CustomAccount*>(TV730TypedDynList::GetItem(index));
}

TV730AccountModelList* TV730AccountList::GetModels()
{
    return dynamic_cast<TV730AccountModelList*>(TV730TypedDynList::GetModels());
}

void TV730AccountList::AfterLoad()
{
    // The base step runs first, so the root hears of the change only after it is done. A list
    // without a root has nothing to notify.
    TV730TypedDynList::AfterLoad();
    if (Root())
        Root()->ChoicesChanged(TV730RootChoice::Accounts);
}

void RegisterAccountClasses()
{
    // Code 0 maps to the class that declares no properties, code 1 to the mailbox with its SMTP
    // settings.
    AccountNodeClasses->Add(0, TV730CustomAccount::StaticClass());
    AccountNodeClasses->Add(1, TV730MBoxAccount::StaticClass());
    RegisterV730Class(TV730AccountList::StaticClass());
}
