/*
 * Keeps the rows of one typed configuration list (syncs, accounts, links, exports or modem pools)
 * apart from the nodes they come from, with a traits object supplying what differs between the
 * lists. Load copies each node into text cells plus a cloned parameter list; edits change these
 * copies and mark the editor modified. Write carries the rows, the deletions and the port copies
 * back into the configuration and saves it. Events bracket the row changes and announce when
 * parameter lists are about to be freed, so a view can let go of its pointers in time.
 */
#include "TypedListEditor.h"

#include "Globalv.h"
#include "V730Config.h"
#include "V730Exception.h"
#include "V730Links.h"
#include "V730ScalarProperties.h"
#include "V730TypeModels.h"
#include "V730TypedNodes.h"

namespace {

using Col = TTypedListColumn;

const QString kOne = QStringLiteral("1");
const QString kZero = QStringLiteral("0");
const QString kLinkName = QStringLiteral("linkname");

QString flag(bool value)
{
    return value ? kOne : kZero;
}

// The Id a section path ends with ("/links/cfg/3" gives "3").
QString lastPathElement(const QString& path)
{
    // A path without a slash comes back whole; one that ends in a slash gives an empty string.
    return path.section(u'/', -1);
}

// Shared by the sync and export lists, which both show a port.
const std::vector<Col> kNameBeforeType = {Col::Order,      Col::Enabled,  Col::Description, Col::Type, Col::Port,
                                          Col::OriginType, Col::ReadOnly, Col::Id,          Col::New,  Col::EmptyConfig};

} // namespace

TTypedListTraits SyncListTraits()
{
    TTypedListTraits traits;
    traits.Stem = QStringLiteral("colSyncs");
    traits.NamePrefix = QStringLiteral("Источник ");
    traits.WriteFailureText = QStringLiteral("Не удалось выполнить запись конфигурации.");
    traits.List = [](TV730Config& config) { return config.GetSyncs(); };
    traits.Columns = kNameBeforeType;
    traits.HasPort = true;
    return traits;
}

TTypedListTraits AccountListTraits()
{
    TTypedListTraits traits;
    traits.Stem = QStringLiteral("colAccounts");
    traits.NamePrefix = QStringLiteral("Учетная запись ");
    traits.WriteFailureText = QStringLiteral("Не удалось выполнить запись конфигурации.");
    traits.List = [](TV730Config& config) { return config.GetAccounts(); };
    traits.Columns = {Col::Order,    Col::Enabled, Col::Description, Col::Type,       Col::OriginType,
                      Col::ReadOnly, Col::Id,      Col::New,         Col::EmptyConfig};
    // Without a choice of type, the Type cell refuses edits and Add fills in the first type
    // itself.
    traits.ChoosesType = false;
    traits.StampsChangeTime = false;
    traits.KeepsSameNamedValues = false;
    return traits;
}

TTypedListTraits LinkListTraits()
{
    TTypedListTraits traits;
    traits.Stem = QStringLiteral("colLinks");
    traits.NamePrefix = QStringLiteral("Порт ");
    traits.EnabledCaption = QStringLiteral("Активен");
    traits.WriteFailureText = QStringLiteral("Не удалось выполнить запись конфигурации!");
    traits.List = [](TV730Config& config) { return config.GetLinks(); };
    traits.Columns = {Col::Order,    Col::Enabled, Col::Type, Col::Description, Col::OriginType,
                      Col::ReadOnly, Col::Id,      Col::New,  Col::EmptyConfig};
    traits.TrimsTypeForDrawing = false;
    traits.DrawsParameterMarks = false;
    // Lets Write use the row's position when the Order cell does not hold a number.
    traits.OrdersByPositionFallback = true;
    traits.AfterFill = [](TV730Config&, TV730TypedDynList& list) {
        // Reading the aliases now spares the first port editor a wait.
        if (auto* links = dynamic_cast<TV730LinkList*>(&list)) {
            links->GetSerialPortAliases().GetCount();
            links->GetNetAdapterAliases().GetCount();
        }
    };
    return traits;
}

