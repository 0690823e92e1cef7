/*
 * Turns the keys, clicks and focus changes of a script editor into a completion list and an
 * argument hint. The helper sits as an event filter on the editor, its viewport and its window; it
 * hands the editor an event first wherever the following step must see the changed text or caret.
 * It then reads the caret afresh, asks the content classes what fits there, and sizes, places and
 * shows a popup. The two popups exclude each other: opening the list hides the hint, and the hint
 * does not open over the list. The list shows bare symbol pointers, so it is emptied before the
 * content behind them is cleared.
 */
#include "DWSHelpTool.h"

#include <Qsci/qsciscintilla.h>

#include <QApplication>
#include <QGuiApplication>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QToolTip>
#include <QVBoxLayout>

namespace {

constexpr QSize kPopupBoxSize(350, 100);
constexpr int kPopupDelayMs = 500;
constexpr int kListFontPointSize = 6;
constexpr int kKindX = 2;
constexpr int kNameX = 70;

// The hourglass while the list is built, restored however building ends.
class TWaitCursor
{
public:
    TWaitCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~TWaitCursor() { QGuiApplication::restoreOverrideCursor(); }
    // Qt keeps override cursors on a stack. A copy would restore twice and so pop a cursor that
    // somebody else had pushed.
    TWaitCursor(const TWaitCursor&) = delete;
    TWaitCursor& operator=(const TWaitCursor&) = delete;
};

QFont boldOf(QFont font)
{
    font.setBold(true);
    return font;
}

// The character a key event brings; Qt puts key and character in one event.
// Enter, Esc, Space and Backspace count as their characters whatever the
// modifiers did to the event's text.
QChar characterOf(const QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter: return u'\r';
    case Qt::Key_Escape: return QChar(0x1b);
    case Qt::Key_Space: return u' ';
    case Qt::Key_Backspace: return u'\b';
    // A null character means the key brings no text, as with Shift alone; editorKey then skips its
    // character rows.
    default: return event->text().isEmpty() ? QChar() : event->text().front();
    }
}

// Left and Right are not among these keys: editorKey closes the list on them instead of moving the
// selection.
bool isListNavigationKey(int key)
{
    switch (key) {
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_End:
    case Qt::Key_Home:
    case Qt::Key_Up:
    case Qt::Key_Down: return true;
    default: return false;
    }
}

} // namespace

// ---- TPanelEx ----

TPanelEx::TPanelEx(const QColor& frame, const QColor& background)
    : QFrame(nullptr, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus)
    , m_frame(frame)
    , m_background(background)
{
    // The editor must keep the focus while a popup is up, because its FocusOut hides both popups:
    // one that took the focus on showing would close itself.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
}

void TPanelEx::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), m_background);
    painter.setPen(m_frame);
    // A one-pixel pen draws the right and bottom edges just outside the given rectangle. For a 350
    // x 100 panel the rectangle is cut to 349 x 99, which puts those edges on pixel 349 and pixel
    // 99, still inside.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
    if (m_paint)
        m_paint(painter);
}

// ---- the list's model and delegate ----

void TCompletionItemModel::SetItems(std::vector<const TSymbol*> items)
{
    // The reset makes an attached view drop its current item, so after each call a row has to be
    // selected again. The model does not own the symbols; whoever fills it must keep them alive
    // until the next call.
    beginResetModel();
    m_items = std::move(items);
    endResetModel();
}

const TSymbol* TCompletionItemModel::Item(int row) const
{
    // Any row outside the list, -1 included, gives null rather than an error.
    return row >= 0 && row < int(m_items.size()) ? m_items[row] : nullptr;
}

int TCompletionItemModel::rowCount(const QModelIndex& parent) const
{
    // The list is flat: only the invalid root index has rows, and an item has none below it.
    return parent.isValid() ? 0 : int(m_items.size());
}

QVariant TCompletionItemModel::data(const QModelIndex& index, int role) const
{
    // Nothing is given for the display role, so the texts appear only through a delegate that asks
    // for the three roles by name.
    const TSymbol* symbol = index.isValid() ? Item(index.row()) : nullptr;
    if (!symbol)
        return {};
    switch (role) {
    case KindRole: return SymbolKindWord(symbol);
    case NameRole: return symbol->Name();
    case SignatureRole: return SymbolSignature(symbol);
    default: return {};
    }
}

void TCompletionItemDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    painter->save();
    const bool selected = option.state & QStyle::State_Selected;
    painter->fillRect(option.rect, selected ? option.palette.highlight() : option.palette.base());
    painter->setPen(selected ? option.palette.highlightedText().color() : option.palette.text().color());
    const QString name = index.data(TCompletionItemModel::NameRole).toString();
    const QFont bold = boldOf(option.font);
    // Measured in the bold font the name is drawn with, since the signature starts where the name
    // ends: a name 40 px wide puts it at 70 + 40 = 110 px.
    const int nameWidth = QFontMetrics(bold).horizontalAdvance(name);
    const auto draw = [&](int x, const QFont& font, const QString& text) {
        painter->setFont(font);
        painter->drawText(option.rect.adjusted(x, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, text);
    };
    draw(kKindX, option.font, index.data(TCompletionItemModel::KindRole).toString());
    draw(kNameX, bold, name);
    draw(kNameX + nameWidth, option.font, index.data(TCompletionItemModel::SignatureRole).toString());
    painter->restore();
}

QSize TCompletionItemDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const
{
    // The bold font sets the height because it is the larger concern of the two fonts in a line;
    // two pixels are added to it.
    return {option.rect.width(), QFontMetrics(boldOf(option.font)).height() + 2};
}

// ---- TPopupBox ----

TPopupBox::TPopupBox(TDWSHelper& helper)
    : m_helper(helper)
    , m_panel(std::make_unique<TPanelEx>(QApplication::palette().color(QPalette::Dark),
                                         QApplication::palette().color(QPalette::Base)))
    , m_list(new QListView(m_panel.get()))
{
    m_panel->resize(kPopupBoxSize);
    auto* layout = new QVBoxLayout(m_panel.get());
    // The margin keeps the list off the outermost pixel, where the panel draws its frame.
    layout->setContentsMargins(1, 1, 1, 1);
    layout->addWidget(m_list);
    m_list->setFrameShape(QFrame::NoFrame);
    QFont font = m_list->font();
    font.setPointSize(kListFontPointSize);
    m_list->setFont(font);
    m_list->setModel(&m_model);
    // A view does not take ownership of its delegate, so the list is made its parent.
    m_list->setItemDelegate(new TCompletionItemDelegate(m_list));
    // Lets the view take one size for all items instead of asking for each; this holds because
    // sizeHint does not depend on the index.
    m_list->setUniformItemSizes(true);
    m_list->setFocusPolicy(Qt::NoFocus);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    // Both need the filter: key presses are sent to the list itself, while tooltip requests arrive
    // at its viewport.
    m_list->installEventFilter(this);
    m_list->viewport()->installEventFilter(this);
    connect(m_list, &QListView::doubleClicked, this, [this] {
        // Read before the completion is accepted, since that changes the text and may set off
        // other code. Focus goes back only to an editor that is able to take it.
        QsciScintilla* editor = m_helper.Editor();
        m_helper.AcceptCompletion();
        if (editor && !editor->hasFocus() && editor->isEnabled() && editor->isVisible())
            editor->setFocus();
    });
}

TPopupBox::~TPopupBox()
{
    // The list's destruction sends events to the filter while the list is
    // only half there.
    m_list->viewport()->removeEventFilter(this);
    m_list->removeEventFilter(this);
}

bool TPopupBox::IsShown() const
{
    return m_panel->isVisible();
}

void TPopupBox::Select(int row)
{
    // A row outside the list gives an invalid index, and the selection then stays as it was.
    const QModelIndex index = m_model.index(row, 0);
    if (!index.isValid())
        return;
    m_list->setCurrentIndex(index);
    m_list->scrollTo(index, QAbstractItemView::PositionAtTop);
}

const TSymbol* TPopupBox::Selected() const
{
    // Null until a row has been selected, because filling the model clears the current item.
    const QModelIndex current = m_list->currentIndex();
    return current.isValid() ? m_model.Item(current.row()) : nullptr;
}

void TPopupBox::Refill()
{
    // The model keeps its own vector of pointers, so this must follow each successful fill, and
    // come before Select, whose row counts in the new items.
    m_model.SetItems(m_content.Items());
}

