/*
 * Sends a request text to the function named in a combo box and shows what comes back in separate
 * editors. The function's number selects the template menu of the request editor, and a chosen
 * template rewrites the request text. SendRequest hands function and text to the query object,
 * then uses its outcome to decide which page comes forward. The query object is a member that may
 * still be waiting for an answer when the user closes the window, so closing is refused while it
 * is busy.
 */
#include "FormFilePlugin.h"

#include "ChildCloseRule.h"
#include "EditorSearch.h"
#include "FileDialogs.h"
#include "Globalv.h"
#include "MessageBoxes.h"
#include "ScintillaText.h"
#include "StatisticsLexer.h"
#include "V730ErrorBox.h"
#include "V730Exception.h"

#include <Qsci/qscilexerhtml.h>
#include <Qsci/qscilexerproperties.h>
#include <Qsci/qsciscintilla.h>

#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

QFont editorFont()
{
    QFont font(QStringLiteral("Courier New"));
    font.setStyleHint(QFont::TypeWriter);
    font.setPointSize(10);
    return font;
}

// A lexer draws with its own fonts: they keep the editor's face.
void setLexer(QsciScintilla& editor, QsciLexer* lexer)
{
    const QFont font = editorFont();
    lexer->setDefaultFont(font);
    // Scintilla styles are numbered, and a lexer returns an empty description for the numbers it
    // does not use, so those are skipped. Only bold and italic are taken over from the lexer's own
    // font: face and size stay the same in each style, and the colours are left alone.
    for (int style = 0; style <= QsciScintillaBase::STYLE_MAX; ++style) {
        if (lexer->description(style).isEmpty())
            continue;
        QFont styled = font;
        styled.setBold(lexer->defaultFont(style).bold());
        styled.setItalic(lexer->defaultFont(style).italic());
        lexer->setFont(styled, style);
    }
    editor.setLexer(lexer);
}

// The statistics editor is read-only for the user, not for the window.
void showStatistics(QsciScintilla& editor, const QString& text)
{
    // Scintilla refuses changes made by the program as well while a document is read-only, so the
    // flag has to be lifted around the update.
    editor.setReadOnly(false);
    SetScintillaText(editor, text);
    editor.setReadOnly(true);
}

} // namespace

TfrmFilePlugin::TfrmFilePlugin(TV730Config& config, QWidget* owner)
    : QWidget(owner),
      m_query(config),
      m_function(new QComboBox),
      m_pages(new QTabWidget),
      m_archiveMenu(new QMenu(this)),
      m_relayMenu(new QMenu(this)),
      m_answerMenu(new QMenu(this))
{
    setObjectName(QStringLiteral("frmFilePlugin"));
    setWindowTitle(QStringLiteral("Обращение к функциям (плагинам)"));
    setMinimumSize(285, 280);
    resize(640, 480);
    m_function->setObjectName(QStringLiteral("ComboBoxPlugin"));
    // Being editable, the box accepts functions beyond the two listed, so its text and not its
    // index identifies the function throughout.
    m_function->setEditable(true);
    m_function->addItems({QStringLiteral("0 - Выборка из архивов"), QStringLiteral("1 - Управление нагрузкой")});
    m_function->setMinimumContentsLength(24);
    m_pages->setObjectName(QStringLiteral("RzPageControl1"));

    m_request = makeEditor("SynEditReq", false);
    m_answer = makeEditor("txtFile", false);
    m_statistics = makeEditor("SynEditStat", true);
    // Each lexer gets its editor as parent because setLexer does not take ownership. The editors
    // themselves are made without a parent and pass to the tab widget when they are added as
    // pages.
    setLexer(*m_request, new QsciLexerProperties(m_request));
    setLexer(*m_answer, new QsciLexerHTML(m_answer));
    setLexer(*m_statistics, new TStatisticsLexer(m_statistics));
    m_pages->addTab(m_request, QStringLiteral("Запрос"));
    m_pages->addTab(m_answer, QStringLiteral("Ответ"));
    m_pages->addTab(m_statistics, QStringLiteral("Статистика"));

    auto* toolbar = new QHBoxLayout;
    toolbar->setContentsMargins(6, 4, 6, 4);
    toolbar->addWidget(new QLabel(QStringLiteral("Функция")));
    toolbar->addWidget(m_function);
    toolbar->addStretch(1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(toolbar);
    layout->addWidget(m_pages, 1);

    buildTemplateMenus();
    buildAnswerMenu();
    // The search works on the answer editor only, which must exist by now. The menu handlers built
    // just before read m_search when they are triggered, so creating it after them is fine.
    m_search = std::make_unique<TEditorSearch>(*m_answer, *this);
    m_request->setContextMenuPolicy(Qt::CustomContextMenu);
    // The menu pointer is read at each click, so the handler follows chooseFunction without being
    // reconnected. Null means the function has no templates, and nothing opens.
    connect(m_request, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        if (m_requestMenu)
            m_requestMenu->popup(m_request->mapToGlobal(at));
    });
    m_answer->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_answer, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { m_answerMenu->popup(m_answer->mapToGlobal(at)); });
    connect(m_function, &QComboBox::currentTextChanged, this, &TfrmFilePlugin::chooseFunction);
    // SendRequest has no try block of its own; errors that the query reports arrive here with
    // their context text.
    m_query.SetErrorReporter([this](const QString& context, std::exception& error) {
        ShowV730Error(this, error, context);
    });
    m_function->setCurrentIndex(0);
    // Index 0 can already be current after the items were added, and then setCurrentIndex sends no
    // signal. The direct call sets the request menu in either case, and it needs the template
    // menus built above.
    chooseFunction();
}