TTypedListTraits ExportListTraits()
{
    TTypedListTraits traits;
    traits.Stem = QStringLiteral("colExports");
    traits.NamePrefix = QStringLiteral("Экспорт ");
    traits.WriteFailureText = QStringLiteral("Не удалось выполнить запись конфигурации!");
    traits.List = [](TV730Config& config) { return config.GetExports(); };
    traits.Columns = kNameBeforeType;
    // The order is the priority: firstPort takes the first of these names that the row's
    // parameters contain, so a row with both "linkname" and "linkname1" shows the former.
    traits.HasPort = true;
    // A task type names its port "linkname", else "linkname1", else "Link".
    traits.PortNames = {kLinkName, QStringLiteral("linkname1"), QStringLiteral("Link")};
    traits.HasLinkedPort = true;
    traits.HidesReferencedDependents = true;
    traits.ModifiedByAdd = false;
    traits.AfterFill = [](TV730Config& config, TV730TypedDynList&) {
        // Read now, the adapter choices spare the first task editor a wait.
        config.GetNetAdapterValues().GetCount();
    };
    return traits;
}

TTypedListTraits PlcIIListTraits()
{
    TTypedListTraits traits;
    traits.Stem = QStringLiteral("colModems");
    traits.NamePrefix = QStringLiteral("Модемный пул ");
    traits.WriteFailureText = QStringLiteral("Не удалось выполнить запись конфигурации!");
    traits.List = [](TV730Config& config) { return config.GetPlcIIs(); };
    traits.Columns = {Col::Order,    Col::Enabled, Col::Description, Col::Type,       Col::OriginType,
                      Col::ReadOnly, Col::Id,      Col::New,         Col::EmptyConfig};
    // Keeps cells such as the description editable in a row that has no parameter list.
    traits.EditsWithoutParameters = true;
    traits.ReloadsAfterWrite = true;
    traits.BeforeFill = [](TV730Config& config, TV730TypedDynList&) {
        // The pools' port choices are the links.
        config.GetLinks()->GetCount();
    };
    traits.BeforeAssign = [](TV730TypedDynListNode& node, TV730PropertyList& parameters) {
        // The firmware update of a Lumor network is the controller's own
        // business: the window never changes what the pool holds.
        if (node.ModelCode() != QLatin1String("19"))
            return;
        // Write calls this just before AssignProperties, so the node's own values replace the
        // row's and are then assigned back unchanged.
        for (const QString& name : {QStringLiteral("UpdateBuild"), QStringLiteral("UpdateRetranslators")})
            parameters.Get(name).SetInitialValue(node.GetProperties().Get(name).GetValue());
    };
    return traits;
}

// Rows live on the heap behind unique_ptr because the change handler of their parameters captures
// the row's address; growing or erasing from the vector must not move them.
struct TTypedListEditor::TRow
{
    std::array<QString, kTypedListColumnCount> Cells;
    std::unique_ptr<TV730PropertyList> Parameters;

    QString& operator[](Col column) { return Cells[size_t(column)]; }
    const QString& operator[](Col column) const { return Cells[size_t(column)]; }
};

TTypedListEditor::TTypedListEditor(TV730Config& config, TTypedListTraits traits)
    : m_config(config), m_traits(std::move(traits))
{
}

TTypedListEditor::~TTypedListEditor() = default;

// Throws instead of returning null, so callers can use the result unchecked. load() catches and
// reports the exception; Write calls this outside its try block, so there it reaches the caller.
TV730TypedDynList& TTypedListEditor::list() const
{
    TV730TypedDynList* list = m_traits.List(m_config);
    if (list == nullptr)
        throw EVX730Excetion(QStringLiteral("Список не найден в конфигурации"));
    return *list;
}

// Null stands both for an unknown code and for a list without models.
TV730CustomModel* TTypedListEditor::findModel(const QString& code) const
{
    TV730CustomModelList* models = list().GetModels();
    return models ? models->FindModel(code) : nullptr;
}

QString TTypedListEditor::ColumnName(TTypedListColumn column) const
{
    return column == Col::Port && m_traits.HasPort ? QStringLiteral("LinkName") : QString();
}

// The event must come first: views may still point into the parameter lists and port copies
// destroyed below. Pending deletions are forgotten too, so a later Write will not carry them out.
void TTypedListEditor::clearRows()
{
    if (m_events.BeforeParametersFreed)
        m_events.BeforeParametersFreed();
    m_portCopies.Clear();
    m_deletedIds.clear();
    m_typeItems.Clear();
    m_portItems.Clear();
    m_rows.clear();
}

void TTypedListEditor::Clear()
{
    if (m_events.BeforeReset)
        m_events.BeforeReset();
    clearRows();
    if (m_events.AfterReset)
        m_events.AfterReset();
    notifyParameters();
}

