/*
 * Builds and runs the mass update window: a start page with a warning, and a main page with one
 * tab for the controller list and one for the script editor, each above its own log pane. Toolbar
 * and menu actions go to the presenter, which works on the window through IMassUpdateView;
 * ShowState copies the state of presenter and model onto the controls. The model writes log lines
 * through function hooks and shares its focused row with the list. The pages must exist before the
 * presenter, the search and the script helper are made, and a close during a run is finished only
 * after the run returns.
 */
#include "FormMassUpdate.h"

#include "DWSHelpTool.h"
#include "FormFileEdit.h"
#include "MassUpdateModel.h"
#include "MassUpdateSearch.h"
#include "WindowRegistry.h"

#include <QAction>
#include <QCloseEvent>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QSplitter>
#include <QStackedWidget>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTabBar>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>
#include <Qsci/qscilexerpascal.h>
#include <Qsci/qsciscintilla.h>

namespace {

// Side of the toolbar and state pictures in pixels. The marks in MassUpdateStateIcon are drawn at
// fixed points for a square of 16 and do not scale with this value.
constexpr int kIconSize = 16;

// The state picture in front of the controller's name.
class TStateDelegate final : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        // The base fills the option from the model first and the picture is laid over the result.
        // The base's painting and size hint both go through this method, so the cell also makes
        // room for the picture.
        QStyledItemDelegate::initStyleOption(option, index);
        const QIcon icon = MassUpdateStateIcon(index.data(TMassUpdateModel::StateRole).toInt());
        if (icon.isNull())
            return;
        option->icon = icon;
        // The style draws the icon only when this flag is set.
        option->features |= QStyleOptionViewItem::HasDecoration;
        option->decorationSize = QSize(kIconSize, kIconSize);
    }
};

QAction* addButton(QToolBar* bar, const char* name, const QString& caption, const QString& hint,
                   QStyle::StandardPixmap pixmap)
{
    auto* action = bar->addAction(bar->style()->standardIcon(pixmap), caption);
    action->setObjectName(QString::fromLatin1(name));
    // The button's text is the caption as it stands, its dots included.
    action->setIconText(caption);
    action->setToolTip(hint);
    return action;
}

// A button that shows its picture alone, its text only as a hint.
QAction* addIconButton(QToolBar* bar, const char* name, const QString& hint, QStyle::StandardPixmap pixmap)
{
    // A QToolButton put in with addWidget keeps its own style, so it stays a bare picture even on
    // a bar that shows text beside its icons. Button and action share one object name, and a
    // lookup by type tells them apart.
    auto* action = new QAction(bar->style()->standardIcon(pixmap), hint, bar);
    action->setObjectName(QString::fromLatin1(name));
    action->setToolTip(hint);
    auto* button = new QToolButton(bar);
    button->setObjectName(QString::fromLatin1(name));
    button->setToolButtonStyle(Qt::ToolButtonIconOnly);
    button->setDefaultAction(action);
    bar->addWidget(button);
    return action;
}

QToolBar* pageToolBar(QWidget* page, const char* name)
{
    auto* bar = new QToolBar(page);
    bar->setObjectName(QString::fromLatin1(name));
    bar->setIconSize(QSize(kIconSize, kIconSize));
    bar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    return bar;
}

QLabel* addLabel(QToolBar* bar, const char* name, const QString& text)
{
    auto* label = new QLabel(text, bar);
    label->setObjectName(QString::fromLatin1(name));
    bar->addWidget(label);
    return label;
}

// A page of the toolbar above a split of a view over its log pane; the
// pane keeps its height when the window grows.
QSplitter* splitPage(QWidget* page, const char* name, QToolBar* bar, QWidget* upper, QWidget* pane)
{
    auto* splitter = new QSplitter(Qt::Vertical, page);
    splitter->setObjectName(QString::fromLatin1(name));
    splitter->addWidget(upper);
    splitter->addWidget(pane);
    splitter->setStretchFactor(0, 1);
    splitter->setStretchFactor(1, 0);
    // Starting sizes; the splitter spreads any difference from its real height by weight, 320 to
    // 140 being about seven parts to three.
    splitter->setSizes({320, 140});
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(bar);
    layout->addWidget(splitter, 1);
    return splitter;
}