// Defined here and not in the header because destroying the unique_ptr needs the complete
// TEditorSearch, which the header only declares.
TfrmFilePlugin::~TfrmFilePlugin() = default;

QsciScintilla* TfrmFilePlugin::makeEditor(const char* name, bool readOnly)
{
    auto* editor = new QsciScintilla;
    editor->setObjectName(QString::fromLatin1(name));
    editor->setUtf8(true);
    editor->setFont(editorFont());
    editor->setReadOnly(readOnly);
    editor->setEolMode(QsciScintilla::EolWindows);
    // The horizontal bar follows the longest line instead of a fixed width.
    editor->SendScintilla(QsciScintillaBase::SCI_SETSCROLLWIDTH, 1UL);
    editor->SendScintilla(QsciScintillaBase::SCI_SETSCROLLWIDTHTRACKING, 1UL);
    for (int margin = 0; margin < editor->margins(); ++margin)
        editor->setMarginWidth(margin, 0);
    return editor;
}

QAction* TfrmFilePlugin::addItem(QMenu* menu, const char* name, const QString& caption, const QKeySequence& shortcut)
{
    QAction* action = menu->addAction(caption);
    action->setObjectName(QString::fromLatin1(name));
    action->setShortcut(shortcut);
    return action;
}

QAction* TfrmFilePlugin::Action(const QString& name) const
{
    // The request menu is not listed because it only points to one of the first two. Names must be
    // unique across the three menus, since the first match wins; an unknown name gives null.
    for (const QMenu* menu : {m_archiveMenu, m_relayMenu, m_answerMenu})
        if (QAction* action = menu->findChild<QAction*>(name))
            return action;
    return nullptr;
}

void TfrmFilePlugin::setRequest(const QString& text)
{
    SetScintillaText(*m_request, text);
}

