// Feeds arbitrary bytes to the RIM topology model. The bytes before the first
// NUL are a Windows-1251 topology text; a text that loads must save, load and
// save to the same text. The bytes after the NUL are a script of editing
// operations on the loaded model, their arguments picked from its records (or
// junk): each operation runs with checkOnly first, which must change nothing,
// and then for real, which must give the same answer and leave a model whose
// text still saves, loads and saves to the same text.

#include "../FuzzSupport.h"
#include "V730RIMTopology.h"

#include "Cp1251.h"

#include <cstddef>
#include <cstdint>
#include <functional>

namespace {

// The saved text and every field the text does not hold.
QString Snapshot(const TRIMConfig& config)
{
    QString state = config.SaveToXML();
    // The result is only compared with another snapshot and never loaded. The meter fields are
    // added because a change in them alone would not show in the saved XML.
    for (const TPlmNet* meter : config.PlmNets().Items())
        state += QStringLiteral("|%1|%2|%3|%4|%5|%6|%7")
                     .arg(meter->unit_id(), meter->Description(), meter->RimType(), meter->DeviceId(), meter->stats())
                     .arg(meter->CheckState())
                     .arg(meter->Attention());
    return state;
}

// Compares the first save with the second, not with the text that came in, so loading may
// normalise its input as long as the saved form is stable.
void CheckRoundTrip(const TRIMConfig& config)
{
    const QString saved = config.SaveToXML();
    // A fresh model is loaded, so nothing left over in config can hide a field missing from the
    // text.
    TRIMConfig again;
    FuzzCheck(again.LoadFromXML(saved));
    FuzzCheck(again.SaveToXML() == saved);
}

// Reads the operation script: each byte picks an operation or an argument;
// past the end every byte reads as 0.
class TScript
{
public:
    // Keeps the pointer and the reference without copying, so the input and the model must outlive
    // the script. Arguments are picked from the model as it stands, so the same byte can name
    // another record after an edit.
    TScript(const uint8_t* data, size_t size, TRIMConfig& config) : m_data(data), m_size(size), m_config(config) {}

    bool AtEnd() const { return m_pos >= m_size; }
    // An operation begun on the last bytes still gets all its arguments: the zeros that follow
    // give an empty unit, an empty route and a null node.
    int Byte() { return m_pos < m_size ? m_data[m_pos++] : 0; }