QPlainTextEdit* logPane(QWidget* parent, const char* name, bool readOnly)
{
    auto* pane = new QPlainTextEdit(parent);
    pane->setObjectName(QString::fromLatin1(name));
    pane->setReadOnly(readOnly);
    pane->setLineWrapMode(QPlainTextEdit::NoWrap);
    pane->setFrameShape(QFrame::NoFrame);
    pane->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    pane->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    return pane;
}

// Moving the cursor to the end keeps the newest line in view even when the user has scrolled up,
// and it drops a selection made in the pane.
void appendLine(QPlainTextEdit* pane, const QString& line)
{
    pane->appendPlainText(line);
    pane->moveCursor(QTextCursor::End);
    pane->ensureCursorVisible();
}

QFont monospace(const QString& family)
{
    QFont font(family);
    font.setStyleHint(QFont::Monospace);
    font.setFixedPitch(true);
    // QFont only repeats what was asked for, while QFontInfo tells which font was really matched.
    // A missing family may be replaced by a proportional one, and then the system's fixed font is
    // taken.
    if (!QFontInfo(font).fixedPitch())
        font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    return font;
}

} // namespace

const QString TfrmMassUpdate::kClassName = QStringLiteral("TfrmMassUpdate");

// Draws the picture anew on each call. The undefined state gives a null icon, a running state one
// frame of the arc, and the rest a coloured disc with a mark; a state not named in the switch gets
// the red disc with the cross.
QIcon MassUpdateStateIcon(int state)
{
    QPixmap pixmap(kIconSize, kIconSize);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    // The box runs from 1.5 to 14.5, and the widest pen, 2.5, reaches 1.25 beyond it, so no stroke
    // is cut at the pixmap's edge.
    const QRectF box(1.5, 1.5, kIconSize - 3, kIconSize - 3);
    if (state >= kMassUpdateRunFirst && state <= kMassUpdateRunLast) {
        // Eight frames of a turning arc.
        painter.setPen(QPen(QColor(0xc0, 0xc0, 0xc0), 2));
        painter.drawEllipse(box);
        painter.setPen(QPen(QColor(0x00, 0x60, 0xc0), 2.5));
        // drawArc takes sixteenths of a degree, counted anticlockwise from three o'clock. Frame 0
        // starts at 90, twelve o'clock; frame 2 starts at 90 - 2 * 45 = 0, three o'clock. The span
        // of -90 runs a quarter turn clockwise, so neighbouring frames overlap by half.
        painter.drawArc(box, (90 - (state - kMassUpdateRunFirst) * 45) * 16, -90 * 16);
        return QIcon(pixmap);
    }
    QColor colour;
    switch (state) {
    case kMassUpdateUndefine: return {};
    case kMassUpdateOK: colour = QColor(0x00, 0xa0, 0x00); break;
    case kMassUpdateError: colour = QColor(0xe0, 0x90, 0x00); break;
    default: colour = QColor(0xd0, 0x00, 0x00); break;
    }
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    painter.drawEllipse(box);
    painter.setPen(QPen(Qt::white, 2));
    // The last branch draws the cross for the states that took the default colour above, so a
    // state added to the switch needs its own branch here too.
    if (state == kMassUpdateOK) {
        painter.drawPolyline(QPolygonF({QPointF(4.5, 8), QPointF(7, 10.5), QPointF(11.5, 5.5)}));
    } else if (state == kMassUpdateError) {
        painter.drawLine(QPointF(8, 4), QPointF(8, 9));
        painter.drawPoint(QPointF(8, 11.5));
    } else {
        painter.drawLine(QPointF(5, 5), QPointF(11, 11));
        painter.drawLine(QPointF(11, 5), QPointF(5, 11));
    }
    return QIcon(pixmap);
}