void TfrmFilePlugin::buildTemplateMenus()
{
    using TArchive = TFilePluginQuery::TArchiveTemplate;
    using TRelay = TFilePluginQuery::TRelayTemplate;
    m_archiveMenu->setObjectName(QStringLiteral("mnuReqTemplate"));
    m_archiveMenu->addAction(QStringLiteral("Шаблоны запросов с выборкой из архивов"))->setEnabled(false);
    m_archiveMenu->addSeparator();
    const std::tuple<const char*, const char*, TArchive> archives[] = {
        {"N6", "Все \"текущие\" данные по всем устройствам", TArchive::Current},
        {"N8", "Данные по всем устройствам за \"вчера\"", TArchive::Yesterday},
        {"N9", "Данные по всем устройствам за \"сегодня\"", TArchive::Today},
        {"N10", "Данные по всем устройствам за все время из всех архивов", TArchive::All},
    };
    for (const auto& [name, caption, which] : archives) {
        if (which == TArchive::All)
            m_archiveMenu->addSeparator();
        // The request is built at the click, so the time passed is that of the choice, not of the
        // window's creation. The variable is copied under its own name because C++17 does not let
        // a lambda capture a structured binding directly.
        connect(addItem(m_archiveMenu, name, QString::fromUtf8(caption)), &QAction::triggered, this,
                [this, which = which] { setRequest(TFilePluginQuery::ArchiveTemplate(which, TDateTime::Now())); });
    }

    m_relayMenu->setObjectName(QStringLiteral("mnuReqRelay"));
    m_relayMenu->addAction(QStringLiteral("Шаблоны управления нагрузкой"))->setEnabled(false);
    m_relayMenu->addSeparator();
    const std::tuple<const char*, const char*, TRelay> relays[] = {
        {"N13", "Включить нагрузку по серийному номеру", TRelay::OnBySerial},
        {"N14", "Выключить нагрузку по серийному номеру", TRelay::OffBySerial},
        {"N16", "Включить нагруку по имени сигнала", TRelay::OnBySignal},
        {"N17", "Выключить нагруку по имени сигнала", TRelay::OffBySignal},
    };
    for (const auto& [name, caption, which] : relays) {
        if (which == TRelay::OnBySignal)
            m_relayMenu->addSeparator();
        connect(addItem(m_relayMenu, name, QString::fromUtf8(caption)), &QAction::triggered, this,
                [this, which = which] { setRequest(TFilePluginQuery::RelayTemplate(which)); });
    }
    m_relayMenu->addSeparator();
    // Unlike the templates, which replace the whole request, this passes the editor's present text
    // through AppendTtl and puts the result back.
    connect(addItem(m_relayMenu, "TTL1",
                    QStringLiteral("Добавить к запросу TTL (время исоплнения команды, в секундах)")),
            &QAction::triggered, this,
            [this] { setRequest(TFilePluginQuery::AppendTtl(ScintillaText(*m_request))); });
}

void TfrmFilePlugin::buildAnswerMenu()
{
    m_answerMenu->setObjectName(QStringLiteral("mnuFileEditor"));
    QAction* copy = addItem(m_answerMenu, "mnuCopy", QStringLiteral("Копировать"), QKeySequence(Qt::CTRL | Qt::Key_C));
    QAction* cut = addItem(m_answerMenu, "mnuCut", QStringLiteral("Вырезать"), QKeySequence(Qt::CTRL | Qt::Key_X));
    QAction* paste = addItem(m_answerMenu, "mnuPast", QStringLiteral("Вставить"), QKeySequence(Qt::CTRL | Qt::Key_V));
    m_answerMenu->addSeparator();
    QAction* find = addItem(m_answerMenu, "mnuFind", QStringLiteral("Найти"), QKeySequence(Qt::CTRL | Qt::Key_F));
    QAction* next = addItem(m_answerMenu, "mnuFindNext", QStringLiteral("Найти следующее"), QKeySequence(Qt::Key_F3));
    QAction* previous = addItem(m_answerMenu, "mnuFindPrev", QStringLiteral("Найти предыдущее"),
                                QKeySequence(Qt::SHIFT | Qt::Key_F3));
    QAction* replace = addItem(m_answerMenu, "mnuReplace", QStringLiteral("Заменить"),
                               QKeySequence(Qt::CTRL | Qt::Key_R));
    m_answerMenu->addSeparator();
    QAction* save = addItem(m_answerMenu, "N3", QStringLiteral("Сохранить..."));
    m_answerMenu->addSeparator();
    m_autoScroll = addItem(m_answerMenu, "N2", QStringLiteral("Автопрокрутка вниз"));
    m_autoScroll->setCheckable(true);
    // Adding the actions to the editor makes their shortcuts work while the menu is closed. The
    // context limits them to when the answer editor has the focus, so Ctrl+C or Ctrl+V in another
    // editor does not trigger them. The loop must come after the last item, as an action added
    // later would miss both settings.
    for (QAction* action : m_answerMenu->actions()) {
        action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        m_answer->addAction(action);
    }
    connect(copy, &QAction::triggered, m_answer, &QsciScintilla::copy);
    connect(cut, &QAction::triggered, m_answer, &QsciScintilla::cut);
    connect(paste, &QAction::triggered, m_answer, &QsciScintilla::paste);
    connect(find, &QAction::triggered, this, [this] { m_search->ShowDialog(false); });
    connect(replace, &QAction::triggered, this, [this] { m_search->ShowDialog(true); });
    connect(next, &QAction::triggered, this, [this] { m_search->SearchAgain(false); });
    connect(previous, &QAction::triggered, this, [this] { m_search->SearchAgain(true); });
    connect(save, &QAction::triggered, this, &TfrmFilePlugin::SaveAnswer);
    connect(m_answerMenu, &QMenu::aboutToShow, this, [this, copy, cut] {
        copy->setEnabled(m_answer->hasSelectedText());
        cut->setEnabled(m_answer->hasSelectedText());
    });
}

