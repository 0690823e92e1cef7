/*
 * Works on the controller behind the device list: reads exchange states, starts data restores,
 * opens polling files and port logs, and sends tunnel requests. Rows are read from the model with
 * raw values, and results go back into it as row states and restore marks. Reading the states ends
 * by refreshing the marks, and a restore that deleted something refreshes them again. A restore
 * works by deleting the device's data file, so a polled device whose file is missing counts as
 * being restored. The tunnel commands use values captured earlier from the focused row, so that
 * capture has to come first.
 */
#include "DeviceListServiceCommands.h"

#include "ColumnFillers.h"
#include "DeviceInfo.h"
#include "DeviceListModel.h"
#include "DialogService.h"
#include "FSFileList.h"
#include "Globalv.h"
#include "MessageBoxes.h"
#include "QVFSAdapter.h"
#include "SafePath.h"
#include "TunnelForm.h"
#include "V730Config.h"
#include "V730ErrorBox.h"
#include "V730Exception.h"
#include "V730IniFile.h"
#include "V730Info.h"
#include "V730ModelText.h"
#include "V730PropertyList.h"
#include "V730TagList.h"
#include "WQDataList.h"
#include "WQTagValues.h"

#include <QDialog>
#include <QWidget>

#include <cmath>
#include <map>

namespace {

using Col = TDeviceListModel::TColumn;

const QString kSelfId = QStringLiteral("self");
const QString kTunnelSection = QStringLiteral("r");
const QString kLineBreak = QStringLiteral("\r\n");

} // namespace

TDeviceListServiceCommands::TDeviceListServiceCommands(TDeviceListModel& model, TV730Config& config, QWidget* owner)
    : m_model(model), m_config(config), m_owner(owner)
{
}

// Defined here because the header only forward-declares TWQDataList, and unique_ptr needs the
// complete type to delete it.
TDeviceListServiceCommands::~TDeviceListServiceCommands() = default;

QString TDeviceListServiceCommands::caption() const
{
    return m_owner ? m_owner->windowTitle() : QString();
}

QString TDeviceListServiceCommands::storage() const
{
    TV730Info* info = m_config.GetInfo();
    return info ? EnsureSlashes(info->GetStorage()) : QString();
}

// The id goes into the path unchecked, so callers pass it through IsSafeFileName first, by way of
// polledDeviceId or CanOpenPollingData. With id "m1" the name after the storage folder is
// "_devices_cfg_m1.ini".
QString TDeviceListServiceCommands::dataFilePath(const QString& id) const
{
    return storage() + QStringLiteral("_devices_cfg_") + id + QStringLiteral(".ini");
}

// An empty result doubles as "not eligible", so callers test just for that. A row passes when it
// has properties including "changetime", its poll value is "1", and its id is a plain file name
// other than "self".
QString TDeviceListServiceCommands::polledDeviceId(int row) const
{
    TDeviceInfo* info = m_model.RowInfo(row);
    TV730PropertyList* properties = info ? info->Properties() : nullptr;
    const QString id = m_model.data(m_model.index(row, Col::colId), TDeviceListModel::RawValueRole).toString();
    const QString poll = m_model.data(m_model.index(row, Col::colEnabled), TDeviceListModel::RawValueRole).toString();
    // The id becomes part of a controller path: anything but a plain name
    // could reach another file.
    if (!properties || id.isEmpty() || id == kSelfId || !IsSafeFileName(id) || poll != u"1" ||
        !properties->Find(QStringLiteral("changetime")))
        return {};
    return id;
}