// Members are initialised in the order of their declaration, so m_host must be declared before
// m_model, which is built on it.
TfrmMassUpdate::TfrmMassUpdate(std::unique_ptr<IMassUpdateHost> host, QWidget* parent)
    : QWidget(parent), m_host(std::move(host)), m_model(std::make_unique<TMassUpdateModel>(*m_host))
{
    setObjectName(kClassName);
    resize(760, 520);

    RzToolbar3 = new QToolBar(this);
    RzToolbar3->setObjectName(QStringLiteral("RzToolbar3"));
    RzToolbar3->setIconSize(QSize(kIconSize, kIconSize));
    BtnNew = addIconButton(RzToolbar3, "BtnNew", QStringLiteral("Новое обновление"), QStyle::SP_FileIcon);
    BtnOpen = addIconButton(RzToolbar3, "BtnOpen", QStringLiteral("Открыть обновление"), QStyle::SP_DialogOpenButton);
    ActionSave = addIconButton(RzToolbar3, "ActionSave", QStringLiteral("Сохранить"), QStyle::SP_DialogSaveButton);
    ActionSave->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    // This context makes Ctrl+S work while the focus is inside a widget that holds the action. The
    // action is therefore added to the window itself; on its toolbar button alone it would miss
    // the focus in the editor.
    ActionSave->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    addAction(ActionSave);

    // One action serves both page toolbars, so enabling or disabling it once changes both buttons.
    // It has to exist before the page builders put it on their bars.
    ActionStop = new QAction(style()->standardIcon(QStyle::SP_BrowserStop), QStringLiteral("Остановить... "), this);
    ActionStop->setObjectName(QStringLiteral("ActionStop"));
    ActionStop->setIconText(ActionStop->text());
    ActionStop->setToolTip(QStringLiteral("Остановить... Выполнится не сразу, ожидайте..."));

    RzPageControlMain = new QStackedWidget(this);
    RzPageControlMain->setObjectName(QStringLiteral("RzPageControlMain"));
    buildStartPage();
    TabSheetMain = new QWidget;
    TabSheetMain->setObjectName(QStringLiteral("TabSheetMain"));
    RzPageControl1 = new QTabWidget(TabSheetMain);
    RzPageControl1->setObjectName(QStringLiteral("RzPageControl1"));
    auto* mainLayout = new QVBoxLayout(TabSheetMain);
    mainLayout->setContentsMargins(0, 0, 0, 0);
    mainLayout->addWidget(RzPageControl1);
    buildUpdatePage();
    buildScriptPage();
    // The stack becomes the parent of the two pages, which were made without one.
    RzPageControlMain->addWidget(TabSheetEmpty);
    RzPageControlMain->addWidget(TabSheetMain);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(RzToolbar3);
    layout->addWidget(RzPageControlMain, 1);

    // The presenter gets this window as its view and may touch the widgets, so it comes after both
    // pages are built.
    m_presenter = std::make_unique<TMassUpdatePresenter>(*m_model, static_cast<IMassUpdateView&>(*this));
    m_search = std::make_unique<TMassUpdateSearch>(*SynEditScpript, *this);
    DWSHelper = new TDWSHelper(this);
    DWSHelper->SetScript(&m_model->Engine());
    DWSHelper->SetEditor(SynEditScpript);
    // After the helper's filter, so that this one sees the keys first and
    // leaves Esc to an open completion list.
    SynEditScpript->installEventFilter(this);
    bindModel();

    connect(BtnNew, &QAction::triggered, this, [this] { m_presenter->BtnNewClick(); });
    connect(BtnOpen, &QAction::triggered, this, [this] { m_presenter->BtnOpenClick(); });
    // The action's enabled state is only as fresh as the last ShowState, so the presenter is asked
    // again before saving.
    connect(ActionSave, &QAction::triggered, this, [this] {
        if (m_presenter->SaveEnabled())
            m_presenter->SaveSettings();
    });
    // The stop does not take effect at once, as the hint tells the user, so the action is greyed
    // right here to show that the request was taken.
    connect(ActionStop, &QAction::triggered, this, [this] {
        m_presenter->ActionStopExecute();
        ActionStop->setEnabled(false);
    });
}

// The child widgets are deleted by the QWidget base, after the members have gone, so what they
// borrow from the members has to be released by hand here.
TfrmMassUpdate::~TfrmMassUpdate()
{
    // The helper, the editor's key filter and the list let go of the
    // engine, the search and the model before those are freed.
    delete DWSHelper;
    SynEditScpript->removeEventFilter(this);
    tlControllers->setModel(nullptr);
}

