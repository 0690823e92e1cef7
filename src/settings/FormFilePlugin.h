#pragma once

#include "FilePluginQuery.h"
#include "Global.h"

#include <QWidget>

#include <memory>

class QAction;
class QComboBox;
class QMenu;
class QTabWidget;
class QsciScintilla;
class TEditorSearch;
class TV730Config;

// "Обращение к функциям (плагинам)": a request text sent to a numbered
// plug-in function, the answer and the exchange's statistics in three
// editors, the request templates as the request editor's menu, and search,
// replace and saving of the answer.
class TfrmFilePlugin final : public QWidget, public IChildFormCommands
{
    Q_OBJECT

public:
    explicit TfrmFilePlugin(TV730Config& config, QWidget* owner = nullptr);
    ~TfrmFilePlugin() override;

    TFilePluginQuery& Query() { return m_query; }
    QComboBox* ComboBoxPlugin() const { return m_function; }
    QTabWidget* RzPageControl1() const { return m_pages; }
    QsciScintilla* SynEditReq() const { return m_request; }
    QsciScintilla* txtFile() const { return m_answer; }
    QsciScintilla* SynEditStat() const { return m_statistics; }
    QMenu* mnuFileEditor() const { return m_answerMenu; }
    // The request editor's menu: the templates of the chosen function, or
    // null for a function without any.
    QMenu* RequestMenu() const { return m_requestMenu; }
    QAction* Action(const QString& name) const;
    TEditorSearch& Search() const { return *m_search; }

    // Sends the request; true when an answer came.
    bool SendRequest();
    // "Сохранить...": asks for a file until the answer is written or the
    // dialog is cancelled.
    void SaveAnswer();

    // IChildFormCommands: both send the request again.
    void Refresh() override { SendRequest(); }
    void Write() override { SendRequest(); }
    void SaveAs(TChildSaveFormat) override {}
    void Print() override {}
    void Preview() override {}

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    QsciScintilla* makeEditor(const char* name, bool readOnly);
    void buildTemplateMenus();
    void buildAnswerMenu();
    QAction* addItem(QMenu* menu, const char* name, const QString& caption, const QKeySequence& shortcut = {});
    void chooseFunction();
    void setRequest(const QString& text);

    TFilePluginQuery m_query;
    QComboBox* m_function;
    QTabWidget* m_pages;
    QsciScintilla* m_request;
    QsciScintilla* m_answer;
    QsciScintilla* m_statistics;
    QMenu* m_archiveMenu;
    QMenu* m_relayMenu;
    QMenu* m_requestMenu = nullptr;
    QMenu* m_answerMenu;
    QAction* m_autoScroll;
    std::unique_ptr<TEditorSearch> m_search;
};

// A new window of the current configuration; null without one.
QWidget* OpenFilePlugin();