    QString Unit()
    {
        // One byte picks both the kind and the record: b % 8 is the kind, b / 8 the index, wrapped
        // to the list's size. With b = 29 the kind is 5, a meter; 29 / 8 = 3, and with two meters
        // 3 % 2 = 1 takes the second. The count is tested first, as a modulo by zero would stop
        // the run.
        const int b = Byte();
        TPlmNetList& meters = m_config.PlmNets();
        TListRouteList& members = m_config.ListRoutes();
        switch (b % 8) {
        case 0: return QString();
        case 1: return QStringLiteral("x-70");
        case 2:
        case 3: return members.GetCount() ? members.GetItem(b / 8 % members.GetCount())->unit_id() : QString();
        default: return meters.GetCount() ? meters.GetItem(b / 8 % meters.GetCount())->unit_id() : QStringLiteral("1-70");
        }
    }
    QStringList Units()
    {
        QStringList units;
        // Gives one to five units, which may repeat or be empty; a byte of 9 gives 1 + 9 % 5 = 5.
        for (int n = 1 + Byte() % 5; n > 0; --n)
            units << Unit();
        return units;
    }
    QString Route()
    {
        const int b = Byte();
        TRouteList& rows = m_config.Routes();
        TListRouteList& members = m_config.ListRoutes();
        // Works as in Unit() with six kinds: b = 14 gives kind 2 and index 14 / 6 = 2, the third
        // of three rows. Kind 1 gives a number from 0 to 3 whether or not such a route exists.
        switch (b % 6) {
        case 0: return QString();
        case 1: return QString::number(b / 6 % 4);
        case 2:
        case 3: return rows.GetCount() ? rows.GetItem(b / 6 % rows.GetCount())->route_id() : QStringLiteral("1");
        default: return members.GetCount() ? members.GetItem(b / 6 % members.GetCount())->route() : QStringLiteral("1");
        }
    }
    QString Level()
    {
        static const char* const levels[] = {"0", "1", "2", "3", "", "x", "-1", "01"};
        return QString::fromLatin1(levels[Byte() % 8]);
    }
    QString Text()
    {
        static const char* const texts[] = {"", "0", "1", "7", "255", "256", "x", "-3"};
        return QString::fromLatin1(texts[Byte() % 8]);
    }
    TNode* Node()
    {
        const int b = Byte();
        TNodeList& nodes = m_config.Nodes();
        // Null for every fifth byte value or when there are no nodes. Otherwise the pointer leads
        // into the live model, so it is picked anew for each operation and not kept past an edit.
        return b % 5 == 0 || nodes.GetCount() == 0 ? nullptr : nodes.GetItem(b / 5 % nodes.GetCount());
    }
    QString NodeId()
    {
        const TNode* node = Node();
        return node ? node->node_id() : QStringLiteral("99");
    }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_pos = 0;
    TRIMConfig& m_config;
};

// The operation with checkOnly, then without: the check changes nothing and
// answers what the change answers; a refused change changes nothing either.
void CheckThenApply(const TRIMConfig& config, const std::function<bool(bool)>& operation)
{
    // Taken before the check runs, so that it serves both comparisons: after the check, and after
    // a refused change.
    const QString before = Snapshot(config);
    const bool allowed = operation(true);
    FuzzCheck(Snapshot(config) == before);
    const bool done = operation(false);
    // An allowed change need not alter the snapshot; only the two answers must agree.
    FuzzCheck(done == allowed);
    if (!done)
        FuzzCheck(Snapshot(config) == before);
}

void RunOperation(TRIMConfig& config, TScript& s)
{
    // Values 0 to 16 have their own case and 17 falls to default, so a new operation needs the
    // modulus raised too.
    switch (s.Byte() % 18) {
    case 0: {
        const QString unit = s.Unit(), a485 = s.Text(), type = s.Text(), phase = s.Text();
        config.SyncDevice(unit, a485, type, phase, s.Byte() & 1, s.Text(), s.Text());
        break;
    }
    // Must answer true for whatever Unit() gives, the empty and the junk ids included.
    case 1: FuzzCheck(config.DeleteDevice(s.Unit())); break;
    case 2: config.DeleteNode(s.NodeId()); break;
    case 3: {
        // Arguments are read before the lambda, which runs twice: reading them inside would use up
        // further bytes and give the real run other arguments than the check.
        const QString node = s.NodeId(), unit = s.Unit();
        CheckThenApply(config, [&](bool c) { return config.DeleteRepeater(node, unit, c); });
        break;
    }
    case 4: {
        const QString route = s.Route(), level = s.Level(), unit = s.Unit();
        CheckThenApply(config, [&](bool c) { return config.DeleteFromRoute(route, level, c, unit); });
        break;
    }
    case 5: {
        const QString route = s.Route(), level = s.Level();
        CheckThenApply(config, [&](bool c) { return config.DeleteRoute(route, level, c); });
        break;
    }
    case 6: {
        const QStringList units = s.Units();
        QString checked, made;
        // The check and the real run fill separate strings, so the check must foretell the same
        // text. They must match after a refusal as well.
        CheckThenApply(config, [&](bool c) { return config.NewRoute(units, c ? checked : made, c); });
        FuzzCheck(checked == made);
        break;
    }
    case 7: {
        const QString route = s.Route(), level = s.Level(), unit = s.Unit();
        const QString before = Snapshot(config);
        config.CanAddToRouteLevel(route, level, unit);
        FuzzCheck(Snapshot(config) == before);
        break;
    }
    case 8: {
        const QString route = s.Route(), level = s.Level();
        const QStringList units = s.Units();
        CheckThenApply(config, [&](bool c) { return config.ContinueRoute(route, level, c, units); });
        break;
    }
    case 9: {
        const QString route = s.Route(), level = s.Level();
        const QStringList units = s.Units();
        CheckThenApply(config, [&](bool c) { return config.AddToRoute(route, level, c, units); });
        break;
    }
    case 10: {
        const QStringList units = s.Units();
        const QString route = s.Route();
        const int mask = s.Byte() % 16;
        TNode* prev = s.Node();
        const QString level = s.Level();
        // Both runs use the same prev, which may be null, so the check must leave that node alive.
        CheckThenApply(config, [&](bool c) { return config.NewNode(units, route, c, mask, prev, level); });
        break;
    }
    case 11: {
        const QString node = s.NodeId(), route = s.Route();
        const QStringList units = s.Units();
        CheckThenApply(config, [&](bool c) { return config.AddRepeaters(node, route, c, units); });
        break;
    }
    case 12: {
        TNode* node = s.Node();
        const QString route = s.Route(), level = s.Level();
        CheckThenApply(config, [&](bool c) { return config.AddNodeToRoute(node, route, c, level); });
        break;
    }
    case 13: {
        const QString route = s.Route(), unit = s.Unit();
        QString checked, made;
        CheckThenApply(config, [&](bool c) { return config.MakeDeviceRelay(route, c ? checked : made, c, unit); });
        FuzzCheck(checked == made);
        break;
    }
    case 14: {
        // Without meters no byte is used for the index, but the two texts below are still read.
        TPlmNet* meter = config.PlmNets().GetCount() ? config.PlmNets().GetItem(s.Byte() % config.PlmNets().GetCount()) : nullptr;
        const QString group = s.Text(), address = s.Text();
        if (meter)
            CheckThenApply(config, [&](bool c) { return meter->SetGroupAddress(group, address, c); });
        break;
    }
    case 15: {
        const QString route = s.Route(), level = s.Level();
        const QStringList units = s.Units();
        config.AddRouteMembers(route, level, units);
        break;
    }
    case 16: {
        const QString route = s.Route(), level = s.Level();
        config.RemoveLevelMembers(route, level);
        break;
    }
    default: {
        // Read-only questions must not change anything either.
        const QString before = Snapshot(config);
        const QString group = s.Text();
        config.PlmNets().CountInGroup(group);
        config.PlmNets().FirstFreeAddress(group);
        config.ListRoutes().RouteGroup(s.Route());
        config.ListRoutes().AllOneRoute();
        config.Nodes().CommonNode(s.Units());
        for (const TNode* node : config.Nodes().Items()) {
            node->ChildCount();
            node->ParentNode();
            node->Group();
        }
        FuzzCheck(Snapshot(config) == before);
        break;
    }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    size_t textSize = 0;
    while (textSize < size && data[textSize] != 0)
        ++textSize;

    TRIMConfig config;
    QString error;
    // A failed load must give the message up to its word for "line" and leave the model saving
    // like a new one.
    if (!config.LoadFromXML(Decode1251(QByteArrayView(reinterpret_cast<const char*>(data), qsizetype(textSize))), &error)) {
        FuzzCheck(error.startsWith(QString::fromUtf8("Не удалось загрузить топологию сети: ошибка XML в строке ")));
        FuzzCheck(config.SaveToXML() == TRIMConfig().SaveToXML());
        return 0;
    }
    CheckRoundTrip(config);
    // No NUL means no script. Leaving here also keeps the size below from wrapping under zero.
    if (textSize == size)
        return 0;

    // Skips the NUL itself: with 10 bytes and the NUL at index 4, the script is the 5 bytes from
    // index 5.
    TScript script(data + textSize + 1, size - textSize - 1, config);
    for (int operations = 0; operations < 64 && !script.AtEnd(); ++operations) {
        RunOperation(config, script);
        // Checked after each operation, so a failure points to the one just run. The cap of 64
        // bounds the saves and loads a long input can cause.
        CheckRoundTrip(config);
    }
    return 0;
}
