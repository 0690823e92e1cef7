#pragma once

#include "DWSHelpContext.h"

#include <QAbstractListModel>
#include <QFrame>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QTimer>

#include <functional>
#include <memory>

class QListView;
class QKeyEvent;
class QsciScintilla;
class TDWSHelper;

// A frameless, top-most popup that never takes focus: clicks reach it while
// the editor keeps the keyboard. Draws a one-pixel frame, then whatever its
// owner paints.
class TPanelEx : public QFrame
{
    Q_OBJECT
public:
    using TPaintCallback = std::function<void(QPainter&)>;

    TPanelEx(const QColor& frame, const QColor& background);
    void SetPaintCallback(TPaintCallback callback) { m_paint = std::move(callback); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_frame;
    QColor m_background;
    TPaintCallback m_paint;
};

// The symbols of the completion list; the name, kind word, signature and
// item hint come through the roles below.
class TCompletionItemModel : public QAbstractListModel
{
    Q_OBJECT
public:
    enum ERole { KindRole = Qt::UserRole + 1, NameRole, SignatureRole };

    using QAbstractListModel::QAbstractListModel;
    void SetItems(std::vector<const TSymbol*> items);
    const TSymbol* Item(int row) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

private:
    std::vector<const TSymbol*> m_items;
};

// One line per symbol: the kind word at 2 px, the name in bold at 70 px,
// the signature right after it; every item as high as one line of text.
class TCompletionItemDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

// The completion list: a 350 x 100 popup with a list of the symbols that may
// stand at the caret. Holds the compiled program they belong to.
class TPopupBox : public QObject
{
    Q_OBJECT
public:
    explicit TPopupBox(TDWSHelper& helper);
    ~TPopupBox() override;

    TPanelEx& Panel() { return *m_panel; }
    QListView& List() { return *m_list; }
    TCompletionList& Content() { return m_content; }
    bool IsShown() const;
    // Selects the row and scrolls it to the top.
    void Select(int row);
    const TSymbol* Selected() const;
    // Shows the content's items.
    void Refill();
    void Hide();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TDWSHelper& m_helper;
    std::unique_ptr<TPanelEx> m_panel;
    QListView* m_list;
    TCompletionItemModel m_model;
    TCompletionList m_content;
};

// The argument hint: the parameters of the routine whose call the caret is
// in, the current one in bold, on the tooltip background in a grey frame.
class TArgHintWindow
{
public:
    TArgHintWindow();

    TPanelEx& Panel() { return *m_panel; }
    TArgHint& State() { return m_state; }
    bool IsShown() const;
    // Sized for the state's parameters.
    QSize WantedSize() const;
    void Hide();

private:
    void paint(QPainter& painter) const;

    std::unique_ptr<TPanelEx> m_panel;
    TArgHint m_state;
};

// Code completion and argument hints for a script editor: watches the
// editor's keys, mouse and focus (and Esc at its window), compiles the text
// before the caret with the engine and shows what may stand there. It only
// compiles; it never runs a program. Detaches by itself when the editor or
// the engine goes away.
class TDWSHelper : public QObject
{
    Q_OBJECT
public:
    explicit TDWSHelper(QObject* owner = nullptr);
    ~TDWSHelper() override;

    void SetScript(TScriptEngine* engine);
    void SetEditor(QsciScintilla* editor);
    TScriptEngine* Script() const { return m_engine; }
    QsciScintilla* Editor() const { return m_editor; }

    TPopupBox& PopupBox() { return *m_popupBox; }
    TArgHintWindow& ArgHintWindow() { return *m_argHint; }
    bool IsPopupTimerPending() const { return m_popupTimer.isActive(); }

    void ShowCompletion(bool manual);
    void HideCompletion();
    void AcceptCompletion();
    void SyncSelection();
    void ShowArgHint();
    void HideArgHint();
    void UpdateArgHint();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void detachEditor();
    bool editorKey(QObject* receiver, QKeyEvent* event);
    bool formKey(QKeyEvent* event);
    void startPopupTimer();

    struct TCaret
    {
        QStringList lines; // up to the caret line
        int line = 0;
        int column = 0;
    };
    TCaret caret() const;
    // Where a popup goes: below the caret, kept on the monitors.
    QPoint popupPosition(QSize size) const;
    int lineHeight() const;

    TScriptEngine* m_engine = nullptr;
    QsciScintilla* m_editor = nullptr;
    QPointer<QWidget> m_viewport;
    QPointer<QWidget> m_form;
    std::unique_ptr<TPopupBox> m_popupBox;
    std::unique_ptr<TArgHintWindow> m_argHint;
    bool m_autoPopup = true;
    QTimer m_popupTimer;
    // The event being handed to the editor by the filter itself.
    QEvent* m_passing = nullptr;
};