void TPopupBox::Hide()
{
    // The order matters: the model's pointers lead to symbols of the program the content holds.
    // Clearing the content first would leave the list with pointers to symbols that may be gone.
    m_panel->hide();
    m_model.SetItems({});
    m_content.Clear();
}

bool TPopupBox::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::ToolTip && watched == m_list->viewport()) {
        // Only the selected item tells its kind, name and signature.
        auto* help = static_cast<QHelpEvent*>(event);
        // The position is relative to the viewport that got the event, which is what indexAt
        // expects.
        const QModelIndex index = m_list->indexAt(help->pos());
        if (index.isValid() && index == m_list->currentIndex())
            QToolTip::showText(help->globalPos(), SymbolItemHint(m_model.Item(index.row())), m_list->viewport());
        else
            QToolTip::hideText();
        // Answered even when no text is shown, so the view's own tooltip handling does not run as
        // well.
        return true;
    }
    // Only the keys that end the list are taken here. The arrow and page keys that editorKey sends
    // on fall through to the list's own handling, which moves the selection.
    if (event->type() == QEvent::KeyPress && watched == m_list) {
        switch (static_cast<QKeyEvent*>(event)->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Space: m_helper.AcceptCompletion(); return true;
        case Qt::Key_Escape: m_helper.HideCompletion(); return true;
        default: break;
        }
    }
    return false;
}

// ---- TArgHintWindow ----

TArgHintWindow::TArgHintWindow()
    : m_panel(std::make_unique<TPanelEx>(Qt::gray, QApplication::palette().color(QPalette::ToolTipBase)))
{
    // The callback keeps a pointer to this object. That holds because the panel is owned here and
    // goes no later than its owner.
    m_panel->SetPaintCallback([this](QPainter& painter) { paint(painter); });
}

bool TArgHintWindow::IsShown() const
{
    return m_panel->isVisible();
}

QSize TArgHintWindow::WantedSize() const
{
    // Measures with the same two fonts that paint uses. If one of them changes, the other has to
    // follow, or the text no longer fits the panel.
    const QFont normal = m_panel->font();
    const QFontMetrics normalMetrics(normal);
    const QFontMetrics boldMetrics(boldOf(normal));
    const TTextWidth width = [&](const QString& text, bool bold) {
        return (bold ? boldMetrics : normalMetrics).horizontalAdvance(text);
    };
    return ArgHintSize(m_state.Segments(), width, normalMetrics.height());
}

void TArgHintWindow::Hide()
{
    m_panel->hide();
    m_state.Reset();
}

void TArgHintWindow::paint(QPainter& painter) const
{
    const QFont normal = m_panel->font();
    const QFont bold = boldOf(normal);
    painter.setPen(m_panel->palette().color(QPalette::ToolTipText));
    // Each segment starts where the one before ended: after a first segment 20 px wide, the second
    // is drawn at 2 + 20 = 22.
    int x = 2;
    for (const TArgHintSegment& segment : m_state.Segments()) {
        const QFont& font = segment.Bold ? bold : normal;
        painter.setFont(font);
        const QFontMetrics metrics(font);
        // The y given to drawText is the baseline, so the ascent is added to keep the top of the
        // text 2 px below the edge.
        painter.drawText(x, 2 + metrics.ascent(), segment.Text);
        x += metrics.horizontalAdvance(segment.Text);
    }
}

// ---- TDWSHelper ----

TDWSHelper::TDWSHelper(QObject* owner)
    : QObject(owner)
    , m_popupBox(std::make_unique<TPopupBox>(*this))
    , m_argHint(std::make_unique<TArgHintWindow>())
{
    m_popupTimer.setSingleShot(true);
    m_popupTimer.setInterval(kPopupDelayMs);
    connect(&m_popupTimer, &QTimer::timeout, this, [this] {
        // The list may have been opened by Ctrl+Space while the timer was running; it is then left
        // as it is.
        if (!m_popupBox->IsShown())
            ShowCompletion(false);
    });
}

TDWSHelper::~TDWSHelper()
{
    // The popups are members and still exist here, which both calls rely on, as each of them hides
    // the list and the hint.
    detachEditor();
    SetScript(nullptr);
}

