// Feeds arbitrary bytes to every row maker of the journals window. Each gives
// rows or none, never more cells than its grid has; the power events number
// their rows upwards; the GPRS state is at most one row; a correction read
// back from its own text is the one written.

#include "../FuzzSupport.h"
#include "ControllerJournal.h"
#include "Cp1251.h"

#include <cstddef>
#include <cstdint>

namespace {

void checkWidth(const QList<TJournalTableModel::TRow>& rows, qsizetype width)
{
    for (const TJournalTableModel::TRow& row : rows)
        FuzzCheck(row.size() == width);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const QString text = Decode1251(bytes);

    const auto power = JournalRows::PowerEvents(text);
    checkWidth(power, 3);
    int previous = 0;
    for (const TJournalTableModel::TRow& row : power) {
        FuzzCheck(row[0].toInt() > previous);
        previous = row[0].toInt();
    }
    checkWidth(JournalRows::ClockChanges(bytes), 4);
    checkWidth(JournalRows::GprsJournal(bytes), 4);
    const auto state = JournalRows::GprsState(bytes);
    FuzzCheck(state.size() <= 1);
    checkWidth(state, 6);

    // The first line as the interval, the rest as the milliseconds.
    const qsizetype split = text.indexOf(u'\n');
    const std::optional<qint32> correction =
        ParseCorrection(text.left(split), split < 0 ? QString() : text.mid(split + 1));
    if (correction) {
        const TJournalTableModel::TRow row = JournalRows::TimeCorrection(*correction).first();
        FuzzCheck(ParseCorrection(row[1].toString(), row[2].toString()) == correction);
    }
    return 0;
}