bool TTypedListEditor::Load()
{
    return load(QStringLiteral("Не удалось выполнить загрузку конфигурации."));
}

// Rebuilds the rows between BeforeReset and AfterReset, which are raised on failure as well. An
// exception halfway through is reported and the partly filled rows are cleared, so what remains is
// either a complete load or nothing.
bool TTypedListEditor::load(const QString& failureContext)
{
    if (m_events.BeforeReset)
        m_events.BeforeReset();
    clearRows();
    bool loaded = true;
    try {
        TV730TypedDynList& nodes = list();
        if (m_traits.BeforeFill)
            m_traits.BeforeFill(m_config, nodes);
        // The port choices are filled just for lists with a port. If either fill returns false the
        // rows are left out, but the load still counts as successful.
        if (FillDeviceModelColumn(m_typeItems, m_config, nodes) &&
            (!m_traits.HasPort || FillLinkColumn(m_portItems, m_config)))
            fillRows();
        if (m_traits.AfterFill)
            m_traits.AfterFill(m_config, nodes);
        if (m_traits.HasPort) {
            // The port parameters are edited as copies, which Write later restores into the links.
            // The handlers go on after the copies exist, since they are attached to the copies
            // themselves.
            m_portCopies.SaveList(*m_config.GetLinks());
            watchPortCopies();
        }
        m_controllerName = m_config.GetControllerName();
        m_selfDescription = m_config.GetSelfDescription();
        m_loadTime = TDateTime::Now();
    } catch (std::exception& error) {
        if (m_errorReporter)
            m_errorReporter(failureContext, error);
        loaded = false;
    }
    if (!loaded)
        clearRows();
    m_loaded = loaded;
    if (m_events.AfterReset)
        m_events.AfterReset();
    // Cleared after AfterReset, so changes that handlers set off while rebuilding do not leave a
    // fresh load marked as modified. A failed load leaves the mark as it was.
    if (loaded)
        m_modified = false;
    notifyParameters();
    return loaded;
}

void TTypedListEditor::fillRows()
{
    TV730TypedDynList& nodes = list();
    for (int i = 0; i < nodes.GetCount(); ++i) {
        TV730TypedDynListNode* node = nodes.GetItem(i);
        if (node == nullptr)
            continue;
        auto row = std::make_unique<TRow>();
        // A clone, so edits stay in the row until Write assigns them to the node.
        setParameters(*row, node->CloneProperties());
        TRow& r = *row;
        r[Col::Id] = node->Id();
        // Counts the rows taken so far, not the node's index: if the second of three nodes is
        // null, the third gets number 2.
        r[Col::Order] = QString::number(m_rows.size() + 1);
        r[Col::Description] = node->Description();
        r[Col::Enabled] = flag(node->Enabled());
        r[Col::ReadOnly] = flag(node->ReadOnly());
        r[Col::EmptyConfig] = flag(node->IsMissing());
        // Type is the model's Id, empty when the node has no model. OriginType keeps the node's
        // own code, which lets typeText name a type that is not known and lets Write notice a
        // change of type.
        r[Col::Type] = node->Model() ? node->Model()->Id() : QString();
        r[Col::OriginType] = node->ModelCode();
        if (TV730CustomProperty* port = mirroredParameter(r, Col::Port))
            r[Col::Port] = port->GetValue().toString();
        r[Col::New] = kZero;
        m_rows.push_back(std::move(row));
    }
}

// Takes over the list and routes its changes to onParameterChange. The handler holds a plain
// pointer to the row, so the row must already be at its final address and must own the list for as
// long as the handler can fire. A null list leaves the row without parameters.
void TTypedListEditor::setParameters(TRow& row, std::unique_ptr<TV730PropertyList> parameters)
{
    row.Parameters = std::move(parameters);
    if (row.Parameters) {
        TRow* target = &row;
        row.Parameters->SetOnChange([this, target](TV730CustomProperty& property) {
            onParameterChange(*target, property);
        });
    }
}

TV730CustomProperty* TTypedListEditor::firstPort(const TRow& row) const
{
    if (!m_traits.HasPort || !row.Parameters)
        return nullptr;
    for (const QString& name : m_traits.PortNames)
        if (TV730CustomProperty* port = row.Parameters->Find(name))
            return port;
    return nullptr;
}

