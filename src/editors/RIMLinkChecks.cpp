/*
 * Tests the link to meters by exchanging small files with the controller. SendChecks writes a
 * command file for each selected meter and marks the meter as waiting once the file is sent;
 * RefreshStates later lists the same folder, takes the serial number from each file name and the
 * result from its extension. Both go through setState, which keeps the meter and its device list
 * cell in step. The pool number taken from the object name ties the files to one concentrator, so
 * it must be the same in both calls.
 */
#include "RIMLinkChecks.h"

#include "FSFileList.h"
#include "Globalv.h"
#include "SafePath.h"
#include "V730Config.h"
#include "V730Exception.h"
#include "V730Info.h"
#include "V730RIMTopology.h"
#include "WQRemoteFile.h"

#include <QFile>

namespace {

const QString kAnswerFolder = QStringLiteral("RaRaV/");

// Limiting the test to codes below 128 matters because isLetterOrNumber also accepts letters and
// digits of other scripts. An empty text is refused.
bool onlyOf(const QString& text, bool underscore)
{
    if (text.isEmpty())
        return false;
    for (const QChar c : text) {
        const bool letterOrDigit = c.unicode() < 128 && c.isLetterOrNumber();
        if (!letterOrDigit && !(underscore && c == u'_'))
            return false;
    }
    return true;
}

// The part before the first "-", so "1234-1" gives "1234"; a text without a dash comes back whole.
QString serialOf(const QString& unitId)
{
    return unitId.section(u'-', 0, 0);
}

} // namespace

TRIMLinkChecks::TRIMLinkChecks(TV730Config& config, TRIMTopologyLists::TModelSource model, TRIMTopologyLists& lists,
                               const QString& objectName)
    : m_config(config), m_model(std::move(model)), m_lists(lists), m_pool(objectName.toInt())
{
}

QString TRIMLinkChecks::CommandName(int pool, const QString& serial, const QString& deviceId)
{
    return QStringLiteral("plc%1_check_%2_%3").arg(pool).arg(serial, deviceId);
}

QString TRIMLinkChecks::CommandFileName(const QString& commandName)
{
    // Cutting at the first "-" drops the rest of a device id: "plc5_check_1234_7-1" becomes
    // "plc5_check_1234_7.cmd".
    return commandName.section(u'-', 0, 0) + QStringLiteral(".cmd");
}

QByteArray TRIMLinkChecks::CommandFileText(const QString& serial)
{
    return "ID=" + serial.toLatin1();
}

int TRIMLinkChecks::StateOfExtension(const QString& extension)
{
    if (extension == QLatin1String("cmd"))
        return TPlmNet::CheckWaiting;
    if (extension == QLatin1String("ok"))
        return TPlmNet::CheckOnLine;
    if (extension == QLatin1String("near"))
        return TPlmNet::CheckOnLineDirect;
    if (extension == QLatin1String("fail"))
        return TPlmNet::CheckNoAnswer;
    return -1;
}

QString TRIMLinkChecks::CommandFolder() const
{
    QString folder = m_config.GetInfo()->GetCommand();
    if (!folder.endsWith(u'/'))
        folder += u'/';
    return folder + kAnswerFolder;
}

void TRIMLinkChecks::reportError(std::exception& error) const
{
    if (OnError)
        OnError(error);
}

void TRIMLinkChecks::setState(TPlmNet& meter, TRIMListModel::TRow* row, int state)
{
    meter.SetCheckState(static_cast<quint8>(state));
    // A meter can be in the configuration without a row in the device list; then only its own
    // state changes.
    if (row)
        m_lists.Devices().SetCell(*row, colDevCheckConnection, TRIMTopologyLists::CheckStateText(meter.CheckState()));
}

