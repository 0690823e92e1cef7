/*
 * Works out from a list row's type and Id which controller files and commands belong to it, then
 * opens the files or writes the commands. PreparePopup collects what a row offers into one shared
 * structure; the viewing methods read the row again themselves and do not depend on it. The Id
 * enters a path only by way of safeId, and an empty Id or path means throughout that there is
 * nothing to open or write. AutoSearch is the part that changes files on the controller, and it
 * asks first.
 */
#include "PlcIIListCommands.h"

#include "ColumnFillers.h"
#include "SafePath.h"
#include "TypedListEditor.h"
#include "V730Config.h"
#include "V730Exception.h"
#include "V730Info.h"
#include "V730TypedNodes.h"

namespace {

const QString kSoftLogCaption = QStringLiteral("Журнал ПО модема");

// The node table of the pool types that keep one under their Id.
QString nodesTableOf(int type, const QString& id)
{
    // Types 4, 6 and 18 share one name pattern, as do 7 and 14. Id "5" of type 1 gives
    // "/tmp/PlcStat/plcmdm_PLC-II_5.xml"; a type not listed gives an empty path.
    switch (type) {
    case 1:
        return QStringLiteral("/tmp/PlcStat/plcmdm_PLC-II_") + id + QStringLiteral(".xml");
    case 4:
    case 6:
    case 18:
        return QStringLiteral("/tmp/PlcStat/plcmdm_MDM-CE83x_") + id + QStringLiteral(".xml");
    case 7:
    case 14:
        return QStringLiteral("/tmp/plcmdm_") + id + QStringLiteral(".xml");
    case 11:
        return QStringLiteral("/tmp/PlcStat/plcmdm_PLC-SPRINT_") + id + QStringLiteral(".xml");
    case 13:
        return QStringLiteral("/tmp/PlcStat/plcmdm_MilurIC_") + id + QStringLiteral(".xml");
    default:
        return {};
    }
}

} // namespace

TPlcIIListCommands::TPlcIIListCommands(TTypedListEditor& editor, TV730Config& config)
    : m_editor(editor), m_config(config)
{
}

QString TPlcIIListCommands::safeId(int row) const
{
    // The Id becomes part of a file name on the controller, so one that IsSafeFileName rejects is
    // turned into an empty string, which the callers check before building a path.
    const QString id = m_editor.Cell(row, TTypedListColumn::Id);
    return IsSafeFileName(id) ? id : QString();
}

QString TPlcIIListCommands::parameterText(int row, const QString& name) const
{
    // A row without parameters, a missing parameter and an empty value all read as empty text. A
    // caller that must tell them apart has to use Find itself.
    const TV730PropertyList* parameters = m_editor.Parameters(row);
    const TV730CustomProperty* parameter = parameters ? parameters->Find(name) : nullptr;
    return parameter ? parameter->GetValue().toString() : QString();
}

const TPlcIIPopup& TPlcIIListCommands::PreparePopup(int row)
{
    // Reset on each call, so nothing of the row asked about before remains. The reference returned
    // is to this member, and the next call overwrites what it shows.
    m_popup = TPlcIIPopup();
    m_popup.SoftLogCaption = kSoftLogCaption;
    if (row < 0 || row >= m_editor.RowCount())
        return m_popup;
    bool isNumber = false;
    // Text that is no number counts as type 0, which the switch below leaves with the default
    // caption and nothing enabled.
    int type = m_editor.Cell(row, TTypedListColumn::Type).toInt(&isNumber);
    if (!isNumber)
        type = 0;
    const QString id = safeId(row);
    // Types not listed here return at once, so a type given an option further down must be in this
    // list too.
    switch (type) {
    case 1:
    case 3:
    case 4:
    case 6:
    case 7:
    case 11:
    case 12:
    case 13:
    case 14:
    case 16:
    case 18:
        m_popup.PortLogEnabled = true;
        break;
    default:
        return m_popup;
    }
    m_popup.LinkedPortLogs = type == 1 || type == 3 || type == 7 || type == 18;
    m_popup.AutoSearch = type == 3;
    if (!id.isEmpty())
        m_popup.NodesTablePath = nodesTableOf(type, id);
    if (type == 12) {
        // The modem's band by its value: the choice list shows "F1" and "F2"
        // for 0 and 1, and any other value names no folder.
        const TV730PropertyList* parameters = m_editor.Parameters(row);
        const TV730CustomProperty* band = parameters ? parameters->Find(QStringLiteral("ModemType")) : nullptr;
        const QString value = band ? band->GetValue().toString() : QString();
        const QString folder = value == QLatin1String("0")   ? QStringLiteral("F1")
                               : value == QLatin1String("1") ? QStringLiteral("F2")
                                                             : QString();
        if (!folder.isEmpty()) {
            // These paths hang on the band, not on the Id, so they are set even when the Id was
            // rejected. Value "0" gives "/tmp/6lbr_F1/rf6nodes.xml" for the node table.
            const QString base = QStringLiteral("/tmp/6lbr_") + folder;
            m_popup.NodesTablePath = base + QStringLiteral("/rf6nodes.xml");
            m_popup.SoftLogPath = base + QStringLiteral("/6lbr.log");
            m_popup.WhiteListPath = base + QStringLiteral("/access_list.xml");
        }
    }
    if (type == 16) {
        // Id "7" gives "/tmp/_plc_cfg_7_MGMT.log". The data log of the same type is a separate
        // file, opened by ViewPortLog.
        if (!id.isEmpty())
            m_popup.SoftLogPath = QStringLiteral("/tmp/_plc_cfg_%1_MGMT.log").arg(id);
        m_popup.SoftLogCaption = QStringLiteral("Журнал управления модемом");
    }
    return m_popup;
}

