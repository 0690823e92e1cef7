#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <exception>
#include <functional>
#include <vector>

// TSortedList keeps the same items under one or more indexes, each ordered by
// its own comparison function, and finds items by binary search. A look-up
// always answers the first of several equal items, can be continued to the
// next equal one, and remembers where it stopped so that asking for the same
// key again costs one comparison.
//
// The list does not own its items unless it is given a disposer: then it
// disposes them when they are removed with disposal, cleared, or when the list
// is destroyed, and it also disposes its search item at destruction.

// The three failures of the list itself. They are not the program's own
// errors (EVX730Excetion): they mean a caller used the list wrongly.
class ESortedListError : public std::exception
{
public:
    explicit ESortedListError(QString message) : m_message(std::move(message)), m_utf8(m_message.toUtf8()) {}

    const QString& Message() const noexcept { return m_message; }
    const char* what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_message;
    QByteArray m_utf8;
};

// An index number that the list does not have.
class EIndexNotFound : public ESortedListError
{
public:
    using ESortedListError::ESortedListError;
};

// A look-up without a key on a list that has no search item.
class ESearchItemNotInit : public ESortedListError
{
public:
    using ESortedListError::ESortedListError;
};

// Positions given to DeleteByPositions that do not name one item.
class ESortedListInvalidArgs : public ESortedListError
{
public:
    using ESortedListError::ESortedListError;
};

namespace Internal {

// The list over untyped items; TSortedList<T> is its typed face. Every
// algorithm lives here once, whatever the item type.
class TSortedListCore
{
public:
    // Negative when the key sorts before the item, zero when equal, positive
    // when after; only the sign counts.
    using TCompare = std::function<int(const void* key, const void* item)>;
    using TDisposer = std::function<void(void*)>;

    TSortedListCore(TDisposer disposer, TCompare compare);
    ~TSortedListCore();
    TSortedListCore(const TSortedListCore&) = delete;
    TSortedListCore& operator=(const TSortedListCore&) = delete;

    int GetCount() const { return static_cast<int>(m_indexes.front().items.size()); }
    int IndexCount() const { return static_cast<int>(m_indexes.size()); }

    bool AutoSort() const { return m_autoSort; }
    void SetAutoSort(bool on);

    bool PassDisposeErrors() const { return m_passDisposeErrors; }
    void SetPassDisposeErrors(bool on) { m_passDisposeErrors = on; }

    void* SearchItem() const { return m_searchItem; }
    void SetSearchItem(void* item);

    void* GetItem(int position, int index) const;
    int AddIndex(TCompare compare);
    void Add(void* item);
    void AddOrdered(const std::vector<void*>& items);
    bool Remove(void* item, bool dispose);
    void DeleteByPositions(const std::vector<int>& positions, bool dispose);
    void* Find(const void* key, int index);
    void* FindNext(int index);
    int GetFoundPosition(int index) const;
    void Sort(bool force, int index);
    void Clear();

private:
    struct TIndex
    {
        std::vector<void*> items;
        TCompare compare;
        int foundPosition = -1;
        bool sorted = true;
    };

    TIndex& GetIndex(int index);
    const TIndex& GetIndex(int index) const;
    void InsertIntoIndex(TIndex& index, void* item);
    static void SortIndex(TIndex& index);
    static void EraseAt(TIndex& index, int position);
    void Dispose(void* item, bool mayThrow);
    void ClearItems(bool mayThrow);

    std::vector<TIndex> m_indexes;
    TDisposer m_disposer;
    bool m_passDisposeErrors = false;
    void* m_searchItem = nullptr;
    const void* m_lastKey = nullptr;
    bool m_autoSort = true;
};

} // namespace Internal

// The sorted list over items of type T, held by pointer. Positions and index
// numbers are 0-based; index 0 is made by the constructor and always exists.
template <class T>
class TSortedList
{
public:
    using TCompare = std::function<int(const T* key, const T* item)>;
    using TDisposer = std::function<void(T*)>;

    // An empty disposer makes a list that never frees its items.
    TSortedList(TDisposer disposer, TCompare compare)
        : m_core(eraseDisposer(std::move(disposer)), eraseCompare(std::move(compare)))
    {
    }
    TSortedList(const TSortedList&) = delete;
    TSortedList& operator=(const TSortedList&) = delete;

