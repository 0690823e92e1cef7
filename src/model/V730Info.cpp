/*
 * Holds the controller's descriptor as named properties and turns away firmware that is too old.
 * The constructor declares the properties, LoadFromFile fills them from three ini sections or with
 * fixed paths and then runs the version check, and the getters fetch them back as text. The
 * property name is the only link between these steps, so a name has to be spelled alike in all of
 * them. The hardware class is not stored but worked out from SoftwareType at each request.
 */
#include "V730Info.h"

#include "V730IniFile.h"
#include "V730ModelText.h"
#include "V730ScalarProperties.h"

namespace {

const QString kMain = QStringLiteral("Main");
const QString kPath = QStringLiteral("Path");
const QString kVersion = QStringLiteral("Version");

// The oldest firmware this program works with, part by part.
constexpr int kMinimumVersion[4] = {2, 0, 2, 4};

} // namespace

TV730Info::TV730Info(const TV730Construction& construction) : TV730CustomObject(construction)
{
    const QString common = QStringLiteral("Общие");
    const QString paths = QStringLiteral("Пути");
    const QString version = QStringLiteral("Версия");
    TV730PropertyList& list = Properties();
    // Hands back the new property, so that the caller can lock it or make it read-only in the same
    // statement.
    const auto addText = [&list](const QString& name, const QString& group, const QString& caption) {
        return list.AddNew<TV730StringProperty>(name, group, caption, nullptr, QString());
    };
    const auto addPath = [&list](const QString& name, const QString& group, const QString& caption) {
        return list.AddNew<TV730UnixPathProperty>(name, group, caption, nullptr, QString());
    };
    const auto addReadOnly = [](TV730CustomProperty* property) { property->SetReadOnly(true); };

    // Writing the controller's identity back is not the program's affair:
    // the writable three are locked, so no change can make a save fail.
    list.AddNew<TV730IntegerProperty>(QStringLiteral("Id"), common, QStringLiteral("Идентификатор"), 0, kNoBound,
                                      kNoBound, nullptr)
        ->SetLocked(true);
    addText(QStringLiteral("Name"), common, QStringLiteral("Имя"))->SetLocked(true);
    addReadOnly(addText(QStringLiteral("SoftwareType"), common, QStringLiteral("Встроенное ПО")));
    addReadOnly(addText(QStringLiteral("HardwareType"), common, QStringLiteral("Тип устроства")));
    addReadOnly(addText(QStringLiteral("HardwareModel"), common, QStringLiteral("Модель устройства")));
    addPath(QStringLiteral("Userware"), paths, QStringLiteral("Встроенное ПО"))->SetLocked(true);
    addReadOnly(addPath(QStringLiteral("Configuration"), paths, QStringLiteral("Конфигурация")));
    addReadOnly(addPath(QStringLiteral("Preset"), paths, QStringLiteral("Предустановки")));
    addReadOnly(addPath(QStringLiteral("Storage"), paths, QStringLiteral("Хранилище данных")));
    addReadOnly(addPath(QStringLiteral("Command"), paths, QStringLiteral("Команды")));
    addReadOnly(addText(QStringLiteral("Version"), version, QStringLiteral("Версия ПО")));
    addReadOnly(addText(QStringLiteral("Date"), version, QStringLiteral("Дата выпуска")));
}

// The getters go through GetProperty here, while LoadFromFile and CheckVersion work on
// Properties() directly.
QString TV730Info::textOf(const QString& name)
{
    return VarToStr(GetProperty(name).GetValue());
}

QString TV730Info::GetUserware()
{
    return textOf(QStringLiteral("Userware"));
}

QString TV730Info::GetConfiguration()
{
    return textOf(QStringLiteral("Configuration"));
}

QString TV730Info::GetPreset()
{
    return textOf(QStringLiteral("Preset"));
}

QString TV730Info::GetStorage()
{
    return textOf(QStringLiteral("Storage"));
}

QString TV730Info::GetCommand()
{
    return textOf(QStringLiteral("Command"));
}

