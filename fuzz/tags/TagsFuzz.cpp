// Feeds arbitrary bytes to the signal list as tags.ini: the list is read, its
// indexes are checked against each other, it is written with one line for
// every signal it holds, and from the written form on a read writes the same
// bytes again (the first read of a written file may leave out an "off"
// signal of an "on" signal's number or name, never more than that once).

#include "../FuzzSupport.h"
#include "Cp1251.h"
#include "V730TagList.h"

#include <cstddef>
#include <cstdint>
#include <limits>

namespace {

// Without the model's sources table the list has no file: it is read and
// written as text only.
std::unique_ptr<TV730TagList> newList()
{
    return TV730CustomObject::Create<TV730TagList>(TV730CreateParams());
}

// Every signal is found by its number and its name, the number order rises,
// and the next number lies above them all.
void checkIndexes(TV730TagList& list)
{
    int previous = 0;
    for (int i = 0; i < list.GetCount(); ++i) {
        TV730Tag* tag = list.GetTag(i);
        FuzzCheck(tag->Number() > 0 && tag->Number() >= previous);
        previous = tag->Number();
        FuzzCheck(list.FindByNumber(tag->Number())->Number() == tag->Number());
        FuzzCheck(list.FindTag(tag->Name())->Name() == tag->Name());
        FuzzCheck(list.GetTagInNameOrder(i) != nullptr);
    }
    if (previous == std::numeric_limits<int>::max()) {
        try {
            list.NextNumber();
            FuzzCheck(false);
        } catch (const EVX730Excetion&) {
        }
    } else {
        FuzzCheck(list.NextNumber() == previous + 1);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArrayView bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const std::unique_ptr<TV730TagList> list = newList();
    list->LoadFromText(Decode1251(bytes));
    checkIndexes(*list);
    const QString written = list->GetText();
    // A line per signal beside the two headers and the empty line between
    // them: a name read from lines holds no line break.
    FuzzCheck(written.count(u'\n') == list->GetCount() + 3);

    const std::unique_ptr<TV730TagList> read = newList();
    read->LoadFromText(written);
    checkIndexes(*read);
    FuzzCheck(read->GetCount() <= list->GetCount());
    const QByteArray stored = Encode1251(read->GetText());

    const std::unique_ptr<TV730TagList> again = newList();
    again->LoadFromText(Decode1251(stored));
    checkIndexes(*again);
    FuzzCheck(Encode1251(again->GetText()) == stored);
    return 0;
}
