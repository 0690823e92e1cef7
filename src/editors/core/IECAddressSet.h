#pragma once

#include <QtGlobal>

#include <memory>

// One flag per information object address of IEC 60870-5-104 (0..16777215),
// kept as bits: the set costs 2 MiB whatever it holds. Addresses outside the
// range are never used and marking them does nothing.
class TIECAddressSet
{
public:
    static constexpr qint64 kAddressCount = qint64(1) << 24;
    static constexpr qint64 kMaxAddress = kAddressCount - 1;

    TIECAddressSet();
    ~TIECAddressSet();
    TIECAddressSet(const TIECAddressSet&) = delete;
    TIECAddressSet& operator=(const TIECAddressSet&) = delete;

    void Clear();
    void MarkUsed(qint64 address);
    void MarkFree(qint64 address);
    bool IsUsed(qint64 address) const;

private:
    static bool inRange(qint64 address) { return address >= 0 && address <= kMaxAddress; }

    std::unique_ptr<quint64[]> m_words;
};

// The addresses of the open IEC 104 signal map: one set for the whole
// program, made on first use, cleared by each load of a map.
TIECAddressSet& IECUsedAddresses();

// Puts a fresh set in place of the program's one for its lifetime (tests).
class TScopedIECAddressSet
{
public:
    TScopedIECAddressSet();
    ~TScopedIECAddressSet();
    TScopedIECAddressSet(const TScopedIECAddressSet&) = delete;
    TScopedIECAddressSet& operator=(const TScopedIECAddressSet&) = delete;

private:
    TIECAddressSet m_set;
    TIECAddressSet* m_saved;
};
