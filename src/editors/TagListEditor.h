#pragma once

#include "TagTreeModel.h"
#include "WQTagInfoList.h"

#include <QString>
#include <QStringList>

#include <exception>
#include <functional>
#include <memory>
#include <vector>

class TV730Config;

// The logic of the tag list window in its two modes: the signal list with
// its on/off ticks, descriptions, default values, user signals and pair
// conversions (tag-list mode), or the calculated and logic signals
// (calculation mode). The per-signal cells live in the columns it adds to
// the tag tree; every edit stays there and in the records until
// WriteToConfig hands them to the model and saves the configuration.
class TTagListEditor
{
public:
    enum TMode
    {
        kTagListMode = 0,
        kCalcMode = 1,
    };

    // Joins the IDs of operands X and Y in the operands cell.
    static constexpr char16_t kOperandSeparator = u'\u00A6';

    struct TColumnSpec
    {
        int Column = -1;
        QString Caption;
        // Pixels; -1 for "60 % of the tree's width"; 0 for the view's own.
        int Width = 0;
        bool Hidden = false;
    };

    // A default value a pick list offers: the value stored, the text shown.
    struct TPickItem
    {
        QString Value;
        QString Text;
    };

    TTagListEditor(TV730Config& config, TTagTreeModel& model, int mode);
    ~TTagListEditor();
    TTagListEditor(const TTagListEditor&) = delete;
    TTagListEditor& operator=(const TTagListEditor&) = delete;

    bool CalcMode() const { return m_mode == kCalcMode; }
    QString Caption() const;
    TWQTagInfoList& Records() { return *m_records; }
    TTagTreeModel& Model() { return m_model; }
    const std::vector<TColumnSpec>& Columns() const { return m_columns; }

    // Calculation mode's columns (-1 in tag-list mode) ...
    int colFunction = -1;
    int colOperands = -1;
    int colFormula = -1;
    int colA = -1;
    int colB = -1;
    // ... and tag-list mode's (-1 in calculation mode).
    int colConversion = -1;
    int colOnId = -1;
    int colOn = -1;
    int colOffId = -1;
    int colOff = -1;
    int colDelay = -1;

    // The combo items in the order they are offered, and their texts.
    static QStringList FunctionCodes();
    static QString FunctionText(const QString& code);
    static QStringList ConversionCodes();
    static QString ConversionText(const QString& code);

    // Reads the signals and rules again (after the first load the tree is
    // not expanded anew); false after showing the failure.
    bool LoadFromConfig(bool reload);
    // The header: controller name and own description, and the load time.
    const QString& HeaderName() const { return m_headerName; }
    const QString& HeaderTime() const { return m_headerTime; }

    bool Modified() const { return m_modified; }
    void SetModified() { m_modified = true; }

    // The readable name of the signal of the ID as seen from the node's row;
    // "?X?" (with the letter given) when there is no such signal.
    QString SignalRefText(const TTagTreeNode& node, int tagId, QChar letter = {});
    void UpdateFormula(TTagTreeNode& node);
    // The row's function code, -1 without one.
    int FunctionCode(const TTagTreeNode& node) const;

    // The window's editing rule (after the frame's own).
    bool CanEdit(const TTagTreeNode& node, int column) const;
    // The default-value choices of a signal type; empty: a text editor.
    static std::vector<TPickItem> DefaultValueChoices(int typeIndex);
    // Whether a key typed into the default-value column stands.
    static bool AcceptsDefaultValueKey(int key, const QString& text);

    // The formula cell's buttons: 0 chooses X, 1 chooses Y. True when the
    // row changed.
    bool ChooseOperand(TTagTreeNode& node, int button);
    // The On (or Off) signal of a DDO or DDI row.
    bool ChooseOnOff(TTagTreeNode& node, bool on);

    // The popup's enabling.
    bool CanAdd(const TTagTreeNode* focused) const;
    bool CanDelete(const TTagTreeNode* focused) const;
    // A user signal of the type beside the focused node; its node, or null
    // when there is no device to put it in.
    TTagTreeNode* AddUserSignal(TTagTreeNode* focused, int typeIndex);
    // Marks the focused user signal deleted and drops its node; returns the
    // node the focus goes to (null for none).
    TTagTreeNode* DeleteUserSignal(TTagTreeNode* node);

    // Stores every edit in the model and saves the configuration; raises
    // "Заданы не все операнды", or that a rule's subsystem is missing, before
    // storing anything (focusing the row), and "Не удалось записать
    // изменения" when the configuration could not be saved.
    void WriteToConfig();
    // Refresh: everything is read again from the controller.
    void Refresh();
    // "Убрать изменения": the edits are dropped, the model is kept.
    void CancelEdits() { LoadFromConfig(true); }

    // Hooks of the window; all optional.
    // Shows the list in the tree (without it: the model is rebuilt).
    std::function<void(TWQTagInfoList* list)> ShowList;
    std::function<void()> ExpandAll;
    // The signal choice dialog over the switched-on signals: preselects the
    // record's signal, and on OK copies the chosen one into it.
    std::function<bool(TWQTagInfo& record, const std::function<bool(TWQTagInfo&)>& filter)> ChooseTag;
    // "Недопустимый операнд".
    std::function<void(const QString& text)> ShowError;
    std::function<void(std::exception& error, const QString& context)> ShowLoadError;
    // Ends the in-place edit, focuses a cell, opens the description editor.
    std::function<void()> EndEdit;
    std::function<void(TTagTreeNode* node, int column)> FocusCell;
    std::function<void(TTagTreeNode* node)> EditDescription;

private:
    void addColumns();
    void addColumn(int& column, const QString& caption, int width, bool editable, bool hidden = false);
    void hookModel();
    bool ownsRow(const TWQTagInfo& record) const;
    TTagTreeNode& rowOf(TWQTagInfo& record);
    QString cell(const TTagTreeNode& node, int column) const;
    void setCell(TTagTreeNode& node, int column, const QString& text);
    void normaliseRow(TTagTreeNode& node, const QString& function);

    void showCalcRules();
    void showLogicRules();
    void showPairConversions();
    [[noreturn]] void refuseRow(TTagTreeNode& row, int column, const QString& text);
    // A row whose rule has no subsystem to go to stops the write: the rule
    // would be lost while the write reports success.
    void checkRuleSubSystems();
    void storeCalcRules();
    void storePairConversions();
    QString nameOfId(int tagId);
    std::vector<TTagTreeNode*> signalRows();

    TV730Config& m_config;
    TTagTreeModel& m_model;
    const int m_mode;
    std::unique_ptr<TWQTagInfoList> m_records;
    // Stand-in rows of the records no tree node shows; rebuilt on demand.
    std::vector<std::unique_ptr<TTagTreeNode>> m_hiddenRows;
    std::vector<TColumnSpec> m_columns;
    bool m_modified = false;
    quint64 m_addedCount = 0;
    QString m_headerName;
    QString m_headerTime;
};
