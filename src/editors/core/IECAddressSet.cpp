/*
 * Holds one bit per address, 64 to a word, and the pointer through which IECUsedAddresses reaches
 * the current set. TScopedIECAddressSet swaps that pointer and puts it back, so nested scopes must
 * end in reverse order of their start.
 */
#include "IECAddressSet.h"

#include <cstring>

namespace {

constexpr qint64 kWordCount = TIECAddressSet::kAddressCount / 64;

TIECAddressSet*& currentSet()
{
    static TIECAddressSet* current = nullptr;
    return current;
}

} // namespace

TIECAddressSet::TIECAddressSet() : m_words(new quint64[kWordCount]())
{
}

TIECAddressSet::~TIECAddressSet() = default;

void TIECAddressSet::Clear()
{
    std::memset(m_words.get(), 0, sizeof(quint64) * kWordCount);
}

void TIECAddressSet::MarkUsed(qint64 address)
{
    if (inRange(address))
        m_words[address >> 6] |= quint64(1) << (address & 63);
}

void TIECAddressSet::MarkFree(qint64 address)
{
    if (inRange(address))
        m_words[address >> 6] &= ~(quint64(1) << (address & 63));
}

bool TIECAddressSet::IsUsed(qint64 address) const
{
    return inRange(address) && (m_words[address >> 6] >> (address & 63) & 1) != 0;
}

TIECAddressSet& IECUsedAddresses()
{
    TIECAddressSet*& current = currentSet();
    if (current == nullptr) {
        static TIECAddressSet programSet;
        current = &programSet;
    }
    return *current;
}

// Going through IECUsedAddresses makes the program's set first if need be, so the saved pointer is
// never null.
TScopedIECAddressSet::TScopedIECAddressSet() : m_saved(&IECUsedAddresses())
{
    currentSet() = &m_set;
}

TScopedIECAddressSet::~TScopedIECAddressSet()
{
    currentSet() = m_saved;
}