void TDeviceListServiceCommands::ReadExchangeState(bool reload)
{
    try {
        if (!m_values) {
            m_values = std::make_unique<TWQDataList>();
            // The list is empty on the first call, so the caller's choice is overridden. The same
            // flag reaches RefreshRestoreMarks below, which then drops its file cache as well.
            reload = true;
        }
        if (reload) {
            m_values->Clear();
            // The states are the devices' "EV" signals, a few among all the
            // values: the other lines are not read.
            m_values->LoadCurrentLines(m_config, false,
                                       [](QByteArrayView line) { return line.contains(QByteArrayView("\\EV")); });
        }
        TV730TagList* tags = m_config.GetTagList();
        for (int row = 0; row < m_model.rowCount(); ++row) {
            const QString id = m_model.data(m_model.index(row, Col::colId), TDeviceListModel::RawValueRole).toString();
            if (id.isEmpty())
                continue;
            // Device "m1" is looked up under the tag name "dev$m1\EV". Without a tag list or a
            // matching tag there is no item to search for, and the row takes the branch for a
            // missing value.
            const TV730Tag* tag = tags ? tags->FindTag(QStringLiteral("dev$") + id + QStringLiteral("\\EV")) : nullptr;
            int position = -1;
            const TWQDataItem* item = tag ? m_values->FindItem(tag->Number(), position, kAnyStamp) : nullptr;
            if (!item) {
                // Blanking the state here keeps a text and code from an earlier reading from
                // staying on a row that no longer has a value.
                m_model.SetRowState(row, {}, {}, 0);
                continue;
            }
            int category = 0;
            QString text;
            FormatEventValue(*item, category, text);
            // A nonzero Code wins over the value. Otherwise the value is cut toward zero: Code 0
            // with Value 5.7 gives "5", and Code 3 with the same value gives "3".
            const qint64 code = item->Code != 0 ? qint64(item->Code) : qint64(std::trunc(item->Value));
            m_model.SetRowState(row, text, QString::number(code), category);
        }
    } catch (std::exception& error) {
        ShowV730Error(m_owner, error, QStringLiteral("Ну удалось прочитать текущее состояние обмена"));
    }
    // Outside the try block, so the marks are refreshed even when reading the states failed and
    // the error box was shown.
    RefreshRestoreMarks(reload);
}

// Rows that polledDeviceId rejects are skipped and keep the mark they had. If a call throws
// halfway, the rows already handled have new marks and the rest keep their old ones.
void TDeviceListServiceCommands::RefreshRestoreMarks(bool reload)
{
    try {
        TQVFSAdapter& files = m_config.GetFSAdapter();
        // The cache has to go before the loop, since FileExists could otherwise answer from a
        // listing older than the last change on the controller.
        if (reload)
            files.ResetCache(storage());
        for (int row = 0; row < m_model.rowCount(); ++row) {
            const QString id = polledDeviceId(row);
            if (!id.isEmpty())
                m_model.SetRowRestore(row, !files.FileExists(dataFilePath(id), true));
        }
    } catch (const std::exception&) {
        // The marks are a hint; the grid stays usable without them.
    }
}

// Sorts the rows, without the controller's own, into OK (code "0"), unknown (empty code) and one
// group per other code. Codes "0", "0", "", "5", "5", "7" give a total of 6, then 2 OK, 2 for code
// 5, 1 for code 7 and 1 unknown. Lines with a zero count are left out, but the total is shown even
// for an empty list.
QString TDeviceListServiceCommands::StatisticsText() const
{
    int total = 0, ok = 0, unknown = 0;
    // The keys are strings, so the groups come out in text order: "10" stands before "9".
    std::map<QString, int> byCode;
    for (int row = 0; row < m_model.rowCount(); ++row) {
        if (m_model.IsSelf(row))
            continue;
        ++total;
        const QString code = m_model.data(m_model.index(row, Col::colState), TDeviceListModel::StateCodeRole)
                                 .toString()
                                 .trimmed();
        if (code.isEmpty())
            ++unknown;
        else if (code == u"0")
            ++ok;
        else
            ++byCode[code];
    }
    QString text = QStringLiteral("Всего устройств: ") + QString::number(total);
    if (ok > 0)
        text += kLineBreak + u' ' + QString::number(ok) + QStringLiteral(" - ОК");
    for (const auto& [code, count] : byCode) {
        int state = 0;
        QString description;
        FormatEventCode(code.toInt(), state, description);
        text += kLineBreak + u' ' + QString::number(count) + QStringLiteral(" - ") + description;
    }
    if (unknown > 0)
        text += kLineBreak + u' ' + QString::number(unknown) + QStringLiteral(" - Нет информации");
    return text;
}

void TDeviceListServiceCommands::ShowStatistics()
{
    MessageBoxText(nullptr, caption(), StatisticsText(), MB_OK | MB_ICONINFORMATION);
}

// Keeps the order of the selection; an empty result means there is nothing to restore.
QList<int> TDeviceListServiceCommands::RestoreCandidates(const QList<int>& selected) const
{
    QList<int> rows;
    for (int row : selected)
        if (!polledDeviceId(row).isEmpty())
            rows << row;
    return rows;
}

