#pragma once

#include <QAbstractItemModel>
#include <QHash>
#include <QString>
#include <QVariant>

#include <memory>
#include <vector>

class QObject;
class TV730CustomProperty;
class TV730PropertyList;

// A date-time typed as "dd.mm.yyyy hh:nn:ss" (empty fields kept): the
// program's date-time value, or 0 when a field is no number or the date or
// time does not exist.
double ParseDateTimeText(const QString& text);

// The rows of the property inspector: one category row per group of
// properties, holding one value row per visible property, made from one or
// several property lists shown together. The first list decides the rows and
// their texts; each further list keeps only the rows of properties it also
// has, and only the choices it also offers. An edit goes to every list.
//
// Column 0 holds captions, column 1 values. The model never frees a list;
// whoever shows lists clears the model before freeing one.
class TPropertyInspectorModel final : public QAbstractItemModel
{
    Q_OBJECT

public:
    // How a value row is edited.
    enum class TRowKind
    {
        Category,
        DropDown,
        IntegerSpin,
        FloatSpin,
        Text,
        Check,
        DateTime,
        Button,
        // A value kind the inspector does not know: shown without a text.
        Other,
    };

    struct TChoice
    {
        QString Value;
        QString Description;
    };

    enum TRole
    {
        // The row's name (category rows: "_" and the hex of the caption).
        NameRole = Qt::UserRole + 1,
        // TRowKind as an int.
        RowKindRole,
        // The choices of a drop-down row as a QVariantList of
        // QVariantList{value, description}.
        ChoicesRole,
        // Bounds of spin rows; null where the property sets none.
        MinimumRole,
        MaximumRole,
        // The buttons of a button row as a QStringList: "clear" and "edit".
        ButtonsRole,
        // The text of a button row can be typed in place.
        TextEditableRole,
        // The property is a secret: its editor echoes no characters.
        PasswordRole,
        ReadOnlyRole,
        // 1 when the row differs from one of the lists shown.
        DifferenceRole,
    };

    explicit TPropertyInspectorModel(QObject* parent = nullptr);
    ~TPropertyInspectorModel() override;

    // Lists shown, in the order they were added; no list twice.
    int ListCount() const { return int(m_lists.size()); }
    TV730PropertyList* GetPropertyList(int index) const { return m_lists.at(size_t(index)); }
    bool Contains(const TV730PropertyList* list) const;
    // Adds the list and builds (the first list) or merges its rows; a list
    // already shown is ignored (false).
    bool AddPropertyList(TV730PropertyList* list);
    // Forgets every row and list.
    void Clear();

    // Nested: while any update is open, changes of the rows are announced
    // once, as a reset, when the last one ends.
    void BeginUpdate();
    void EndUpdate();

    // Rebuilds every row from the lists, in their order, and clears the
    // rebuild-pending flag.
    void Rebuild();
    bool RebuildPending() const { return m_rebuildPending; }
    void SetRebuildPending() { m_rebuildPending = true; }

    // Sets the value in every list that has the property. An empty text for
    // a number becomes the property's minimum (0 without one). False with the
    // error text when one or more lists refused it; those that accepted it
    // keep it.
    bool ApplyValue(const QString& name, const QVariant& value, QString& errorText);
    // The user's edit of a value row, validated by the row's kind: a check
    // row takes the new state, a date-time row a parsed date-time text,
    // every other row the text. Accepted, the row agrees with the lists again
    // and a rebuild is pending.
    bool ApplyRowValue(const QModelIndex& index, const QVariant& value, QString& errorText);
    // A button of a blob row, only while exactly one list is shown: the clear
    // button of an indication mode empties it, any other button opens the
    // property's editor over the owner. Errors of the editor pass on.
    void RowButtonClick(const QModelIndex& index, int button, QObject* owner);

    // The value row or category row of that name (any case); invalid when
    // none.
    QModelIndex IndexOfName(const QString& name, int column = 0) const;
    // The text a row holds (the value as text, the display text of check,
    // date-time and button rows).
    QString RowText(const QModelIndex& index) const;
    // The hint of a row: the error text of its property while exactly one
    // list is shown and it reports an error; empty otherwise.
    QString RowHint(const QModelIndex& index) const;
    // Category and value rows, counted as a grid with every node expanded.
    int VisibleRowCount() const;

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

signals:
    // An edit through setData was refused with this text.
    void EditRefused(const QString& errorText);
    // An accepted edit left a rebuild pending.
    void RebuildRequested();

private:
    struct TRow;

    // partly: some lists took the value, others refused it.
    bool applyValue(const QString& name, const QVariant& value, QString& errorText, bool& partly);
    void addRows(TV730PropertyList& list);
    void buildRow(TV730CustomProperty& property, TRow& row);
    void mergeChoices(TV730CustomProperty& property, TRow& row);
    // The row's text from the first list's property, by the row's kind.
    void refreshText(TRow& row) const;
    void removeAbsentRows();
    void beginChange();
    void endChange();
    TRow* rowOf(const QModelIndex& index) const;
    TV730CustomProperty* firstProperty(const TRow& row) const;
    QString shownText(const TRow& row) const;
    void rowChanged(TRow& row);
    QModelIndex indexOf(const TRow& row, int column) const;

    std::vector<TV730PropertyList*> m_lists;
    std::vector<std::unique_ptr<TRow>> m_categories;
    // Value and category rows by case-folded name.
    QHash<QString, TRow*> m_valueRows;
    int m_updateDepth = 0;
    bool m_resetOpen = false;
    bool m_rebuildPending = false;
};