    // The disposer of a list that owns items made with new.
    static TDisposer DeleteDisposer()
    {
        return [](T* item) { delete item; };
    }

    int GetCount() const { return m_core.GetCount(); }
    int IndexCount() const { return m_core.IndexCount(); }

    // On after creation: every index stays sorted. Switching it off makes
    // additions append (cheap bulk loads); switching it on sorts every index
    // that is not sorted.
    bool AutoSort() const { return m_core.AutoSort(); }
    void SetAutoSort(bool on) { m_core.SetAutoSort(on); }

    // Off after creation: a failure of the disposer is swallowed. On, it
    // reaches the caller (never from the destructor).
    bool PassDisposeErrors() const { return m_core.PassDisposeErrors(); }
    void SetPassDisposeErrors(bool on) { m_core.SetPassDisposeErrors(on); }

    // The key of a look-up that is given none. The owner fills it before each
    // such look-up; the list disposes it at destruction when it has a
    // disposer (and disposes a replaced one likewise).
    T* SearchItem() const { return static_cast<T*>(m_core.SearchItem()); }
    void SetSearchItem(T* item) { m_core.SetSearchItem(item); }

    // The item at a position of an index; std::out_of_range for a position
    // outside the index, EIndexNotFound for an index that does not exist.
    T* GetItem(int position, int index = 0) const { return static_cast<T*>(m_core.GetItem(position, index)); }

    // Adds an index filled with the current items (taken in the order of
    // index 0) and returns its number.
    int AddIndex(TCompare compare) { return m_core.AddIndex(eraseCompare(std::move(compare))); }

    // Inserts the item into every index. Among equal items the new one goes
    // wherever the insertion search stops, not always first or last.
    void Add(T* item) { m_core.Add(item); }

    // Appends items that the caller has put in the order of index 0, each
    // sorting after every item already there: index 0 takes them as they
    // come, without a comparison; the other indexes sort them in (at once
    // under auto-sort, else at their next use). A bulk load that sorts its
    // items with a plain comparison gives them over this way.
    void AddOrdered(const std::vector<T*>& items)
    {
        m_core.AddOrdered(std::vector<void*>(items.begin(), items.end()));
    }

    // Removes the item (found by identity) from every index and disposes it
    // when asked; false, with nothing changed, when it is not in the list.
    bool Remove(T* item, bool dispose) { return m_core.Remove(item, dispose); }

    // Removes one item given its position in every index (one position per
    // index, all naming the same item); raises ESortedListInvalidArgs
    // otherwise, before anything changes.
    void DeleteByPositions(const std::vector<int>& positions, bool dispose)
    {
        m_core.DeleteByPositions(positions, dispose);
    }

    // The first item of the index equal to the key (the search item when the
    // key is null; ESearchItemNotInit when there is none), or null. An
    // unsorted index is sorted first. The key is kept for FindNext, so it must
    // live as long as FindNext is called with it.
    T* Find(const T* key, int index = 0) { return static_cast<T*>(m_core.Find(key, index)); }
    T* FindFirst(const T* key, int index = 0) { return Find(key, index); }

    // The item after the last found one when it equals the last key, else null
    // (and the found position becomes -1). Find followed by FindNext until null
    // visits every equal item of the index in index order.
    T* FindNext(int index = 0) { return static_cast<T*>(m_core.FindNext(index)); }

    // Position of the last found item in the index, -1 when none.
    int GetFoundPosition(int index = 0) const { return m_core.GetFoundPosition(index); }

    // Sorts the index (-1: every index) when it is unsorted, or always when
    // forced. Not stable: equal items end in no defined order.
    void Sort(bool force, int index = -1) { m_core.Sort(force, index); }

    // Disposes every item (when there is a disposer) in the order of index 0
    // and empties every index. When a passed-on disposer failure stops it, the
    // items up to the failing one have left the list and the rest stay.
    void Clear() { m_core.Clear(); }

private:
    static Internal::TSortedListCore::TCompare eraseCompare(TCompare compare)
    {
        return [compare = std::move(compare)](const void* key, const void* item) {
            return compare(static_cast<const T*>(key), static_cast<const T*>(item));
        };
    }
    static Internal::TSortedListCore::TDisposer eraseDisposer(TDisposer disposer)
    {
        if (!disposer)
            return {};
        return [disposer = std::move(disposer)](void* item) { disposer(static_cast<T*>(item)); };
    }