// Port is the one column whose text is a copy of a parameter's value; for the others this gives
// null and the cell itself is the data.
TV730CustomProperty* TTypedListEditor::mirroredParameter(const TRow& row, TTypedListColumn column) const
{
    return column == Col::Port ? firstPort(row) : nullptr;
}

// Keeps the cell, the view and the modified mark in step with a parameter. The index is -1 while a
// row is still being built and not yet in m_rows; the cell is then left to the code building the
// row.
void TTypedListEditor::onParameterChange(TRow& row, TV730CustomProperty& property)
{
    const int index = rowOf(row);
    if (index >= 0 && &property == firstPort(row)) {
        row[Col::Port] = property.GetValue().toString();
        if (m_events.RowChanged)
            m_events.RowChanged(index);
    }
    // The prefix test also covers "linkname1" and "linkname2": a change to any of them can make
    // the row refer to another port, whose parameters the view must fetch again.
    if (m_traits.HasPort && property.Name().startsWith(kLinkName, Qt::CaseInsensitive))
        notifyParameters();
    else if (m_traits.HidesReferencedDependents && dynamic_cast<TV730ExportProperty*>(&property))
        showReferenceDependent(row, property);
    m_modified = true;
}

// Shows the dependent property when the reference is empty or names the row's own task, and hides
// it when it names another. For a task whose section and Id join to "/a/7", the value "/a/7" shows
// it and "/a/8" hides it. In a new row, a non-empty reference hides it.
void TTypedListEditor::showReferenceDependent(const TRow& row, TV730CustomProperty& reference)
{
    TV730CustomProperty* dependent =
        reference.HasDependent() && row.Parameters ? row.Parameters->Find(reference.DependentName()) : nullptr;
    if (dependent == nullptr)
        return;
    // A row not yet written has no branch of its own that a reference could
    // name.
    const TV730TypedDynListNode* task = row[Col::New] == kOne ? nullptr : list().FindByName(row[Col::Id]);
    const QString value = reference.GetValue().toString();
    const bool hidden = !value.isEmpty() && (task == nullptr || value != task->Section() + task->Id());
    // Without a change of visibility the view is not told, which spares it a needless rebuild.
    if (dependent->Hidden() == hidden)
        return;
    dependent->SetHidden(hidden);
    notifyParameters();
}

void TTypedListEditor::watchPortCopies()
{
    // Write hands the copies back to the links, so their edits count.
    for (const auto& [id, item] : m_portCopies.Items())
        if (item.Props)
            item.Props->SetOnChange([this](TV730CustomProperty&) { m_modified = true; });
}

// Searches by address, because a row's index shifts when an earlier row is deleted and so cannot
// be stored in the handler.
int TTypedListEditor::rowOf(const TRow& row) const
{
    for (size_t i = 0; i < m_rows.size(); ++i)
        if (m_rows[i].get() == &row)
            return int(i);
    return -1;
}

void TTypedListEditor::notifyParameters()
{
    if (m_events.ParametersChanged)
        m_events.ParametersChanged();
}

QString TTypedListEditor::Cell(int row, TTypedListColumn column) const
{
    return row >= 0 && row < RowCount() ? (*m_rows[size_t(row)])[column] : QString();
}

TV730PropertyList* TTypedListEditor::Parameters(int row) const
{
    return row >= 0 && row < RowCount() ? m_rows[size_t(row)]->Parameters.get() : nullptr;
}

TV730CustomProperty* TTypedListEditor::PortParameter(int row) const
{
    return row >= 0 && row < RowCount() ? firstPort(*m_rows[size_t(row)]) : nullptr;
}

// Finds the editable copy of the port a reference names: "/links/cfg/3" looks up the copy with Id
// "3". A missing or empty reference gives null.
TV730PropertyList* TTypedListEditor::portCopyOf(const TV730CustomProperty* reference) const
{
    const QString path = reference ? reference->GetValue().toString() : QString();
    return path.isEmpty() ? nullptr : m_portCopies.FindById(lastPathElement(path));
}

TV730PropertyList* TTypedListEditor::PortParameters(int row) const
{
    return portCopyOf(PortParameter(row));
}

TV730PropertyList* TTypedListEditor::LinkedPortParameters(int row) const
{
    // PortParameter is null for a bad index or a row without parameters, so this test also makes
    // the dereference below valid.
    if (!m_traits.HasLinkedPort || PortParameter(row) == nullptr)
        return nullptr;
    return portCopyOf(Parameters(row)->Find(QStringLiteral("linkname2")));
}