bool TRIMLinkChecks::sendCommand(const QString& folder, const QString& serial, const QString& deviceId)
{
    const QString fileName = CommandFileName(CommandName(m_pool, serial, deviceId));
    // The name and the "ID=" line reach the controller's software: nothing of
    // the configuration may make them a path or more than one line.
    if (!onlyOf(serial, false) || !onlyOf(fileName.chopped(4), true))
        throw EVX730Excetion(QStringLiteral("Недопустимые символы в номере счётчика \"%1\"").arg(serial));
    // The private folder and its file go whatever the transfer did.
    const TUsfFolder transfer(QStringLiteral("Не удалось создать временную директорию %1!"));
    QFile file(SafeJoinName(transfer.Folder(), fileName));
    const QByteArray text = CommandFileText(serial);
    // A write may stop in the file's buffer, so flush is what brings a full disk to light before
    // the file is sent.
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size() || !file.flush())
        throw EVX730Excetion(QStringLiteral("Не удалось сохранить файл %1!").arg(file.fileName()));
    file.close();
    return MainFormProtocol->SendFile(transfer.Folder(), folder, fileName, false);
}

void TRIMLinkChecks::SendChecks()
{
    const QList<TRIMListModel::TRow*> rows = m_lists.GetSelectedDeviceRows();
    if (rows.isEmpty())
        return;
    const QString folder = CommandFolder();
    TRIMConfig& model = m_model();
    for (TRIMListModel::TRow* row : rows) {
        const QString unit = row->Cell(_colDevunit_id);
        TPlmNet* meter = model.PlmNets().FindBySerial(unit);
        if (meter == nullptr)
            continue;
        const QString serial = serialOf(unit);
        try {
            // The waiting state is set only after a successful send; a meter whose file did not go
            // keeps its former state.
            if (sendCommand(folder, serial, row->Cell(colDevId)))
                setState(*meter, m_lists.FindDeviceRowBySerial(serial), TPlmNet::CheckWaiting);
        } catch (const EVX730AbortUserExcetion&) {
            // The user stopped the transfer: the meters after it are not sent.
            return;
        } catch (std::exception& error) {
            reportError(error);
        }
    }
}

void TRIMLinkChecks::RefreshStates()
{
    const QString folder = CommandFolder();
    TFileList listing(true);
    try {
        // Writing a file makes the folder, so an empty one lists.
        if (!m_config.WriteRemoteFile(folder + QStringLiteral("test.txt"), QStringLiteral(" ")))
            return;
        if (!MainFormProtocol->GetFileList(folder, listing, false))
            return;
    } catch (std::exception&) {
        // No link or no folder: the transfer reported what there was.
        return;
    }
    // The closing underscore keeps concentrators apart: without it, number 1 would also take the
    // files of number 12. The prefix also leaves out the test.txt written above.
    const QString prefix = QStringLiteral("plc%1_").arg(m_pool);
    TRIMConfig& model = m_model();
    for (int i = 0; i < listing.GetCount(); ++i) {
        const QString name = listing.GetItem(i)->Name;
        if (!name.startsWith(prefix) || !IsSafeFileName(name))
            continue;
        // The serial is the last part but one: "plc5_check_1234_7.ok" splits into plc5, check,
        // 1234 and 7, which gives 1234.
        const QStringList parts = name.section(u'.', 0, 0).split(u'_');
        const QString serial = parts.size() >= 2 ? parts.at(parts.size() - 2) : QString();
        if (serial.isEmpty())
            continue;
        TRIMListModel::TRow* row = m_lists.FindDeviceRowBySerial(serial);
        // The row holds the full unit id, while the file name has only its part before the dash;
        // the bare serial is used when no row matches.
        TPlmNet* meter = model.PlmNets().FindBySerial(row ? row->Cell(_colDevunit_id) : serial);
        if (meter == nullptr)
            continue;
        const QString extension = name.mid(name.lastIndexOf(u'.') + 1);
        const int state = StateOfExtension(extension);
        // An unknown extension gives -1, which must not reach the cast in setState, so the present
        // state is written again instead.
        setState(*meter, row, state < 0 ? meter->CheckState() : state);
        // Skips both unknown files and commands still waiting, which needs the answer states to
        // have values above CheckWaiting.
        if (state <= TPlmNet::CheckWaiting)
            continue;
        try {
            MainFormProtocol->DeleteFile(folder + name, false);
        } catch (const EVX730AbortUserExcetion&) {
            return;
        } catch (std::exception&) {
            // An answer left behind is read again by the next refresh.
        }
    }
}