void TfrmFilePlugin::chooseFunction()
{
    // The number parsed from the text decides, so a typed entry works as well as a listed one.
    // Number 0 gives the archive templates and 1 the load control templates; with anything else
    // the request editor has no menu.
    switch (TFilePluginQuery::GetFunctionNumber(m_function->currentText())) {
    case 0:
        m_requestMenu = m_archiveMenu;
        break;
    case 1:
        m_requestMenu = m_relayMenu;
        break;
    default:
        m_requestMenu = nullptr;
        break;
    }
}

bool TfrmFilePlugin::SendRequest()
{
    // Both result editors are emptied before sending, so an earlier answer cannot be taken for the
    // result of this request.
    showStatistics(*m_statistics, {});
    SetScintillaText(*m_answer, {});
    const bool answered = m_query.SendRequest(m_function->currentText(), ScintillaText(*m_request));
    // Written before the outcome is examined, so the statistics are current in all three cases.
    showStatistics(*m_statistics, m_query.Statistics().join(QStringLiteral("\r\n")));
    // A request that was not sent leaves the user on the present page. A failed one brings the
    // statistics forward from whichever page is open. In both cases the answer editor stays empty,
    // and only an answer goes on past the switch.
    switch (m_query.Outcome()) {
    case TFilePluginQuery::TOutcome::NotSent:
        return answered;
    case TFilePluginQuery::TOutcome::Failed:
        m_pages->setCurrentWidget(m_statistics);
        return answered;
    case TFilePluginQuery::TOutcome::Answered:
        break;
    }
    SetScintillaText(*m_answer, m_query.Answer());
    if (m_autoScroll->isChecked()) {
        const int last = m_answer->lines() - 1;
        m_answer->setCursorPosition(last, m_answer->lineLength(last));
        m_answer->ensureLineVisible(last);
    }
    // Only a user still on the request page is moved to the answer; one who is reading the
    // statistics stays there.
    if (m_pages->currentWidget() == m_request)
        m_pages->setCurrentWidget(m_answer);
    return answered;
}

void TfrmFilePlugin::SaveAnswer()
{
    TFileDialogOptions options;
    options.Open = false;
    options.DefaultExt = QStringLiteral("txt");
    options.Filter = QStringLiteral("*.txt|*.txt|Все файлы (*.*)|*.*");
    // The suggested name is made once, from the current time and the function's number. The
    // variable then carries the user's choice, so after a failed write the dialog starts from the
    // path last tried.
    QString path = TFilePluginQuery::SaveName(TDateTime::Now(),
                                              TFilePluginQuery::GetFunctionNumber(m_function->currentText()));
    // Two ways lead out: cancelling the dialog, or the return after a successful write. A failed
    // write shows its error and asks again, so the answer is not lost to a bad path.
    while (ExecuteFileDialog(this, options, path)) {
        try {
            TFilePluginQuery::SaveAnswer(path, ScintillaText(*m_answer));
            ShowInfoMessage(QStringLiteral("Файл успешно сохранене на диске.\r\n\r\n\"") + path + u'"');
            return;
        } catch (std::exception& error) {
            ShowV730Error(this, error,
                          QStringLiteral("Сохраните файл под другим именем или в другом месте,\r\nт.к. не удалось "
                                         "сохранить файл на диске.\r\n\r\n\"") +
                              path + QStringLiteral("\"\r\n\r\nСообщение Windows об ошибке:\r\n") +
                              ExceptionMessage(error));
        }
    }
}

// Busy is tested first, so during a wait the close is refused without consulting
// MayCloseChildWindow. Closing then could destroy the query object while its own call is still
// running.
void TfrmFilePlugin::closeEvent(QCloseEvent* event)
{
    // The facade waits for the answer in a loop of its own: the window
    // must outlive it.
    if (m_query.Busy() || !MayCloseChildWindow(true, false, {})) {
        event->ignore();
        return;
    }
    event->accept();
}

QWidget* OpenFilePlugin()
{
    // The constructor takes the configuration by reference, so a missing one has to be caught
    // before it is dereferenced.
    if (CurrentConfig == nullptr)
        return nullptr;
    auto* window = new TfrmFilePlugin(*CurrentConfig);
    // The window has no owner at this point and deletes itself once a close is accepted, so a
    // caller must not count on the pointer after that.
    window->setAttribute(Qt::WA_DeleteOnClose);
    return window;
}
