#pragma once

#include "V730ScalarProperties.h"

#include <functional>

class IV730ConfigRoot;
class QObject;

// Settings held as one text value that spans several keys or whole sections
// of the object's INI file: schedules, lists of lines, lists of items. The
// grid shows a short summary; editing opens the kind's editor, which the
// window layers register with the model host under the editor's window class
// name.
class TV730BlobProperty : public TV730StringProperty
{
public:
    // An empty initial text, no choice list.
    TV730BlobProperty(IV730ConfigRoot* root, const QString& name, const QString& group, const QString& caption,
                      const QString& infoText);

    // The configuration the kind looks other objects up in.
    IV730ConfigRoot* Root() const { return m_root; }
    // The grid lets the text be typed in place; otherwise only the editor
    // changes it.
    bool TextEditable() const { return m_textEditable; }
    void SetTextEditable(bool textEditable) { m_textEditable = textEditable; }
    // The hint the editor shows above the text; empty for none.
    const QString& InfoText() const { return m_infoText; }

    // Opens the kind's editor; an accepted result is written back through
    // SetText, a cancelled one changes nothing.
    virtual void Edit(QObject* owner) = 0;

    int ValueKind() const override { return kBlobValue; }
    QString GetDisplayText() const override { return {}; }

protected:
    // A clone of kind T made from the root, name, group, caption and the
    // further constructor arguments, with this property's text as its initial
    // text and its TextEditable, added to the list.
    template <class T, class... TArgs>
    T* CloneBlob(TV730PropertyList& list, TArgs&&... args) const
    {
        auto clone = std::make_unique<T>(m_root, Name(), Group(), Caption(), std::forward<TArgs>(args)...);
        clone->SetInitialText(Text());
        clone->m_textEditable = m_textEditable;
        T* added = clone.get();
        list.Add(std::move(clone));
        return added;
    }
    void OpenEditor(const QString& editorName, QObject* owner);

private:
    IV730ConfigRoot* m_root;
    QString m_infoText;
    bool m_textEditable = false;
};

// The GPRS connection schedule: the sections <section>/scenon and
// <section>/scenoff, held as one INI text of the sections "scenon" and
// "scenoff" (keys "1", "2", ... of masks).
class TV730ScheduleProperty : public TV730BlobProperty
{
public:
    using TV730BlobProperty::TV730BlobProperty;

    TV730CustomProperty* Clone(TV730PropertyList& list) const override;
    void LoadFromIni(const TV730IniFile& ini, const QString& section) override;
    // Replaces both sections by the value's sections, written key by key:
    // value lines before its first section line and lines without a name are
    // dropped, so that nothing can join another section of the file.
    void StoreToIni(TV730IniFile& ini, const QString& section) const override;
    QString GetDisplayText() const override;
    // A required empty schedule: "Расписание отсутствует".
    bool HasError() override;
    void Edit(QObject* owner) override;

protected:
    // The section the parts are below, and the parts.
    virtual QString PartsSection(const QString& section) const { return GetSection(section); }
    virtual QStringList PartNames() const;
    virtual QString EditorName() const { return QStringLiteral("TfrmGPRSScheduleParam"); }
};

// Start and stop masks: the sections <section>/<name>/startmask and
// .../stopmask; StartOnly schedules have start moments only.
class TV730PlannerMaskProperty : public TV730ScheduleProperty
{
public:
    using TV730ScheduleProperty::TV730ScheduleProperty;

    bool StartOnly() const { return m_startOnly; }
    void SetStartOnly(bool startOnly) { m_startOnly = startOnly; }

    TV730CustomProperty* Clone(TV730PropertyList& list) const override;

protected:
    QString PartsSection(const QString& section) const override;
    QStringList PartNames() const override;
    QString EditorName() const override { return QStringLiteral("TfrmPlannerMask"); }

private:
    bool m_startOnly = false;
};

