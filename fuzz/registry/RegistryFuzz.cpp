// Feeds arbitrary bytes to the readers of outside text in the registry and the
// modem channel and checks their promises:
// - the registry file loads to Root first, every entry once, each controller
//   with the access caption its settings give; saved and read again it comes
//   back the same after one round (the first save normalises quotes and
//   drops what no folder reaches);
// - an edited access caption ends as the text entered or as the caption the
//   settings give, and never changes the interface or the protocol;
// - modem answers give a result word only at the start of a complete answer,
//   and a word empties the buffer.

#include "../FuzzSupport.h"
#include "Cp1251.h"
#include "V730CfgRegistry.h"
#include "V730ChanelsObject.h"
#include "V730Exception.h"
#include "V730Global.h"

#include <QSet>

#include <cstddef>
#include <cstdio>
#include <cstdint>
#include <cstdlib>

namespace {

// Names the broken promise before the stop.
void checkAt(bool condition, int line)
{
    if (!condition) {
        std::fprintf(stderr, "broken at RegistryFuzz.cpp:%d\n", line);
        std::abort();
    }
}
#define check(condition) checkAt((condition), __LINE__)

// The entries in order with every property's text.
QStringList picture(const TControllerList& list)
{
    QStringList lines;
    for (int i = 0; i < list.GetCount(); ++i) {
        const TControllerItem* item = list.GetItem(i);
        QString line = item->Id;
        for (int p = 0; p < item->Properties().GetCount(); ++p) {
            const TV730CustomProperty* property = item->Properties().GetItem(p);
            line += u'|' + property->Name() + u'=' + property->GetDisplayText();
        }
        lines.append(line);
    }
    return lines;
}

void checkLoaded(const TControllerList& list)
{
    check(list.GetCount() >= 1);
    check(list.GetItem(0)->Id == TControllerList::kRootId);
    QSet<QString> ids;
    for (int i = 0; i < list.GetCount(); ++i) {
        const TControllerItem* item = list.GetItem(i);
        check(!ids.contains(item->Id.toCaseFolded()));
        ids.insert(item->Id.toCaseFolded());
        if (i > 0) {
            const TControllerFolder* parent = list.FindFolder(item->ParentId);
            check(parent != nullptr && parent->HasChild(item->Id));
        }
        if (item->GetNodeType() == kRegistryController)
            check(item->Text(QStringLiteral("AccessCaption")) == BuildAccessCaption(item->Properties()));
    }
}

void fuzzRegistry(QByteArrayView bytes)
{
    const QString path = WriteFuzzFile(bytes, QStringLiteral("VX730Controllers.ini"));
    if (path.isEmpty())
        return;
    try {
        TControllerList first(path);
        checkLoaded(first);
        first.SaveAll();
        TControllerList second(path);
        checkLoaded(second);
        check(second.GetCount() <= first.GetCount());
        second.SaveAll();
        const TControllerList third(path);
        check(picture(third) == picture(second));
    } catch (const EVX730Excetion&) {
        // A file that cannot be read, or names that cannot be written back.
    }
}

void fuzzCaption(const QString& text)
{
    TController controller(nullptr);
    controller.Load(nullptr, {});
    TV730CustomProperty& caption = controller.Properties().Get(QStringLiteral("AccessCaption"));
    try {
        caption.SetValue(text);
    } catch (const EVX730Excetion&) {
        return;
    }
    ParseAccessCaption(caption);
    const QString after = caption.GetValue().toString();
    check(after == text || after == BuildAccessCaption(controller.Properties()));
    check(controller.Integer(QStringLiteral("AccessInterface")) == 2);
    check(controller.Integer(QStringLiteral("AccessProtocol")) == 1);
}

void fuzzModemAnswers(QByteArrayView bytes)
{
    TV730ChanelsObject modem;
    // Packets end at each NUL of the input.
    for (const QByteArray& packet : QByteArray(bytes.data(), bytes.size()).split('\0')) {
        modem.OnReceive(TChannelPacket {packet});
        const QByteArray before = modem.Buffer();
        const QString word = modem.ReadResultWord();
        if (word.isEmpty()) {
            check(modem.Buffer() == before);
        } else {
            check(TV730ChanelsObject::ResultWords().contains(word));
            check(before.endsWith("\r\n") && QString::fromLatin1(before).trimmed().startsWith(word));
            check(modem.Buffer().isEmpty());
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The registry's stored files are looked up below the program folder.
    static QTemporaryDir home;
    static TScopedExeFolder exeFolder(home.path());
    const QByteArrayView bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const QString text = Decode1251(bytes);
    fuzzCaption(text.left(text.indexOf(u'\n')));
    fuzzModemAnswers(bytes);
    fuzzRegistry(bytes);
    return 0;
}
