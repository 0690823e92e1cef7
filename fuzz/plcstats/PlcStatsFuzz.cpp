// Feeds a report to the modem-pool statistics table: the first line is the
// file name, the rest the report's text, wrapped as the window wraps it, and
// merged twice. A text that is no XML leaves the table as it was; a bad
// number stops the load with the program's error. After any load every node
// stands once in every order, the orders are sorted, each node is found by
// its own keys and the counts agree.

#include "../FuzzSupport.h"
#include "V730Exception.h"
#include "V730PlcStatistics.h"

#include <QSet>

#include <cstddef>
#include <cstdint>

namespace {

void checkTable(TPlcStatsTable& table)
{
    const int count = table.Count();
    FuzzCheck(table.CountReported() <= count, "reported within count");
    QSet<const TPlcNode*> display;
    QSet<qint32> ids;
    for (int i = 0; i < count; ++i) {
        const TPlcNode* node = table.GetNode(i);
        FuzzCheck(node->Id >= 0 && !ids.contains(node->Id), "ids unique");
        ids.insert(node->Id);
        display.insert(table.GetNodeInDisplayOrder(i));
        FuzzCheck(!node->Base.isEmpty() && !node->Address.isEmpty() && !node->Serial.isEmpty(), "keys never empty");
        if (i > 0) {
            const TPlcNode* a = table.GetNodeInDisplayOrder(i - 1);
            const TPlcNode* b = table.GetNodeInDisplayOrder(i);
            FuzzCheck(QString::compare(a->Base, b->Base, Qt::CaseInsensitive) <= 0, "display order sorted");
        }
    }
    FuzzCheck(display.size() == count, "display order holds every node once");
    for (int i = 0; i < count; ++i) {
        TPlcNode* node = table.GetNode(i);
        FuzzCheck(table.FindNodeWithNetwork(node->Base, node->Address, node->Serial, node->NetworkNumber, node->Band) !=
                      nullptr,
                  "a node is found by its own keys");
        if (node->HasSerial())
            FuzzCheck(table.FindBySerial(node->Serial) != nullptr, "a serial is found");
        if (node->Requested > 0)
            FuzzCheck(!PlcStatsText(node->Answered, node->Requested).isEmpty(), "statistics text");
        TypeFromAutoDetect(node->AutoDetect);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString input = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    const qsizetype end = input.indexOf(u'\n');
    const QString fileName = end < 0 ? input : input.left(end);
    const QString text = QStringLiteral("<b>\r\n") + (end < 0 ? QString() : input.mid(end + 1)) + QStringLiteral("\r\n</b>");
    TPlcStatsTable table;
    for (int round = 0; round < 2; ++round) {
        const int before = table.Count();
        try {
            if (!table.LoadReport(text, fileName, kPlcNone))
                FuzzCheck(table.Count() == before, "a text that is no XML adds nothing");
        } catch (const EVX730Excetion&) {
            FuzzCheck(table.Count() >= before, "a failed load keeps what it had");
        }
        checkTable(table);
    }
    return 0;
}