// Appends a row and returns its index. With four rows, n is 4: the new row sits at index 4 and is
// numbered 5, in the Order cell and in its name. Where the user chooses the type, the row has no
// parameters yet, and Write passes over it until ChooseType supplies them.
int TTypedListEditor::Add()
{
    const int n = RowCount();
    auto row = std::make_unique<TRow>();
    TRow& r = *row;
    r[Col::New] = kOne;
    r[Col::Enabled] = kOne;
    r[Col::ReadOnly] = kZero;
    r[Col::EmptyConfig] = kZero;
    r[Col::Order] = QString::number(n + 1);
    r[Col::Description] = m_traits.NamePrefix + QString::number(n + 1);
    if (!m_traits.ChoosesType) {
        // One kind of row: it takes the first type at once.
        r[Col::Type] = kOne;
        // Write looks the model up by the code set above, while the parameters come from the model
        // at index 0, so both must mean the same model.
        TV730CustomModelList* models = list().GetModels();
        if (TV730CustomModel* model = models ? models->GetModel(0) : nullptr)
            setParameters(r, model->GetPrototype()->CloneProperties());
    }
    if (m_events.BeforeInsert)
        m_events.BeforeInsert(n);
    m_rows.push_back(std::move(row));
    if (m_events.AfterInsert)
        m_events.AfterInsert();
    if (m_traits.ModifiedByAdd)
        m_modified = true;
    return n;
}

// Replaces the row's parameters with a clone of the new type's prototype. The node itself is not
// touched; Write switches its model later.
void TTypedListEditor::ChooseType(int row, const QString& code)
{
    if (row < 0 || row >= RowCount())
        return;
    if (code.isEmpty()) {
        // Taken off the grid, a loaded row must also go from the list at
        // Write, or the node stays while Write reports success.
        Delete(row);
        return;
    }
    TV730CustomModel* model = findModel(code);
    // Checked before anything is moved out, so an unknown code leaves the row as it was.
    if (model == nullptr)
        return;
    TRow& r = *m_rows[size_t(row)];
    // The old list is kept alive past the swap because its values may be carried over below; views
    // are told to let go of it first.
    std::unique_ptr<TV730PropertyList> old = std::move(r.Parameters);
    if (old && m_events.BeforeParametersFreed)
        m_events.BeforeParametersFreed();
    r[Col::Type] = code;
    m_modified = true;
    setParameters(r, model->GetPrototype()->CloneProperties());
    if (m_traits.StampsChangeTime) {
        if (auto* stamp = dynamic_cast<TV730DateTimeProperty*>(r.Parameters->Find(QStringLiteral("changetime"))))
            stamp->SetAsDateTime(TDateTime::Now());
    }
    if (m_traits.KeepsSameNamedValues && old)
        r.Parameters->AssignValues(old.get());
    old.reset();
    // The new type may name its port differently or have none, so the cell is read afresh and
    // becomes empty when there is no port.
    if (m_traits.HasPort) {
        const TV730CustomProperty* port = mirroredParameter(r, Col::Port);
        r[Col::Port] = port ? port->GetValue().toString() : QString();
    }
    if (m_events.RowChanged)
        m_events.RowChanged(row);
    notifyParameters();
}

bool TTypedListEditor::CanEdit(int row, TTypedListColumn column) const
{
    if (row < 0 || row >= RowCount())
        return false;
    const TRow& r = *m_rows[size_t(row)];
    // Outside exclusive mode a read-only row accepts nothing but a new description. In exclusive
    // mode the check is skipped, which is how the ReadOnly cell itself can be cleared.
    if (!ExclusiveMode && r[Col::ReadOnly] == kOne)
        return column == Col::Description;
    switch (column) {
    case Col::Order:
    case Col::Id:
    case Col::New:
    case Col::OriginType:
    case Col::EmptyConfig:
        return false;
    case Col::Type:
        return m_traits.ChoosesType;
    case Col::Port:
        return mirroredParameter(r, column) != nullptr;
    default:
        // A new row without a type has no parameters, so in most lists its other cells open up
        // once a type is chosen.
        return m_traits.EditsWithoutParameters || r.Parameters != nullptr;
    }
}