void TfrmMassUpdate::buildStartPage()
{
    TabSheetEmpty = new QWidget;
    TabSheetEmpty->setObjectName(QStringLiteral("TabSheetEmpty"));
    PanelInfo = new QWidget(TabSheetEmpty);
    PanelInfo->setObjectName(QStringLiteral("PanelInfo"));
    // RzPanelInfo is in no layout; eventFilter puts it in the middle at each resize of this panel.
    // The filter uses RzPanelInfo unchecked, so it must be made before the panel can get a resize
    // event.
    PanelInfo->installEventFilter(this);

    RzPanelInfo = new QFrame(PanelInfo);
    RzPanelInfo->setObjectName(QStringLiteral("RzPanelInfo"));
    RzPanelInfo->setFrameShape(QFrame::StyledPanel);
    Image1 = new QLabel(RzPanelInfo);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(32, 32));
    Image1->setAlignment(Qt::AlignTop);
    LabelInfo = new QLabel(QStringLiteral("Обратите внимание!\r\n\r\nВсю ответственность за проведение обновления "
                                          "несет оператор, выполняющий обновление!!!"),
                           RzPanelInfo);
    LabelInfo->setObjectName(QStringLiteral("LabelInfo"));
    LabelInfo->setWordWrap(true);
    RzToolbarButton1 = new QToolButton(RzPanelInfo);
    RzToolbarButton1->setObjectName(QStringLiteral("RzToolbarButton1"));
    RzToolbarButton1->setText(QStringLiteral("Открыть обновление"));
    RzToolbarButton1->setIcon(style()->standardIcon(QStyle::SP_DialogOpenButton));
    RzToolbarButton1->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // m_presenter is still null while the pages are built. The lambda reads it only at the click,
    // and the other connections of the page builders rely on the same.
    connect(RzToolbarButton1, &QToolButton::clicked, this, [this] { m_presenter->BtnOpenClick(); });
    auto* info = new QGridLayout(RzPanelInfo);
    info->addWidget(Image1, 0, 0, 2, 1);
    info->addWidget(LabelInfo, 0, 1);
    info->addWidget(RzToolbarButton1, 1, 1, Qt::AlignRight);
    RzPanelInfo->setFixedWidth(440);
    // With no layout around it nothing else would size the card, so the height is taken from what
    // its contents ask for.
    RzPanelInfo->setFixedHeight(RzPanelInfo->sizeHint().height());

    ToolBar1 = new QToolBar(TabSheetEmpty);
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    ToolBar1->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    ToolButtonEdit = addButton(ToolBar1, "ToolButtonEdit", QStringLiteral("Редактор..."), QStringLiteral("Редактор..."),
                               QStyle::SP_FileDialogContentsView);
    connect(ToolButtonEdit, &QAction::triggered, this, [this] { m_presenter->ToolButtonEditClick(); });

    auto* layout = new QVBoxLayout(TabSheetEmpty);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(PanelInfo, 1);
    layout->addWidget(ToolBar1);
}