    Internal::TSortedListCore m_core;
};

// Three-way comparison of two values by their order, as a comparison function
// result. Never subtract: the difference of two 32-bit keys can overflow.
template <class V>
int CompareOrdered(const V& a, const V& b)
{
    return a < b ? -1 : (b < a ? 1 : 0);
}

// A value disposer for the hash tables: frees the value as an object.
struct THashItemDisposer
{
    template <class V>
    void operator()(V* value) const
    {
        delete value;
    }
};

// The three maps below keep their pairs in one sorted index of a TSortedList
// and find them by binary search. Each owns its pairs and, when given a value
// disposer, its values. Every look-up writes the key into the table's search
// pair and looks up with no key.

namespace Internal {

// What the three tables share: the list of pairs, the search pair and the
// disposal of a pair with its value. TPair has a member `value` of type V*.
template <class TPair, class V>
class THashTableBase
{
public:
    using TValueDisposer = std::function<void(V*)>;

    THashTableBase(const THashTableBase&) = delete;
    THashTableBase& operator=(const THashTableBase&) = delete;

    int GetCount() const { return m_list.GetCount(); }

protected:
    ~THashTableBase() = default;
    THashTableBase(TValueDisposer valueDisposer, typename TSortedList<TPair>::TCompare compare)
        : m_valueDisposer(std::move(valueDisposer)), m_searchPair(new TPair{}),
          m_list([this](TPair* pair) { disposePair(pair); }, std::move(compare))
    {
        m_list.SetSearchItem(m_searchPair);
    }

    // The first pair equal to the key written into the search pair, or null.
    TPair* findSearchKey() { return m_list.Find(nullptr); }
    bool isSearchPair(const TPair* pair) const { return pair == m_searchPair; }
    // With replace, an existing pair of the search key gets the new value;
    // otherwise, or when there is none, a pair with the search key is added.
    void putSearchKey(V* value, bool replace)
    {
        if (TPair* pair = replace ? findSearchKey() : nullptr) {
            pair->value = value;
            return;
        }
        TPair* added = new TPair(*m_searchPair);
        added->value = value;
        m_list.Add(added);
    }

    TPair& searchPair() { return *m_searchPair; }
    TSortedList<TPair>& list() { return m_list; }
    const TSortedList<TPair>& list() const { return m_list; }

private:
    // The search pair goes with the list, without its value disposed.
    void disposePair(TPair* pair)
    {
        if (pair != m_searchPair && m_valueDisposer)
            m_valueDisposer(pair->value);
        delete pair;
    }

    TValueDisposer m_valueDisposer;
    TPair* m_searchPair;
    // Last, so that it is destroyed first: its disposer uses the members above.
    TSortedList<TPair> m_list;
};

template <class V>
struct TIntegerHashPair
{
    qint32 key = 0;
    V* value = nullptr;
};

template <class V>
struct TItemHashPair
{
    qint32 first = 0;
    const void* second = nullptr;
    qint32 third = 0;
    V* value = nullptr;
};

} // namespace Internal

// Integer key. With unique keys on, a put under an existing key replaces the
// value; off, equal keys are kept as several pairs, ordered among themselves by
// the value comparison function when one is given.
template <class V>
class TIntegerHashTable : public Internal::THashTableBase<Internal::TIntegerHashPair<V>, V>
{
    using TPair = Internal::TIntegerHashPair<V>;
    using TBase = Internal::THashTableBase<TPair, V>;

public:
    using TValueCompare = std::function<int(const V* a, const V* b)>;
    using typename TBase::TValueDisposer;

    explicit TIntegerHashTable(bool uniqueKeys, TValueCompare valueCompare = {}, TValueDisposer valueDisposer = {})
        : TBase(std::move(valueDisposer), [this](const TPair* a, const TPair* b) { return comparePairs(a, b); }),
          m_uniqueKeys(uniqueKeys), m_valueCompare(std::move(valueCompare))
    {
    }