void TDWSHelper::SetScript(TScriptEngine* engine)
{
    // Both lists show symbols of programs of the old engine.
    HideCompletion();
    HideArgHint();
    // Cuts the link to the old engine, so that its later destruction does not clear the new one.
    // Setting the same engine twice likewise leaves a single connection.
    if (m_engine)
        disconnect(m_engine, nullptr, this, nullptr);
    m_engine = engine;
    if (m_engine)
        connect(m_engine, &QObject::destroyed, this, [this] { SetScript(nullptr); });
}

void TDWSHelper::SetEditor(QsciScintilla* editor)
{
    // Setting a new editor first undoes everything tied to the former one, so filters and
    // connections never pile up.
    detachEditor();
    if (!editor)
        return;
    m_editor = editor;
    m_viewport = editor->viewport();
    m_form = editor->window();
    connect(editor, &QObject::destroyed, this, [this] {
        // Only the editor's QObject is left: nothing of it is touched.
        m_editor = nullptr;
        detachEditor();
    });
    editor->installEventFilter(this);
    // Keys and focus changes come to the editor itself, mouse presses to its viewport.
    m_viewport->installEventFilter(this);
    // An editor that is its own top window has the filter already.
    if (m_form != editor)
        m_form->installEventFilter(this);
}

void TDWSHelper::detachEditor()
{
    // A timer left running would open the list in whichever editor is attached next.
    m_popupTimer.stop();
    HideCompletion();
    HideArgHint();
    // Without an editor this step is skipped, so the function may be called in any state. The
    // viewport and the window are guarded pointers, which turn null by themselves when those
    // widgets are destroyed first.
    if (m_editor) {
        disconnect(m_editor, nullptr, this, nullptr);
        m_editor->removeEventFilter(this);
    }
    if (m_viewport)
        m_viewport->removeEventFilter(this);
    if (m_form)
        m_form->removeEventFilter(this);
    m_editor = nullptr;
    m_viewport = nullptr;
    m_form = nullptr;
}

TDWSHelper::TCaret TDWSHelper::caret() const
{
    TCaret c;
    m_editor->getCursorPosition(&c.line, &c.column);
    for (int i = 0; i <= c.line; ++i) {
        QString text = m_editor->text(i);
        // A loop, because a line may end in both characters.
        while (text.endsWith(u'\n') || text.endsWith(u'\r'))
            text.chop(1);
        c.lines << text;
    }
    return c;
}

int TDWSHelper::lineHeight() const
{
    int line = 0, index = 0;
    m_editor->getCursorPosition(&line, &index);
    return int(m_editor->SendScintilla(QsciScintillaBase::SCI_TEXTHEIGHT, line));
}

QPoint TDWSHelper::popupPosition(QSize size) const
{
    int line = 0, index = 0;
    m_editor->getCursorPosition(&line, &index);
    // Scintilla's positions count bytes; QScintilla's index counts characters.
    const int position = m_editor->positionFromLineIndex(line, index);
    // Both messages take the position as their second parameter and leave the first unused. The
    // result is in pixels relative to the viewport.
    const int x = int(m_editor->SendScintilla(QsciScintillaBase::SCI_POINTXFROMPOSITION, 0UL, long(position)));
    const int y = int(m_editor->SendScintilla(QsciScintillaBase::SCI_POINTYFROMPOSITION, 0UL, long(position)));
    const int height = lineHeight();
    QList<QRect> monitors;
    for (const QScreen* screen : QGuiApplication::screens())
        monitors << screen->geometry();
    // The y coordinate is the top of the caret line; the line height moves the popup below it, so
    // 40 with a height of 16 gives 56.
    return PlaceOnMonitors(m_editor->viewport()->mapToGlobal(QPoint(x, y + height)), size, monitors, height);
}

void TDWSHelper::ShowCompletion(bool manual)
{
    if (!m_engine || !m_editor)
        return;
    const TCaret c = caret();
    // A dot typed inside a string literal starts the timer like any other; this test keeps the
    // list from opening there.
    if (CaretInsideString(c.lines[c.line].left(c.column)))
        return;
    TWaitCursor wait;
    // The last argument tells the content whether the list opens by itself. When there is nothing
    // to offer, a list still on screen is closed too.
    if (!m_popupBox->Content().Fill(*m_engine, c.lines, c.line, c.column, !manual)) {
        m_popupBox->Hide();
        return;
    }
    HideArgHint();
    m_popupBox->Refill();
    m_popupBox->Select(m_popupBox->Content().BestItem(c.lines[c.line].left(c.column)));
    TPanelEx& panel = m_popupBox->Panel();
    // Placed before it is shown, so that it does not appear at its former position first.
    panel.move(popupPosition(panel.size()));
    panel.show();
}

