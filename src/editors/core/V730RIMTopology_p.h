#pragma once

#include "V730RIMTopology.h"

#include <limits>
#include <vector>

// Helpers of the topology unit's own sources; no other unit uses them.
namespace RIMInternal {

// Ids and slot texts compare without regard to case, as the list orders do.
bool SameText(const QString& a, const QString& b);
// A slot text that names a meter: neither empty nor the free mark.
bool IsMeterText(const QString& slotText);
// The smallest number from 1 upwards, in decimal, that is not taken.
QString FirstFreeNumber(const std::function<bool(const QString&)>& taken);

// One level down the route for a row or a membership; the largest level has
// none below it.
template <class TLevelled>
void RaiseLevel(TLevelled& record)
{
    const qint64 level = record.GetLevel();
    if (level < std::numeric_limits<qint64>::max())
        record.SetLevel(level + 1);
}

// The logical group of a sequence of meters: the first group other than "0"
// among the meters found, else "0" when one has it, else empty.
QString PickGroup(TPlmNetList& meters, const QStringList& unitIds);

// The group/address map of the meters: addresses 1..255 by groups 0..255. A
// meter with a group above 0 occupies its cell; one of group 0 occupies every
// cell of its address. Meters outside the map occupy nothing.
class TOccupancy
{
public:
    static constexpr int MaxAddress = 255;
    static constexpr int GroupCount = 256;

    static bool IsAddress(qint64 address) { return address >= 1 && address <= MaxAddress; }
    static bool IsGroup(qint64 group) { return group >= 0 && group < GroupCount; }

    explicit TOccupancy(const TPlmNetList& meters, const TPlmNet* except = nullptr);

    // A cell outside the map is never free.
    bool IsFree(qint64 address, qint64 group) const;
    int SingleGroupAt(qint64 address) const;
    int FirstFreeAddress(qint64 group) const;
    int CountInGroup(qint64 group) const;

private:
    static constexpr size_t CellCount = size_t(MaxAddress + 1) * GroupCount;

    bool cell(qint64 address, qint64 group) const { return m_cells[size_t(address) * GroupCount + size_t(group)] != 0; }

    std::vector<quint8> m_cells;
};

} // namespace RIMInternal