// Runs in steps: collect the candidates, ask once for all of them, delete file by file, then
// report and refresh the marks.
void TDeviceListServiceCommands::RestoreData(const QList<int>& selected)
{
    struct TCandidate
    {
        QString Id;
        QString Name;
    };
    // Ids and names are copied before the question box opens, so the later steps no longer depend
    // on row numbers or on what the model holds by then.
    QList<TCandidate> candidates;
    for (int row : RestoreCandidates(selected))
        candidates.append({polledDeviceId(row),
                           m_model.data(m_model.index(row, Col::colDescription), TDeviceListModel::RawValueRole)
                               .toString()});
    if (candidates.isEmpty())
        return;
    const QString whom = candidates.size() == 1 ? QStringLiteral("устройству")
                                                : QString::number(candidates.size()) + QStringLiteral(" устройствам");
    // No is the default button, and any answer other than Yes leaves before a file is touched.
    if (MessageBoxText(m_owner, caption(),
                       QStringLiteral("Инициировать восстановление данных с момента установки счетчика по ") + whom +
                           u'?',
                       MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) != IDYES)
        return;
    int done = 0;
    for (const TCandidate& candidate : candidates) {
        bool deviceDone = false;
        const bool goOn = restoreOne(candidate.Id, candidate.Name, deviceDone);
        // Counted before goOn is looked at, because a device can be done and the command cancelled
        // in the same call. With three devices, one restored, one skipped and one cancelled, done
        // is 1 and the report still appears.
        done += deviceDone ? 1 : 0;
        if (!goOn)
            break;
    }
    // No data file was deleted, so there is nothing to report and the marks are still right.
    if (done == 0)
        return;
    QString report;
    if (candidates.size() == 1)
        report = QStringLiteral("Восстановление данных инициировано.");
    else
        report = QStringLiteral("Восстановление данных инициировано для ") + QString::number(done) +
                 QStringLiteral(" устройства.");
    MessageBoxText(m_owner, caption(), report, MB_OK | MB_ICONINFORMATION);
    // A reload is needed here: the files just deleted may still be in the adapter's cache.
    RefreshRestoreMarks(true);
}

// Repeats until the file is deleted, the device is skipped or the user cancels. The return value
// says whether to go on with the next device, while done says whether this one's file was deleted.
// A user abort during the cleanup therefore gives done true and a false return.
bool TDeviceListServiceCommands::restoreOne(const QString& id, const QString& name, bool& done)
{
    for (;;) {
        try {
            m_config.DeleteRemoteFile(dataFilePath(id));
            // Set right after the deletion and before the cleanup: from here on the restore has
            // started, whatever happens to the leftover files.
            done = true;
            clearDeviceData(id);
            return true;
        } catch (const EVX730AbortUserExcetion&) {
            return false;
        } catch (std::exception& error) {
            // The data file is already gone, so a retry would try to delete a file that no longer
            // exists.
            if (done)
                return true;
            const int answer = ShowV730Error(
                m_owner, error,
                QStringLiteral("Не удалось инициировать восстановление данных про устройству ") + name +
                    QStringLiteral(". Повторить попытку? ") + kLineBreak + QStringLiteral("Нажмите:") + kLineBreak +
                    QStringLiteral("Да - повторить попытку;Нет - пропустить устройство;Отмена - прекратить операцию"),
                MB_YESNOCANCEL | MB_ICONERROR);
            if (answer == IDNO)
                return true;
            // Yes falls through to the next turn of the loop; Cancel, or a box closed without an
            // answer, stops the whole command.
            if (answer != IDYES)
                return false;
        }
    }
}

// Deletes the files in the device's folder, for "m1" the folder "dbinfo/dev$m1/" below the
// storage. It is best effort: one file that fails does not stop the others, and only a user abort
// reaches restoreOne.
void TDeviceListServiceCommands::clearDeviceData(const QString& id)
{
    const QString folder = storage() + QStringLiteral("dbinfo/dev$") + id + u'/';
    try {
        TFileList listing(true);
        // A true result means there is no usable listing, and the cleanup ends without deleting
        // anything.
        if (!m_config.ListRemoteDirectory(folder, &listing))
            return;
        for (int i = 0; i < listing.GetCount(); ++i) {
            const TFileInfo* entry = listing.GetItem(i);
            // The names come from the controller's listing and are joined to a path, so folders
            // and names that are not plain are left alone.
            if (FileInfoIsFolder(*entry) || !IsSafeFileName(entry->Name))
                continue;
            try {
                m_config.DeleteRemoteFile(folder + entry->Name);
            } catch (const EVX730AbortUserExcetion&) {
                throw;
            } catch (const std::exception&) {
                // The data file is gone, which starts the restore; leftovers
                // only cost the controller some space.
            }
        }
    } catch (const EVX730AbortUserExcetion&) {
        throw;
    } catch (const std::exception&) {
    }
}