void TfrmMassUpdate::buildUpdatePage()
{
    TabSheet1 = new QWidget;
    TabSheet1->setObjectName(QStringLiteral("TabSheet1"));
    RzToolbar1 = pageToolBar(TabSheet1, "RzToolbar1");
    BtnRunAll = addButton(RzToolbar1, "BtnRunAll", QStringLiteral("Обновить..."),
                          QStringLiteral("Запустить массовое обновление..."), QStyle::SP_MediaPlay);
    BtnRefresh = addButton(RzToolbar1, "BtnRefresh", QStringLiteral("Очистить"),
                           QStringLiteral("Очистить результаты обновлений."), QStyle::SP_DialogResetButton);
    RzToolbar1->addAction(ActionStop);
    BtnCheckedOnly = addIconButton(RzToolbar1, "BtnCheckedOnly", QStringLiteral("Показать все / только выбранные."),
                                   QStyle::SP_FileDialogListView);
    BtnCheckedOnly->setCheckable(true);
    addLabel(RzToolbar1, "Label2", QStringLiteral("  Попыток    "));
    RzSpinEditTries = new QSpinBox(RzToolbar1);
    RzSpinEditTries->setObjectName(QStringLiteral("RzSpinEditTries"));
    RzSpinEditTries->setRange(TMassUpdatePresenter::kMinTries, TMassUpdatePresenter::kMaxTries);
    // Set before valueChanged is connected below, as the handler would call the presenter, which
    // does not exist yet.
    RzSpinEditTries->setValue(TMassUpdatePresenter::kDefaultTries);
    RzToolbar1->addWidget(RzSpinEditTries);
    BtnRunSelected = addButton(RzToolbar1, "BtnRunSelected", QStringLiteral("Обновить один выбранный"),
                               QStringLiteral("Обновить один выбранный"), QStyle::SP_MediaSeekForward);

    tlControllers = new QTreeView;
    tlControllers->setObjectName(QStringLiteral("tlControllers"));
    tlControllers->setModel(m_model.get());
    tlControllers->setRootIsDecorated(false);
    // Tells the view to take one row's height for all, which spares measuring each row; a delegate
    // that gives rows different heights would have to drop this.
    tlControllers->setUniformRowHeights(true);
    tlControllers->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // The view does not own a delegate set on it, so the tree is made its parent to have it freed.
    tlControllers->setItemDelegateForColumn(TMassUpdateModel::ColName, new TStateDelegate(tlControllers));
    // The column settings need the header's sections, which are there only once the model is set.
    tlControllers->setColumnHidden(TMassUpdateModel::ColGUID, true);
    tlControllers->header()->setStretchLastSection(true);
    tlControllers->setColumnWidth(TMassUpdateModel::ColName, 200);
    tlControllers->setColumnWidth(TMassUpdateModel::ColProcess, 30);
    tlControllers->setColumnWidth(TMassUpdateModel::ColLink, 150);
    tlControllers->setColumnWidth(TMassUpdateModel::ColType, 90);
    tlControllers->setContextMenuPolicy(Qt::CustomContextMenu);

    PopupMenuTlControllers = new QMenu(this);
    PopupMenuTlControllers->setObjectName(QStringLiteral("PopupMenuTlControllers"));
    N3 = PopupMenuTlControllers->addAction(QStringLiteral("Отметить выбранные"));
    N3->setObjectName(QStringLiteral("N3"));
    N6 = PopupMenuTlControllers->addAction(QStringLiteral("Снять отметку с выбранных"));
    N6->setObjectName(QStringLiteral("N6"));
    N4 = PopupMenuTlControllers->addAction(QStringLiteral("Открыть журнал"));
    N4->setObjectName(QStringLiteral("N4"));
    PopupMenuTlControllers->addSeparator();
    NNxls = PopupMenuTlControllers->addAction(QStringLiteral("Экспорт в *.xls"));
    NNxls->setObjectName(QStringLiteral("NNxls"));
    // The position is in viewport coordinates, below the header. popup() returns at once, and the
    // connections below run the chosen command.
    connect(tlControllers, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        PopupMenuTlControllers->popup(tlControllers->viewport()->mapToGlobal(at));
    });
    connect(N3, &QAction::triggered, this, [this] { m_presenter->SetMarkOfSelected(true); });
    connect(N6, &QAction::triggered, this, [this] { m_presenter->SetMarkOfSelected(false); });
    connect(N4, &QAction::triggered, this, [this] { m_presenter->N4Click(); });
    connect(NNxls, &QAction::triggered, this, [this] { m_presenter->NNxlsClick(); });

    // This pane can be typed into, while the script's log is made read-only.
    MemoGeneral = logPane(this, "MemoGeneral", false);
    RzSplitter1 = splitPage(TabSheet1, "RzSplitter1", RzToolbar1, tlControllers, MemoGeneral);
    RzPageControl1->addTab(TabSheet1, QStringLiteral("Обновление"));

    connect(BtnRunAll, &QAction::triggered, this, [this] { m_presenter->BtnRunAllClick(); });
    // RunSelected also serves the script page's button; the caption handed over is all that
    // differs between the two calls.
    connect(BtnRunSelected, &QAction::triggered, this,
            [this] { m_presenter->RunSelected(BtnRunSelected->text()); });
    connect(BtnRefresh, &QAction::triggered, this, [this] { m_presenter->BtnRefreshClick(); });
    connect(BtnCheckedOnly, &QAction::triggered, this, [this] { m_presenter->BtnCheckedOnlyClick(); });
    connect(RzSpinEditTries, &QSpinBox::valueChanged, this, [this] { m_presenter->TriesEdited(); });
}

