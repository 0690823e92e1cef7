// Feeds arbitrary bytes to the rule lists of the calculation, logic and
// conversion subsystems as their file: each list reads it, writes its rules
// into it, and the written file must read back to the same rules and write
// the same bytes again. A store the list refuses (the logic file cannot hold
// two rules for one destination or a rule without a function) is no
// finding, and neither is a value that the INI dialect cannot carry.

#include "../FuzzSupport.h"
#include "Cp1251.h"
#include "V730Exception.h"
#include "V730IniFile.h"
#include "V730ModelInit.h"
#include "V730Rules.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace {

// A rule list read from an INI object instead of the controller: it counts
// as loaded once read.
template <class TList>
class TTextList : public TList
{
public:
    using TList::TList;

    void Read(TV730IniFile& ini)
    {
        this->LoadFromIniFile(ini);
        this->SetLoaded(true);
    }
};

TV730IniFile iniOf(QByteArrayView bytes)
{
    TV730IniFile ini(QString(), true);
    ini.LoadBytes(bytes);
    return ini;
}

template <class TList, class TNode>
std::unique_ptr<TTextList<TList>> readList(const QString& id, QByteArrayView bytes)
{
    TV730CreateParams params;
    params.Id = id;
    params.NodeClass = &TNode::StaticClass();
    auto list = TV730CustomObject::Create<TTextList<TList>>(params);
    TV730IniFile ini = iniOf(bytes);
    list->Read(ini);
    return list;
}

// Whether the INI dialect carries the text: it has no escape, so a text with
// double quotes of its own may read back as another one.
bool carried(const QString& text)
{
    TV730IniFile ini;
    try {
        ini.WriteString(QStringLiteral("/s"), QStringLiteral("k"), text);
    } catch (const EVX730Excetion&) {
        return true;  // refused, so never written
    }
    return ini.ReadString(QStringLiteral("/s"), QStringLiteral("k"), QString()) == text.trimmed();
}

// Every rule as its properties write it (numbers in the file's own form),
// in list order; empty when a value is one the file cannot carry.
QStringList rulesOf(TV730List& list)
{
    QStringList rules;
    for (int i = 0; i < list.GetCount(); ++i) {
        TV730PropertyList& properties = list.GetItem(i)->GetProperties();
        TV730IniFile rule;
        for (int p = 0; p < properties.GetCount(); ++p) {
            if (!carried(properties.GetItem(p)->GetValue().toString()))
                return {};
            properties.GetItem(p)->StoreToIni(rule, QStringLiteral("/r"));
        }
        rules << rule.GetText();
    }
    return rules;
}

// The list stored into the file it came from, as the file's bytes; empty
// when the list or the file refuses.
template <class TList>
QByteArray stored(TTextList<TList>& list, QByteArrayView bytes)
{
    TV730IniFile ini = iniOf(bytes);
    try {
        if (!list.StoreToIniFile(ini))
            return {};
    } catch (const EVX730Excetion&) {
        return {};
    }
    // A file read as UTF-8 (it had the mark) may hold what Windows-1251
    // lacks: writing such a file is refused.
    const QString text = ini.GetText();
    return IsEncodable1251(text) ? Encode1251(text) : QByteArray();
}

template <class TList, class TNode>
void roundTrip(const QString& id, QByteArrayView bytes)
{
    auto list = readList<TList, TNode>(id, bytes);
    const QStringList rules = rulesOf(*list);
    const QByteArray once = stored(*list, bytes);
    if (once.isEmpty() || (rules.isEmpty() && list->GetCount() > 0))
        return;
    auto again = readList<TList, TNode>(id, once);
    FuzzCheck(rulesOf(*again) == rules);
    FuzzCheck(stored(*again, once) == once);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static TScopedV730Model model;
    const QByteArrayView bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    roundTrip<TV730CalcList, TV730Calc>(QStringLiteral("raroze"), bytes);
    roundTrip<TV730LogicList, TV730Logic>(QStringLiteral("zirured"), bytes);
    roundTrip<TV730DI2DDIList, TV730DI2DDI>(QStringLiteral("di2ddi"), bytes);
    return 0;
}