QString TV730Info::GetSoftwareType()
{
    return textOf(QStringLiteral("SoftwareType"));
}

// The whole text must match, case included. "VX730-02v3" gives 3 only because it is listed itself:
// "VX730-02" is not tried as a prefix, so "VX730-02v5", like an empty text, gives 1.
int TV730Info::VXTypeOfSoftware(const QString& softwareType)
{
    if (softwareType == QStringLiteral("ZRV"))
        return 2;
    for (const char16_t* third : {u"VX730-02", u"VX730-03", u"VX730-02v3", u"Q5T5", u"VX730-02v4"}) {
        if (softwareType == QStringView(third))
            return 3;
    }
    return 1;
}

int TV730Info::GetVXType()
{
    return VXTypeOfSoftware(GetSoftwareType());
}

// Returns false without a local file; the properties then stay as they were and no version is
// checked.
bool TV730Info::LoadFromFile()
{
    if (LocalFile().isEmpty())
        return false;
    {
        // primary.ini has plain section names.
        const TV730IniFile ini(LocalFile(), false);
        TV730PropertyList& list = Properties();
        for (const char16_t* name : {u"Id", u"Name", u"SoftwareType", u"HardwareType", u"HardwareModel"})
            list.Get(QString::fromUtf16(name)).LoadFromIni(ini, kMain);
        list.Get(QStringLiteral("Userware")).LoadFromIni(ini, kPath);
        list.Get(QStringLiteral("Configuration")).LoadFromIni(ini, kPath);
        list.Get(QStringLiteral("Preset")).SetInitialValue(QStringLiteral("/usr/moravel/preset"));
        list.Get(QStringLiteral("Storage")).LoadFromIni(ini, kPath);
        // The default has to be set before the load: the other way round, "/tmp" would replace the
        // folder just read from the file.
        TV730CustomProperty& command = list.Get(QStringLiteral("Command"));
        command.SetInitialValue(QStringLiteral("/tmp"));
        command.LoadFromIni(ini, kPath);
        list.Get(QStringLiteral("Version")).LoadFromIni(ini, kVersion);
        list.Get(QStringLiteral("Date")).LoadFromIni(ini, kVersion);
    }
    // Runs after the block has destroyed ini. If it throws, the properties are already filled.
    CheckVersion();
    return true;
}

void TV730Info::CheckVersion()
{
    const QString version = VarToStr(Properties().Get(QStringLiteral("Version")).GetValue());
    if (version == QStringLiteral("-"))
        return;
    const QStringList parts = version.split(u'.');
    for (int i = 0; i < 4; ++i) {
        // A part that is absent counts as -1, below any minimum: "2.0.2" fails at the fourth part,
        // while "2.1" passes at the second before its missing parts matter. Parts after the fourth
        // are ignored.
        const int part = i < parts.size() ? TextToIntDef(parts[i], -1) : -1;
        if (part > kMinimumVersion[i])
            return;
        if (part < kMinimumVersion[i])
            throw EVX730InvalidVersionExcetion(QStringLiteral(
                "Программа не поддерживает текущую версию встроенного программного обеспечения контроллера.\r\n"
                "Обратитесь к разработчику."));
    }
}

// Names are matched without regard to case. VXType is answered as a number, the six listed names
// as text, and everything else is left to the base class.
bool TV730Info::GetPublished(const QString& name, QVariant& value)
{
    if (name.compare(QStringLiteral("VXType"), Qt::CaseInsensitive) == 0) {
        value = GetVXType();
        return true;
    }
    for (const char16_t* text :
         {u"Userware", u"Configuration", u"Preset", u"Storage", u"Command", u"SoftwareType"}) {
        const QString published = QString::fromUtf16(text);
        if (name.compare(published, Qt::CaseInsensitive) == 0) {
            // Passes on the listed spelling, not the caller's, so a request for "userware" still
            // looks up "Userware".
            value = textOf(published);
            return true;
        }
    }
    return TV730CustomObject::GetPublished(name, value);
}