void TfrmMassUpdate::buildScriptPage()
{
    TabSheet2 = new QWidget;
    TabSheet2->setObjectName(QStringLiteral("TabSheet2"));
    RzToolbar2 = pageToolBar(TabSheet2, "RzToolbar2");
    BtnRunScript = addButton(RzToolbar2, "BtnRunScript", QStringLiteral("Запуск сценария для контроллера"),
                             QStringLiteral("Запуск сценария для контроллера"), QStyle::SP_MediaPlay);
    RzToolbar2->addAction(ActionStop);
    BtnUtilities = addButton(RzToolbar2, "BtnUtilities", QStringLiteral("Проверить сценарий"),
                             QStringLiteral("Проверить сценарий на ошибки."), QStyle::SP_DialogApplyButton);
    addLabel(RzToolbar2, "Label1", QStringLiteral("  Выбран контроллер:  "));
    LabelControllerName = addLabel(RzToolbar2, "LabelControllerName", TMassUpdatePresenter::kNothingFocused);

    // Has to come before splitPage, which places SynEditScpript in the splitter.
    buildEditor();
    MemoLogDWS = logPane(this, "MemoLogDWS", true);
    MemoLogDWS->setFont(monospace(QStringLiteral("Courier New")));
    RzSplitter2 = splitPage(TabSheet2, "RzSplitter2", RzToolbar2, SynEditScpript, MemoLogDWS);
    RzPageControl1->addTab(TabSheet2, QStringLiteral("Сценарий"));

    connect(BtnRunScript, &QAction::triggered, this, [this] { m_presenter->RunSelected(BtnRunScript->text()); });
    connect(BtnUtilities, &QAction::triggered, this, [this] { m_presenter->BtnUtilitiesClick(); });
    // Connected after both tabs are added: the first addTab already emits currentChanged, and the
    // presenter does not exist at that point.
    connect(RzPageControl1, &QTabWidget::currentChanged, this, [this](int index) {
        if (index == RzPageControl1->indexOf(TabSheet2))
            m_presenter->RzPageControl1TabClick();
    });
}

void TfrmMassUpdate::buildEditor()
{
    SynEditScpript = new QsciScintilla;
    SynEditScpript->setObjectName(QStringLiteral("SynEditScpript"));
    // Without UTF-8 the editor would convert its text to Latin-1 and lose Cyrillic letters.
    SynEditScpript->setUtf8(true);
    auto* lexer = new QsciLexerPascal(SynEditScpript);
    const QFont font = monospace(QStringLiteral("Courier New"));
    // Without a style number the font goes to all styles, so it must be set before the bold ones
    // below or it would undo them.
    lexer->setFont(font);
    const QColor navy(0x00, 0x00, 0x80);
    for (const int style : {QsciLexerPascal::Comment, QsciLexerPascal::CommentParenthesis, QsciLexerPascal::CommentLine})
        lexer->setColor(navy, style);
    // Reserved words bold in the text's colour, apart from the comments.
    QFont bold = font;
    bold.setBold(true);
    lexer->setColor(Qt::black, QsciLexerPascal::Keyword);
    lexer->setFont(bold, QsciLexerPascal::Keyword);
    lexer->setColor(QColor(0x00, 0x80, 0x00), QsciLexerPascal::Number);
    lexer->setColor(QColor(0x00, 0x80, 0x00), QsciLexerPascal::HexNumber);
    for (const int style : {QsciLexerPascal::SingleQuotedString, QsciLexerPascal::UnclosedString,
                            QsciLexerPascal::Character})
        lexer->setColor(QColor(0xff, 0x00, 0x00), style);
    lexer->setColor(QColor(0x00, 0x80, 0x80), QsciLexerPascal::Asm);
    lexer->setFont(bold, QsciLexerPascal::Asm);
    SynEditScpript->setLexer(lexer);

    SynEditScpript->setMarginType(0, QsciScintilla::NumberMargin);
    SynEditScpript->setMarginLineNumbers(0, true);
    // The margin is as wide as this sample text, so line numbers up to 99999 fit.
    SynEditScpript->setMarginWidth(0, QStringLiteral("00000"));
    SynEditScpript->setAutoIndent(true);
    SynEditScpript->setIndentationsUseTabs(false);
    // With no indentation width of its own set, the editor indents by the tab width; as tabs are
    // off, the Tab key gives one space.
    SynEditScpript->setTabWidth(1);
    // Alt with the mouse or the arrows selects a column; the caret may
    // stand after the end of a line. Text is dragged and dropped by the
    // editor itself.
    SynEditScpript->SendScintilla(QsciScintillaBase::SCI_SETRECTANGULARSELECTIONMODIFIER,
                                  static_cast<unsigned long>(QsciScintillaBase::SCMOD_ALT));
    SynEditScpript->SendScintilla(QsciScintillaBase::SCI_SETVIRTUALSPACEOPTIONS,
                                  static_cast<unsigned long>(QsciScintillaBase::SCVS_RECTANGULARSELECTION
                                                             | QsciScintillaBase::SCVS_USERACCESSIBLE));
    // The horizontal range starts at one pixel and tracking widens it to the longest line
    // displayed so far, so a short script cannot be scrolled far past its text.
    SynEditScpript->SendScintilla(QsciScintillaBase::SCI_SETSCROLLWIDTH, 1UL);
    SynEditScpript->SendScintilla(QsciScintillaBase::SCI_SETSCROLLWIDTHTRACKING, 1UL);
    // Text set from code through SetScriptText emits this signal as well, so ScriptEdited does not
    // stand for typing alone.
    connect(SynEditScpript, &QsciScintilla::textChanged, this, [this] { m_presenter->ScriptEdited(); });
}