    qint32 KeyAt(int position) const { return this->list().GetItem(position)->key; }

    // The value of the first pair with the key in the table's order, or null.
    V* Get(qint32 key)
    {
        this->searchPair().key = key;
        const TPair* pair = this->findSearchKey();
        return pair ? pair->value : nullptr;
    }

    // The old value of a replaced pair is not disposed.
    void Put(qint32 key, V* value)
    {
        this->searchPair().key = key;
        this->putSearchKey(value, m_uniqueKeys);
    }

private:
    int comparePairs(const TPair* a, const TPair* b) const
    {
        const int byKey = CompareOrdered(a->key, b->key);
        if (byKey != 0 || m_uniqueKeys || !m_valueCompare || this->isSearchPair(a) || this->isSearchPair(b))
            return byKey;
        return m_valueCompare(a->value, b->value);
    }

    bool m_uniqueKeys;
    TValueCompare m_valueCompare;
};

template <class V>
struct TStringHashPair
{
    QString key;
    V* value = nullptr;
};

// Text key, compared without regard to case (Cyrillic included). Keys are
// unique.
template <class V>
class TStringHashTable : public Internal::THashTableBase<TStringHashPair<V>, V>
{
    using TPair = TStringHashPair<V>;
    using TBase = Internal::THashTableBase<TPair, V>;

public:
    using typename TBase::TValueDisposer;

    explicit TStringHashTable(TValueDisposer valueDisposer = {})
        : TBase(std::move(valueDisposer),
                [](const TPair* key, const TPair* item) { return CompareKeys(key->key, item->key); })
    {
    }

    // The order of the pairs: case-insensitive by Unicode case folding and
    // independent of the process locale, so that a table reads the same on
    // every machine.
    static int CompareKeys(const QString& a, const QString& b) { return QString::compare(a, b, Qt::CaseInsensitive); }

    QString KeyAt(int position) const { return this->list().GetItem(position)->key; }
    V* ValueAt(int position) const { return this->list().GetItem(position)->value; }

    bool Exists(const QString& key) { return find(key) != nullptr; }
    V* Get(const QString& key)
    {
        const TPair* pair = find(key);
        return pair ? pair->value : nullptr;
    }

    // The old value of a replaced pair is not disposed.
    void Put(const QString& key, V* value)
    {
        this->searchPair().key = key;
        this->putSearchKey(value, true);
    }

    // Deletes the pair of the key, disposing its value; nothing when the key
    // is not there.
    void Remove(const QString& key)
    {
        if (find(key))
            this->list().DeleteByPositions({this->list().GetFoundPosition()}, true);
    }

private:
    TPair* find(const QString& key)
    {
        this->searchPair().key = key;
        return this->findSearchKey();
    }
};

// A key of three parts: integer, pointer (compared as an address), integer.
// Keys are unique.
template <class V>
class TItemHashTable : public Internal::THashTableBase<Internal::TItemHashPair<V>, V>
{
    using TPair = Internal::TItemHashPair<V>;
    using TBase = Internal::THashTableBase<TPair, V>;

public:
    using typename TBase::TValueDisposer;

    explicit TItemHashTable(TValueDisposer valueDisposer = {}) : TBase(std::move(valueDisposer), &comparePairs) {}

    V* Get(qint32 first, const void* second, qint32 third)
    {
        setSearchKey(first, second, third);
        const TPair* pair = this->findSearchKey();
        return pair ? pair->value : nullptr;
    }

    // The old value of a replaced pair is not disposed.
    void Put(qint32 first, const void* second, qint32 third, V* value)
    {
        setSearchKey(first, second, third);
        this->putSearchKey(value, true);
    }

private:
    void setSearchKey(qint32 first, const void* second, qint32 third)
    {
        this->searchPair() = TPair{first, second, third, nullptr};
    }
    static int comparePairs(const TPair* a, const TPair* b)
    {
        if (const int c = CompareOrdered(a->first, b->first))
            return c;
        if (a->second != b->second)
            return std::less<const void*>()(a->second, b->second) ? -1 : 1;
        return CompareOrdered(a->third, b->third);
    }
};