void TPlcIIListCommands::ShowControllerFile(int row, const QString& path, const QString& caption)
{
    if (row < 0 || row >= m_editor.RowCount() || path.isEmpty())
        return;
    OpenRemoteFile(TRemoteFileOpening::Viewer, path,
                   caption + QStringLiteral(" \"") + m_editor.Cell(row, TTypedListColumn::Description) +
                       QStringLiteral("\" (") + path + u')');
}

void TPlcIIListCommands::ViewPortLog(int row, const QString& caption)
{
    if (row < 0 || row >= m_editor.RowCount())
        return;
    const QString type = m_editor.Cell(row, TTypedListColumn::Type);
    const QString id = safeId(row);
    // Has to come before the text comparison: "16" sorts after "12" and would otherwise get the
    // log name without "_DATA".
    if (type == QLatin1String("16")) {
        if (!id.isEmpty())
            ShowControllerFile(row, QStringLiteral("/tmp/_plc_cfg_%1_DATA.log").arg(id), caption);
        return;
    }
    // Compared as texts: the pools that sort before "12" (0, 1, 10, 11) log
    // through their first port.
    if (type < QLatin1String("12")) {
        const TV730PropertyList* parameters = m_editor.Parameters(row);
        if (parameters == nullptr)
            return;
        // Chosen by whether "linkname1" exists, not by its value: when it is there but empty, no
        // log is opened and "linkname" is not tried.
        const QString port = parameters->Find(QStringLiteral("linkname1"))
                                 ? parameterText(row, QStringLiteral("linkname1"))
                                 : parameterText(row, QStringLiteral("linkname"));
        if (!port.isEmpty())
            ShowPortLog(port, {});
        return;
    }
    // Single-digit types such as "3" and "7" arrive here as well, since as texts they sort after
    // "12". Id "7" opens "/tmp/_plc_cfg_7.log".
    if (!id.isEmpty())
        ShowControllerFile(row, QStringLiteral("/tmp/_plc_cfg_%1.log").arg(id), caption);
}

void TPlcIIListCommands::ViewLinkedPortLog(int row, int port)
{
    // Port 2 reads the parameter "linkname2"; a row without it does nothing.
    const QString link = parameterText(row, QStringLiteral("linkname") + QString::number(port));
    if (!link.isEmpty())
        ShowPortLog(link, {});
}

void TPlcIIListCommands::AutoSearch(int row, TSearch search)
{
    QString question;
    QString word;
    switch (search) {
    case TSearch::Start:
        question = QStringLiteral("Вы действительно хотите начать автопоиск?");
        word = QStringLiteral("start");
        break;
    case TSearch::Stop:
        question = QStringLiteral("Вы действительно хотите остановить автопоиск?");
        word = QStringLiteral("stop");
        break;
    case TSearch::Add:
        question = QStringLiteral("Вы действительно хотите выполнить автопоиск новых устройств?");
        word = QStringLiteral("add");
        break;
    }
    // Without a question callback the answer counts as no, so no command goes out unconfirmed.
    if (!m_question || !m_question(QStringLiteral("Предупреждение!!!"), question))
        return;
    const QString id = safeId(row);
    if (m_editor.Parameters(row) == nullptr || id.isEmpty())
        return;
    // Only a fresh start drops the map; stopping or adding devices leaves it in place. A pool that
    // is not found skips the deletion, and the command is still written.
    if (search == TSearch::Start) {
        // The pool searches afresh without its old network map; a map
        // already gone is no failure.
        TV730TypedDynList* pools = m_config.GetPlcIIs();
        if (TV730TypedDynListNode* pool = pools ? pools->FindByName(id) : nullptr) {
            try {
                m_config.DeleteRemoteFile(pool->RemoteFolder() + QStringLiteral("rim") + id + QStringLiteral(".xml"));
            } catch (const EVX730AbortUserExcetion&) {
                // Caught ahead of the general handler so that the user's abort leaves the method
                // before the command is written, instead of being passed over like a failed
                // deletion.
                throw;
            } catch (const EVX730Excetion&) {
                // The command below still starts the search.
            }
        }
    }
    // Trailing slashes are cut so that exactly one separates the folder from the rest. The file
    // itself is empty and its name carries the command: Id "5" and a start end in
    // "/RaRaV/plc5_start.cmd".
    QString folder = m_config.GetInfo()->GetCommand();
    while (folder.endsWith(u'/'))
        folder.chop(1);
    m_config.WriteRemoteFile(folder + QStringLiteral("/RaRaV/plc") + id + u'_' + word + QStringLiteral(".cmd"),
                             QString());
}