void TDWSHelper::HideCompletion()
{
    m_popupBox->Hide();
}

void TDWSHelper::AcceptCompletion()
{
    const TSymbol* symbol = m_popupBox->Selected();
    if (symbol && m_editor) {
        const TCaret c = caret();
        const TTextRange word = IdentifierAroundCaret(c.lines[c.line], c.column);
        // The end column is not part of the selection: with Start 4 and End 7, columns 4 to 6 are
        // replaced. With Start equal to End the name is simply inserted.
        m_editor->setSelection(c.line, word.Start, c.line, word.End);
        m_editor->beginUndoAction();
        // The symbol belongs to the list's content, so its name must be read before HideCompletion
        // clears that. Removing the old word and inserting the new one count as one undo step.
        m_editor->replaceSelectedText(symbol->Name());
        m_editor->endUndoAction();
    }
    HideCompletion();
}

void TDWSHelper::SyncSelection()
{
    if (!m_popupBox->IsShown() || !m_editor)
        return;
    const TCaret c = caret();
    // The items stay those of the last fill; typing on only moves the selection to the best match
    // for the text before the caret.
    m_popupBox->Select(m_popupBox->Content().BestItem(c.lines[c.line].left(c.column)));
}

void TDWSHelper::ShowArgHint()
{
    // Starts from a reset state, and leaves no outdated hint behind when one of the following
    // tests ends the call.
    HideArgHint();
    if (m_popupBox->IsShown() || !m_engine || !m_editor)
        return;
    const TCaret c = caret();
    if (!m_argHint->State().Prepare(*m_engine, c.lines, c.line, c.column))
        return;
    TPanelEx& panel = m_argHint->Panel();
    // The size comes first, since the position on the monitors is worked out from it.
    panel.resize(m_argHint->WantedSize());
    panel.move(popupPosition(panel.size()));
    panel.show();
}

void TDWSHelper::HideArgHint()
{
    m_argHint->Hide();
}

void TDWSHelper::UpdateArgHint()
{
    if (!m_argHint->IsShown() || !m_editor)
        return;
    const TCaret c = caret();
    if (!m_argHint->State().Update(c.lines, c.line, c.column)) {
        HideArgHint();
        return;
    }
    // The bold parameter moved: its width changes with it.
    m_argHint->Panel().resize(m_argHint->WantedSize());
    // A resize to the same size brings no repaint, yet another parameter may now be the bold one.
    m_argHint->Panel().update();
}

void TDWSHelper::startPopupTimer()
{
    // A timer already running is not restarted: with two dots 200 ms apart the list still opens
    // 500 ms after the first.
    if (!m_popupBox->IsShown() && m_autoPopup && !m_popupTimer.isActive())
        m_popupTimer.start();
}

bool TDWSHelper::eventFilter(QObject* watched, QEvent* event)
{
    // An event handed on by sendEvent passes through this filter again. Letting it by here is what
    // brings it to the editor; otherwise the filter would call itself without end.
    if (event == m_passing || !m_editor)
        return false;
    // An editor that is its own window is treated as the editor, not as the window.
    if (watched == m_form && watched != m_editor) {
        if (event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride)
            return formKey(static_cast<QKeyEvent*>(event));
        return false;
    }
    switch (event->type()) {
    case QEvent::FocusOut:
    case QEvent::Hide:
        HideCompletion();
        HideArgHint();
        return false;
    case QEvent::ShortcutOverride: {
        // Keys the list or the aids answer are no shortcuts of the window.
        auto* key = static_cast<QKeyEvent*>(event);
        const bool ctrlSpace = key->key() == Qt::Key_Space && key->modifiers().testFlag(Qt::ControlModifier);
        const QChar c = characterOf(key);
        const bool listKey = c == u'\r' || c == QChar(0x1b) || c == u' ' || isListNavigationKey(key->key());
        if (ctrlSpace || (m_popupBox->IsShown() && listKey)) {
            // Accepting the override makes Qt deliver the key as an ordinary KeyPress, which then
            // reaches editorKey.
            event->accept();
            return true;
        }
        return false;
    }
    case QEvent::KeyPress: return editorKey(watched, static_cast<QKeyEvent*>(event));
    case QEvent::MouseButtonPress: {
        const Qt::MouseButton button = static_cast<QMouseEvent*>(event)->button();
        if (button != Qt::LeftButton && button != Qt::RightButton && button != Qt::MiddleButton)
            return false;
        // The editor gets the click first, so the caret has moved by the time UpdateArgHint reads
        // it. True is returned because the event has already been delivered.
        m_passing = event;
        QCoreApplication::sendEvent(watched, event);
        m_passing = nullptr;
        HideCompletion();
        UpdateArgHint();
        return true;
    }
    default: return false;
    }
}