// A list of lines kept in the section <section>/<name> as keys "1", "2", ...
// Every key that is a whole number from 1 up is read, in number order, so a
// gap loses no line; storing erases the section and writes the lines as "1"
// to n, empty lines included. Editors exchange the text through EditorText
// and AcceptEditorText.
class TV730LineListProperty : public TV730BlobProperty
{
public:
    using TV730BlobProperty::TV730BlobProperty;

    // The number of lines of the value, recounted by every text change.
    int Count() const { return m_count; }
    // The editor's caption when not empty, else the caption without its sort
    // prefix.
    const QString& DialogCaption() const { return m_dialogCaption; }
    void SetDialogCaption(const QString& dialogCaption) { m_dialogCaption = dialogCaption; }
    QString EditorCaption() const;

    // The text the editor starts with.
    virtual QString EditorText() const { return Text(); }
    // The text of an editor closed with OK.
    virtual void AcceptEditorText(const QString& text) { SetText(text); }

    void SetText(const QString& text) override;
    void SetInitialText(const QString& text) override;
    void LoadFromIni(const TV730IniFile& ini, const QString& section) override;
    void StoreToIni(TV730IniFile& ini, const QString& section) const override;

protected:
    // The value of the lines read, and the lines a value is stored as.
    virtual QString LinesToValue(const QStringList& lines) const;
    virtual QStringList ValueToLines() const;
    // Count with " " + one (1), few (2 to 4) or many (any other number).
    QString CountText(const char16_t* one, const char16_t* few, const char16_t* many) const;
    template <class T>
    T* CloneLineList(TV730PropertyList& list) const
    {
        T* clone = CloneBlob<T>(list, InfoText());
        clone->m_dialogCaption = m_dialogCaption;
        return clone;
    }

private:
    QString m_dialogCaption;
    int m_count = 0;
};

// Free text: the first line and " ..." in the grid.
class TV730MemoProperty : public TV730LineListProperty
{
public:
    using TV730LineListProperty::TV730LineListProperty;

    TV730CustomProperty* Clone(TV730PropertyList& list) const override;
    QString GetDisplayText() const override;
    // A required empty text: "Значение отсутствует".
    bool HasError() override;
    void Edit(QObject* owner) override;
};

// Mail addresses, one a line in the file and joined by Separator in the value.
class TV730MailListProperty : public TV730LineListProperty
{
public:
    using TV730LineListProperty::TV730LineListProperty;

    const QString& Separator() const { return m_separator; }
    void SetSeparator(const QString& separator) { m_separator = separator; }

    // The addresses one a line.
    QString EditorText() const override;
    // Trimmed, line breaks joined by Separator.
    void AcceptEditorText(const QString& text) override;

    TV730CustomProperty* Clone(TV730PropertyList& list) const override;
    QString GetDisplayText() const override { return Text(); }
    void Edit(QObject* owner) override;

protected:
    QString LinesToValue(const QStringList& lines) const override;
    QStringList ValueToLines() const override;

private:
    QString joined(const QString& text) const;

    QString m_separator;
};

// A line list that the grid shows as its count with the word for it (1; 2 to
// 4; any other number), or as a text of its own while empty. TWords names the
// texts and the editor.
template <class TDerived, class TWords>
class TV730CountedListKind : public TV730LineListProperty
{
public:
    using TV730LineListProperty::TV730LineListProperty;

    TV730CustomProperty* Clone(TV730PropertyList& list) const override { return CloneLineList<TDerived>(list); }
    QString GetDisplayText() const override
    {
        return Text().isEmpty() ? QString::fromUtf16(TWords::Empty) : CountText(TWords::One, TWords::Few, TWords::Many);
    }
    void Edit(QObject* owner) override { OpenEditor(QString::fromUtf16(TWords::Editor), owner); }
};