// The hooks write to the widgets directly, so the model has to call them on the GUI thread.
void TfrmMassUpdate::bindModel()
{
    m_model->GeneralPaneLine = [this](const QString& line) { appendLine(MemoGeneral, line); };
    m_model->ScriptPaneLine = [this](const QString& line) { appendLine(MemoLogDWS, line); };
    m_model->ClearGeneralPane = [this] { MemoGeneral->clear(); };
    m_model->ClearScriptPane = [this] { MemoLogDWS->clear(); };
    // A reset drops the view's current row without a currentRowChanged signal, so FocusedRow still
    // holds the old row and can be restored. The view was connected first, in setModel, and has
    // finished its own reset by then.
    connect(m_model.get(), &QAbstractItemModel::modelReset, this, &TfrmMassUpdate::focusModelRow);
    connect(tlControllers->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) { m_model->FocusedRow = current.isValid() ? current.row() : -1; });
}

// Carries the model's focused row over to the list. A row outside the list, such as 5 when only 3
// rows are left, changes nothing, and FocusedRow keeps its value.
void TfrmMassUpdate::focusModelRow()
{
    const int row = m_model->FocusedRow;
    if (row < 0 || row >= m_model->rowCount())
        return;
    // Replaces the selection with this one whole row. The signal that follows writes the same row
    // back to FocusedRow, which does no harm.
    tlControllers->selectionModel()->setCurrentIndex(m_model->index(row, TMassUpdateModel::ColName),
                                                     QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

void TfrmMassUpdate::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Qt sends a show event each time the window reappears, but FormShow may run only once. The
    // flag is set before the call, so a show event raised from within FormShow does not start it
    // again.
    if (m_shown)
        return;
    m_shown = true;
    m_presenter->FormShow();
}

void TfrmMassUpdate::closeEvent(QCloseEvent* event)
{
    // The window is already hidden and its freeing arranged, so another close must neither ask the
    // presenter again nor let the window go early.
    if (m_closing) {
        event->ignore();
        return;
    }
    switch (m_presenter->FormClose()) {
    case TMassUpdateClose::Closed:
        event->accept();
        return;
    case TMassUpdateClose::Kept:
        event->ignore();
        return;
    case TMassUpdateClose::AfterRun:
        break;
    }
    // A script runs below this event: the window goes out of sight and is
    // freed once the run has returned.
    m_closing = true;
    event->ignore();
    // If there is a parent, it is the parent that is hidden and later freed, and this window with
    // it; the parent must therefore hold nothing that should live on.
    QWidget* frame = parentWidget() ? parentWidget() : this;
    frame->hide();
    // The hook is called by the model, which this window owns. deleteLater leaves the freeing to
    // the event loop, so the model is not destroyed in the middle of its own call.
    m_model->ClosedAfterRun = [frame] { frame->deleteLater(); };
}

// Keeps the model's Caption equal to the window title, whoever sets the title.
void TfrmMassUpdate::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::WindowTitleChange)
        m_model->Caption = windowTitle();
}

bool TfrmMassUpdate::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == PanelInfo && event->type() == QEvent::Resize)
        RzPanelInfo->move(TMassUpdatePresenter::CenteredPanelOrigin(PanelInfo->size(), RzPanelInfo->size()));
    // For the editor the answer of editorKey decides whether the key is swallowed. The panel's
    // resize above is only watched and still reaches the panel.
    if (watched == SynEditScpript)
        return editorKey(event);
    return QWidget::eventFilter(watched, event);
}