bool TDWSHelper::formKey(QKeyEvent* event)
{
    // An Esc that reaches the window while the list is shown closes only the
    // list, never the window.
    if (event->key() != Qt::Key_Escape || !m_popupBox->IsShown())
        return false;
    // The override comes before the key press. Closing the list on the override would let the
    // press find no list, and the Esc would go on to the window.
    if (event->type() == QEvent::KeyPress)
        HideCompletion();
    event->accept();
    return true;
}

// The key rows run first, then the character rows unless a key row answered
// the event; the editor gets the event once, either handed to it here before
// an action that must see its effect, or by returning false.
bool TDWSHelper::editorKey(QObject* receiver, QKeyEvent* event)
{
    // Makes a second pass do nothing. Enter without a list is passed in the key rows and again in
    // the character row for '\r', but the editor gets one line break.
    bool passed = false;
    const auto pass = [&] {
        if (passed)
            return;
        passed = true;
        m_passing = event;
        QCoreApplication::sendEvent(receiver, event);
        m_passing = nullptr;
    };
    // Taken once on entry, so all rows judge the key by what was on screen when it came, even
    // after an action has closed the list.
    const bool listShown = m_popupBox->IsShown();
    const bool ctrl = event->modifiers().testFlag(Qt::ControlModifier);
    const bool shift = event->modifiers().testFlag(Qt::ShiftModifier);

    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (!listShown) {
            pass();
            m_popupTimer.stop();
        }
        UpdateArgHint();
        break;
    case Qt::Key_Space:
        // Only Ctrl+Shift+Space ends here; all other uses of Space are decided in the character
        // rows.
        if (ctrl && shift) {
            ShowArgHint();
            return true;
        }
        break;
    case Qt::Key_Left:
    case Qt::Key_Right:
        // The caret leaves the place the list was made for, so the list goes before the editor
        // moves it.
        HideCompletion();
        pass();
        UpdateArgHint();
        return true;
    default:
        if (!isListNavigationKey(event->key()))
            break;
        if (listShown) {
            // The key goes to the list instead of the editor: the selection moves and the caret
            // stays.
            QCoreApplication::sendEvent(&m_popupBox->List(), event);
            return true;
        }
        m_popupTimer.stop();
        pass();
        UpdateArgHint();
        return true;
    }

    const QChar c = characterOf(event);
    // Nothing has been passed for such a key, so the editor receives it through the normal
    // delivery.
    if (c.isNull())
        return passed;
    switch (c.unicode()) {
    case '\r':
    case 0x1b:
        if (listShown) {
            if (c == u'\r')
                AcceptCompletion();
            else
                HideCompletion();
        } else {
            pass();
        }
        UpdateArgHint();
        return true;
    case ' ':
        // The blank itself is swallowed. Ctrl+Space with the list open comes here too and accepts
        // the selection.
        if (listShown) {
            AcceptCompletion();
            return true;
        }
        if (ctrl && !shift) {
            ShowCompletion(true);
            return true;
        }
        return passed;
    case '(':
    case '[':
        // The bracket must be in the text before the hint looks for the call around the caret.
        pass();
        ShowArgHint();
        return true;
    case '.':
        pass();
        startPopupTimer();
        return true;
    case '=':
        pass();
        m_popupTimer.stop();
        return true;
    default:
        // Letters, commas, closing brackets and Backspace end here. The timer keeps running: when
        // "x.na" is typed within 500 ms, the list opens with its selection judged by the text up
        // to "na".
        pass();
        SyncSelection();
        UpdateArgHint();
        return true;
    }
}