void TTypedListEditor::SetCell(int row, TTypedListColumn column, const QString& text)
{
    if (!CanEdit(row, column))
        return;
    // A type is more than text, as it swaps the parameter list. An empty text here deletes the
    // row, so the index may no longer be valid after the call.
    if (column == Col::Type) {
        ChooseType(row, text);
        return;
    }
    TRow& r = *m_rows[size_t(row)];
    if (TV730CustomProperty* parameter = mirroredParameter(r, column)) {
        // The parameter's change event mirrors the accepted value back.
        parameter->SetValue(text);
        notifyParameters();
        return;
    }
    if (r[column] == text)
        return;
    r[column] = text;
    m_modified = true;
    if (m_events.RowChanged)
        m_events.RowChanged(row);
}

// Expects a valid index; the callers check it. Erasing destroys the row's parameters, so both
// announcements have to precede it.
void TTypedListEditor::removeRow(int row)
{
    if (m_events.BeforeParametersFreed)
        m_events.BeforeParametersFreed();
    if (m_events.BeforeRemove)
        m_events.BeforeRemove(row);
    m_rows.erase(m_rows.begin() + row);
    if (m_events.AfterRemove)
        m_events.AfterRemove();
}

// Refuses a read-only row, even in exclusive mode, until its mark is cleared. The node stays in
// the list for now: its Id is noted and Write drops it. A new row has no node, so nothing is noted
// for it.
bool TTypedListEditor::Delete(int row)
{
    if (row < 0 || row >= RowCount() || Cell(row, Col::ReadOnly) == kOne)
        return false;
    const bool stored = !IsNew(row);
    if (stored)
        m_deletedIds << Cell(row, Col::Id);
    removeRow(row);
    // Closes the gap in the numbering: after deleting index 1 of four rows, indexes 1 and 2 become
    // numbers 2 and 3.
    for (int i = row; i < RowCount(); ++i) {
        (*m_rows[size_t(i)])[Col::Order] = QString::number(i + 1);
        if (m_events.RowChanged)
            m_events.RowChanged(i);
    }
    // A stored node to drop, or rows numbered anew, reach the list only
    // through Write: in local mode the close question is their only way to
    // the file, whatever the member counts Add as.
    if (stored || row < RowCount())
        m_modified = true;
    notifyParameters();
    return true;
}

int TTypedListEditor::Refresh(int focusedRow)
{
    // Taken before the reload discards the rows. An invalid focused row gives an empty cell and so
    // 0, which RowNumbered turns into the first row.
    const int number = Cell(focusedRow, Col::Order).toInt();
    m_config.Reset();
    Load();
    return RowNumbered(number);
}

// Turns a row number into an index: of three rows, number 3 gives 2, while 0 or 5 falls back to 0.
// An empty list gives -1.
int TTypedListEditor::RowNumbered(int number) const
{
    if (m_rows.empty())
        return -1;
    return number <= 0 || number > RowCount() ? 0 : number - 1;
}