// Looser than polledDeviceId: the poll flag and "changetime" play no part, so a device with
// polling switched off can still have its file opened. The row must not be new, and it needs a
// link name.
bool TDeviceListServiceCommands::CanOpenPollingData(int row) const
{
    const QString id = m_model.data(m_model.index(row, Col::colId), TDeviceListModel::RawValueRole).toString();
    return row >= 0 && row < m_model.rowCount() &&
           !m_model.data(m_model.index(row, Col::colId), TDeviceListModel::NewRowRole).toBool() &&
           !m_model.data(m_model.index(row, Col::colLinkName), TDeviceListModel::RawValueRole).toString().isEmpty() &&
           IsSafeFileName(id);
}

void TDeviceListServiceCommands::OpenPollingData(int row)
{
    // Checked again here because the id is about to become part of a path.
    if (!CanOpenPollingData(row))
        return;
    const QString id = m_model.data(m_model.index(row, Col::colId), TDeviceListModel::RawValueRole).toString();
    const QString name =
        m_model.data(m_model.index(row, Col::colDescription), TDeviceListModel::RawValueRole).toString();
    try {
        OpenRemoteFile(TRemoteFileOpening::Editor, dataFilePath(id),
                       QStringLiteral("Файл данных опроса счетчика \"") + name + u'"');
    } catch (std::exception& error) {
        ShowV730Error(m_owner, error);
    }
}

// A link name containing "plc" is replaced by the "linkname1" value of the row's common port
// properties. If those properties or that value are missing, the path is empty and CanShowPortLog
// says no.
QString TDeviceListServiceCommands::PortLogPath(int row) const
{
    if (row < 0 || row >= m_model.rowCount())
        return {};
    QString path = m_model.data(m_model.index(row, Col::colLinkName), TDeviceListModel::RawValueRole).toString();
    if (path.contains(QStringLiteral("plc"))) {
        // A modem pool entry: the log is that of the port it dials through.
        bool isModem = false;
        TV730PropertyList* entry = m_model.CommonPortProperties({row}, isModem);
        const TV730CustomProperty* link = entry ? entry->Find(QStringLiteral("linkname1")) : nullptr;
        path = link ? link->GetValue().toString() : QString();
    }
    return path;
}

bool TDeviceListServiceCommands::CanShowPortLog(int row) const
{
    // A modem pool row counts by the port it dials through.
    return !PortLogPath(row).isEmpty();
}

void TDeviceListServiceCommands::ShowPortLog(int row)
{
    const QString path = PortLogPath(row);
    if (path.isEmpty())
        return;
    // The leading :: selects the free function; a plain ShowPortLog would find this class's own
    // method.
    try {
        ::ShowPortLog(path, {});
    } catch (std::exception& error) {
        ShowV730Error(m_owner, error);
    }
}

// Both values are cleared first, so a row out of range leaves them empty and both CanTunnel checks
// return false instead of answering for an earlier row.
void TDeviceListServiceCommands::TakePopupValues(int focusedRow)
{
    m_serialNumber.clear();
    m_portDescription.clear();
    if (focusedRow < 0 || focusedRow >= m_model.rowCount())
        return;
    m_serialNumber =
        m_model.data(m_model.index(focusedRow, Col::colSerialNumber), TDeviceListModel::RawValueRole).toString();
    m_portDescription = m_model.PortDescription(focusedRow);
}

void TDeviceListServiceCommands::TunnelOnBySerial()
{
    tunnel(QStringLiteral("dev-sn"), m_serialNumber, true);
}

void TDeviceListServiceCommands::TunnelOnByPort()
{
    tunnel(QStringLiteral("link-desc"), m_portDescription, true);
}

// Sends the value "free" under "type" and skips the request dialog, as there is nothing to fill
// in.
void TDeviceListServiceCommands::TunnelOff()
{
    tunnel(QStringLiteral("type"), QStringLiteral("free"), false);
}

// Builds attributes with a single key in section "r". With ask set, the request dialog gets them
// first, and anything but Accepted sends nothing.
void TDeviceListServiceCommands::tunnel(const QString& key, const QString& value, bool ask)
{
    TV730IniFile attributes;
    attributes.WriteString(kTunnelSection, key, value);
    if (ask && EditTunnelRequest(attributes) != QDialog::Accepted)
        return;
    // The request goes through the main form's protocol object; without one the command ends
    // silently.
    if (!MainFormProtocol)
        return;
    try {
        MainFormProtocol->Tunnel(attributes);
    } catch (std::exception& error) {
        ShowV730Error(m_owner, error);
    }
}