namespace Internal {

struct TFileListWords
{
    static constexpr const char16_t* Empty = u"нет";
    static constexpr const char16_t* One = u"файл";
    static constexpr const char16_t* Few = u"файла";
    static constexpr const char16_t* Many = u"файлов";
    static constexpr const char16_t* Editor = u"TfrmFileListProperty";
};

struct TDateTimeListWords
{
    static constexpr const char16_t* Empty = u"";
    static constexpr const char16_t* One = u"архив";
    static constexpr const char16_t* Few = u"архива";
    static constexpr const char16_t* Many = u"архивов";
    static constexpr const char16_t* Editor = u"TfrmDateTimeListProperty";
};

struct TAccountListWords
{
    static constexpr const char16_t* Empty = u"не заданы";
    static constexpr const char16_t* One = u"аккаунт";
    static constexpr const char16_t* Few = u"аккаунта";
    static constexpr const char16_t* Many = u"аккаунтов";
    static constexpr const char16_t* Editor = u"TfrmAccountListProperty";
};

} // namespace Internal

// Files.
class TV730FileListProperty : public TV730CountedListKind<TV730FileListProperty, Internal::TFileListWords>
{
public:
    using TV730CountedListKind::TV730CountedListKind;
};

// Extra daily archives, lines "dd.mm.yyyy".
class TV730DateTimeListProperty
    : public TV730CountedListKind<TV730DateTimeListProperty, Internal::TDateTimeListWords>
{
public:
    using TV730CountedListKind::TV730CountedListKind;
};

// Mail accounts by reference: the last "/" part of a line is the account's Id.
class TV730AccountListProperty : public TV730CountedListKind<TV730AccountListProperty, Internal::TAccountListWords>
{
public:
    using TV730CountedListKind::TV730CountedListKind;
};

// A list of items kept in sections of the object's file: the value is INI
// text whose section "&" holds the object's own keys, "#" the keys of
// <section>/<list>/#, and every other section s the item <section>/<list>/s.
// The owner edits it through its edit handler.
class TV730ListEditProperty : public TV730BlobProperty
{
public:
    using TEditHandler = std::function<void(TV730ListEditProperty& property)>;

    TV730ListEditProperty(IV730ConfigRoot* root, const QString& name, const QString& group, const QString& caption,
                          const QString& listName, TEditHandler editHandler);

    const QString& ListName() const { return m_listName; }
    const TEditHandler& EditHandler() const { return m_editHandler; }
    void SetEditHandler(TEditHandler editHandler) { m_editHandler = std::move(editHandler); }
    // The items (sections whose name holds no "/"), counted at loading and
    // after Edit.
    int Count() const { return m_count; }

    TV730CustomProperty* Clone(TV730PropertyList& list) const override;
    // Reads the value and sets it as the load's own result: no read-only
    // test, no change event; the property counts as changed.
    void LoadFromIni(const TV730IniFile& ini, const QString& section) override;
    void StoreToIni(TV730IniFile& ini, const QString& section) const override;
    QString GetDisplayText() const override;
    bool HasError() override;
    void Edit(QObject* owner) override;
    // Sets the text as a load does: no read-only test, no change event; the
    // property counts as changed. The item count stays as it was.
    void SetLoadedText(const QString& text);

protected:
    // The value read from the file for the object section; counts the items.
    QString ReadListText(const TV730IniFile& ini, const QString& section);
    template <class T>
    T* CloneListEdit(TV730PropertyList& list) const
    {
        T* clone = CloneBlob<T>(list, m_listName, m_editHandler);
        clone->m_count = m_count;
        return clone;
    }

private:
    QString listPrefix(const QString& section) const;

    QString m_listName;
    TEditHandler m_editHandler;
    int m_count = 0;
};

// The list-edit kind without the object's own keys: they are neither part of
// the value nor ever erased or written by it.
class TV730ListEditNoBaseProperty : public TV730ListEditProperty
{
public:
    using TV730ListEditProperty::TV730ListEditProperty;

    TV730CustomProperty* Clone(TV730PropertyList& list) const override;
    void LoadFromIni(const TV730IniFile& ini, const QString& section) override;
};