// Works in a fixed order: rows into nodes, then deletions, then port copies, then the save. The
// nodes are changed before the save is tried, so a failed save leaves them changed and the editor
// still modified, and Write can be called again.
bool TTypedListEditor::Write()
{
    TV730TypedDynList& nodes = list();
    for (size_t i = 0; i < m_rows.size(); ++i) {
        TRow& r = *m_rows[i];
        const QString type = r[Col::Type].trimmed();
        TV730TypedDynListNode* node = nullptr;
        if (r[Col::New] != kOne) {
            node = nodes.FindByName(r[Col::Id]);
            if (node && !type.isEmpty() && type != r[Col::OriginType]) {
                // SetModel returns the node to go on with, so the steps below must use its result
                // and not the earlier pointer.
                if (TV730CustomModel* model = findModel(type))
                    node = node->SetModel(model);
                r[Col::OriginType] = type;
            }
        } else if (r.Parameters) {
            TV730CustomModel* model = type.isEmpty() ? nullptr : findModel(type);
            node = model ? nodes.AddNode(model) : nullptr;
            if (node) {
                // The row counts as stored from here on, even if the save fails; a second Write
                // then finds the node by its Id instead of adding another.
                r[Col::New] = kZero;
                r[Col::Id] = node->Id();
                r[Col::OriginType] = type;
            }
        }
        // Reached by a new row without a usable type and by a stored row whose node is gone from
        // the list.
        if (node == nullptr)
            continue;
        if (ExclusiveMode)
            node->SetReadOnly(r[Col::ReadOnly] == kOne);
        node->SetEnabled(r[Col::Enabled] == kOne);
        bool isNumber = false;
        const int order = r[Col::Order].toInt(&isNumber);
        // "7" gives 7. Text that is not a number gives the row's position where the fallback is
        // on, so 3 for the third row, and otherwise the 0 left by toInt.
        node->SetOrder(isNumber || !m_traits.OrdersByPositionFallback ? order : int(i + 1));
        node->SetDescription(r[Col::Description]);
        if (r.Parameters) {
            if (m_traits.BeforeAssign)
                m_traits.BeforeAssign(*node, *r.Parameters);
            node->AssignProperties(*r.Parameters);
        }
        r[Col::EmptyConfig] = flag(node->IsMissing());
    }
    for (const QString& id : std::as_const(m_deletedIds)) {
        // A row is deleted only with "Блокировать" cleared, which in the
        // extended mode reaches the node as it would for a kept row; the list
        // refuses to drop a read-only node.
        if (TV730TypedDynListNode* node = ExclusiveMode ? nodes.FindByName(id) : nullptr)
            node->SetReadOnly(false);
        nodes.Delete(id);
    }
    // The nodes have left the list by now, so a repeated Write after a failed save has nothing
    // more to delete.
    m_deletedIds.clear();
    if (m_traits.HasPort)
        m_portCopies.RestoreList(*m_config.GetLinks());
    bool saved = false;
    try {
        if (!m_config.SaveAll())
            throw EVX730Excetion(QStringLiteral("Конфигурация записана не полностью"));
        saved = true;
    } catch (std::exception& error) {
        if (m_errorReporter)
            m_errorReporter(m_traits.WriteFailureText, error);
    }
    if (saved && m_traits.ReloadsAfterWrite) {
        // What Write put into the nodes, read back as the rows; the nodes
        // are not read again from the controller.
        load(m_traits.WriteFailureText);
        return true;
    }
    if (saved)
        m_modified = false;
    // Rows are announced after a failed save too, since their Id, New and EmptyConfig cells may
    // have changed above.
    for (int row = 0; row < RowCount() && m_events.RowChanged; ++row)
        m_events.RowChanged(row);
    return saved;
}

// An empty type reads as a prompt in a new row and as an unknown type in a loaded one, where the
// node's own code is added: code "42" ends the text with 42.
QString TTypedListEditor::typeText(const TRow& row) const
{
    const QString& type = row[Col::Type];
    const bool empty = m_traits.TrimsTypeForDrawing ? type.trimmed().isEmpty() : type.isEmpty();
    if (!empty)
        return m_typeItems.DescriptionOf(type);
    return row[Col::New] == kOne ? QStringLiteral("Выберите тип")
                                 : QStringLiteral("Неизвестный тип ") + row[Col::OriginType];
}

TTypedListCellLook TTypedListEditor::Look(int row, TTypedListColumn column, bool selected, bool focused) const
{
    TTypedListCellLook look;
    if (row < 0 || row >= RowCount())
        return look;
    const TRow& r = *m_rows[size_t(row)];
    switch (column) {
    case Col::Type:
        look.Text = typeText(r);
        look.GreyText = m_traits.TrimsTypeForDrawing ? r[column].trimmed().isEmpty() : r[column].isEmpty();
        break;
    case Col::Port:
        look.Text = r[column].isEmpty() ? QString() : m_portItems.DescriptionOf(r[column]);
        break;
    default:
        look.Text = r[column];
        break;
    }
    // Disabled wins over the highlight for an empty configuration, so a row that is both is drawn
    // as disabled.
    if (r[Col::Enabled] != kOne)
        look.Shade = TTypedListCellLook::Disabled;
    else if (r[Col::EmptyConfig] == kOne)
        look.Shade = TTypedListCellLook::Highlight;
    look.ShadeAsText = selected && look.Shade != TTypedListCellLook::NoShade;
    look.Bold = r[Col::New] == kOne;
    if (m_traits.DrawsParameterMarks) {
        // Affects just the Port column, the one with a mirrored parameter. An error there replaces
        // even the disabled shade, but not in a selected or focused cell, which keeps the look
        // chosen above.
        if (TV730CustomProperty* parameter = mirroredParameter(r, column)) {
            look.Bold = look.Bold || parameter->IsModified();
            if (!selected && !focused && parameter->HasError()) {
                look.Shade = TTypedListCellLook::Highlight;
                look.ShadeAsText = false;
            }
        }
    }
    return look;
}