bool TfrmMassUpdate::editorKey(QEvent* event)
{
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::ShortcutOverride)
        return false;
    auto* key = static_cast<QKeyEvent*>(event);
    const int command = TMassUpdateSearch::CommandOfKey(key->key(), key->modifiers());
    // Command 0 is a key the search does not use. Both tests stand before the split by event type,
    // so that a key claimed at the ShortcutOverride is also handled at the KeyPress that follows.
    if (command == 0 || (command == kMassUpdateForgetSearch && DWSHelper->PopupBox().IsShown()))
        return false;
    if (event->type() == QEvent::ShortcutOverride) {
        // The key comes to the editor, not to a shortcut of the window.
        event->accept();
        return true;
    }
    m_search->ProcessUserCommand(command);
    return true;
}

QString TfrmMassUpdate::ScriptText() const
{
    return SynEditScpript->text();
}

void TfrmMassUpdate::SetScriptText(const QString& text)
{
    // This also empties the undo history, so undo cannot go back to the text before the call.
    SynEditScpript->setText(text);
}

int TfrmMassUpdate::TriesValue() const
{
    return RzSpinEditTries->value();
}

void TfrmMassUpdate::SetTriesValue(int tries)
{
    // The spin box pulls a value outside kMinTries to kMaxTries to the nearer bound. A value that
    // differs from the present one reaches TriesEdited just as a user's edit does; an equal one
    // does not.
    RzSpinEditTries->setValue(tries);
}

QList<int> TfrmMassUpdate::SelectedRows() const
{
    QList<int> rows;
    // Gives one index for each fully selected row, in no promised order; a caller that needs the
    // order of the list has to sort.
    for (const QModelIndex& index : tlControllers->selectionModel()->selectedRows())
        rows.append(index.row());
    return rows;
}

void TfrmMassUpdate::FocusList()
{
    tlControllers->setFocus();
}

// Sets the controls from the state of presenter and model and decides nothing itself, so it can be
// repeated freely. It reads m_presenter and so cannot be called from within the presenter's
// constructor.
void TfrmMassUpdate::ShowState()
{
    const TMassUpdatePresenter& state = *m_presenter;
    const bool enabled = m_model->ControlsAreEnabled();
    const bool editor = state.EditorLayout();

    RzToolbar3->setVisible(editor);
    RzToolbar3->setEnabled(enabled);
    ActionSave->setEnabled(state.SaveEnabled());
    RzPageControlMain->setCurrentWidget(state.MainPage() ? TabSheetMain : TabSheetEmpty);
    ToolBar1->setVisible(state.EditButtonShown());

    // In the viewer layout the script page cannot be reached at all.
    RzPageControl1->tabBar()->setVisible(editor);
    RzPageControl1->setTabVisible(RzPageControl1->indexOf(TabSheet2), editor);
    RzPageControl1->setDocumentMode(!editor);
    // With the tab bar hidden the user could not leave the script page, so the update page is
    // brought forward.
    if (!editor)
        RzPageControl1->setCurrentWidget(TabSheet1);

    for (QAction* action : {BtnRunAll, BtnRunSelected, BtnRunScript, BtnUtilities, BtnRefresh, BtnCheckedOnly})
        action->setEnabled(enabled);
    RzSpinEditTries->setEnabled(enabled);
    // Available only while the other controls are locked and no stop has been asked for, so it
    // stays grey from the click until the run ends.
    ActionStop->setEnabled(!enabled && !m_model->StopRequested());
    // Read-only rather than disabled, so the script can still be scrolled and copied during a run.
    SynEditScpript->setReadOnly(!enabled);
    // setChecked emits toggled but not triggered, so showing the state does not run
    // BtnCheckedOnlyClick again.
    BtnCheckedOnly->setChecked(state.ShowOnlyMarked());
    LabelControllerName->setText(state.ControllerLabel());
}

void TfrmMassUpdate::OpenLogViewer(const QString& path)
{
    // A local file: with the controller origin a path beginning with "/"
    // would be read from the controller.
    OpenFileViewer(path, QString(), TFileOrigin::PC);
}

// Each request makes a new host, which the new window owns. makeHost must therefore be callable
// many times and must not return null, since the constructor dereferences the host. The request
// itself is not read, and the window is returned without a parent.
void RegisterMassUpdateWindow(TWindowRegistry& windows, std::function<std::unique_ptr<IMassUpdateHost>()> makeHost)
{
    windows.RegisterWindowFactory(TfrmMassUpdate::kClassName,
                                  [makeHost = std::move(makeHost)](const TWindowRequest&) -> QWidget* {
                                      return new TfrmMassUpdate(makeHost());
                                  });
}
