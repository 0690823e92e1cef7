/*
 * Turns the two channels joined by a converter into editable rows and puts the rows back into the
 * global Links array. build() fills the rows from the channels, SetValue() changes one row, and
 * Store() parses the rows and replaces both channels, so the array holds an edit before Write()
 * sends it. Both directions go through channels(), which checks the numbers anew at each call.
 * Refresh() and Write() share a busy flag, so neither runs inside the other.
 */
#include "ConverterEditor.h"

#include "Global.h"
#include "GlobalGuard.h"
#include "Globalv.h"
#include "V730Exception.h"

namespace {

const QString kTcpServer = QStringLiteral("TCP/IP сервер");
const QString kTcpClient = QStringLiteral("TCP/IP клиент");

// The rows in their fixed order.
enum TConverterRow
{
    // The values index m_rows, so build() must list its rows in exactly this order; a row added in
    // one place alone would shift the fields after it.
    FirstCategory,
    FirstType,
    FirstTimeout,
    FirstPort,
    FirstIP,
    SecondCategory,
    SecondType,
    SecondTimeout,
    SecondSpeed,
    SecondParity,
    SecondFlowControl,
    SecondDataBits,
    SecondStopBits,
};

TZRVRow category(const QString& caption)
{
    return {caption, TZRVRowKind::Category, true, {}, {}};
}

TZRVRow pick(const QString& caption, const QStringList& items, const QString& value)
{
    return {caption, TZRVRowKind::Pick, false, items, value};
}

TZRVRow text(const QString& caption, const QString& value)
{
    return {caption, TZRVRowKind::Text, false, {}, value};
}

// Another type gives an empty text, which matches neither caption in Store(), so the channel keeps
// its type.
QString typeText(int type)
{
    switch (type) {
    case 1:
        return kTcpServer;
    case 2:
        return kTcpClient;
    default:
        return {};
    }
}

} // namespace

bool TConverterEditor::IsConverter(int exportNumber)
{
    // The number is 1-based: 0 or one past the end is refused before the array is read.
    return exportNumber >= 1 && exportNumber <= Exports.size() &&
           Exports.at(exportNumber - 1).Type == kConverterExportType;
}

TConverterEditor::TConverterEditor(int exportNumber)
    : m_exportNumber(exportNumber)
{
    build();
}

QString TConverterEditor::Caption() const
{
    return IsConverter(m_exportNumber) ? Exports.at(m_exportNumber - 1).Description : QString();
}

// Turns the 1-based channel numbers into array indexes: links 3 and 4 give 2 and 3. Callers may
// index Links with the result without a check.
std::pair<int, int> TConverterEditor::channels() const
{
    if (!IsConverter(m_exportNumber))
        throw EVX730Excetion(QStringLiteral("Конвертер интерфейсов номер %1 не найден.").arg(m_exportNumber));
    const TExport& converter = Exports.at(m_exportNumber - 1);
    for (const int number : {converter.Link1, converter.Link2})
        if (number < 1 || number > Links.size())
            throw EVX730Excetion(QStringLiteral("Канал номер %1 конвертера интерфейсов \"%2\" не найден.")
                                     .arg(number)
                                     .arg(converter.Description));
    return {converter.Link1 - 1, converter.Link2 - 1};
}

void TConverterEditor::build()
{
    const auto [first, second] = channels();
    const TLink& tcp = Links.at(first);
    const TLink& serial = Links.at(second);
    TZRVRow ip = text(QStringLiteral("IP"), tcp.IP);
    // The address can be edited for a TCP client (type 2) alone; Store() repeats this rule when
    // the type changes.
    ip.ReadOnly = tcp.Type != 2;
    // A first channel of another type shows no type, and keeps its own.
    m_rows = {
        category(QStringLiteral("Первый интерфейс")),
        pick(QStringLiteral("Тип"), {kTcpServer, kTcpClient}, typeText(tcp.Type)),
        text(QStringLiteral("Таймаут пакета, мс"), QString::number(tcp.Timeout)),
        text(QStringLiteral("Порт"), QString::number(tcp.Port)),
        ip,
        category(QStringLiteral("Второй интерфейс")),
        pick(QStringLiteral("Тип"), {QStringLiteral("COM-порт")}, QStringLiteral("COM-порт")),
        text(QStringLiteral("Таймаут пакета, мс"), QString::number(serial.Timeout)),
        pick(QStringLiteral("Скорость"), ZRVSpeeds(), serial.Speed),
        pick(QStringLiteral("Контроль четности"), ZRVParities(), serial.Parity),
        pick(QStringLiteral("Управление потоком"), ZRVFlowControls(), serial.FlowControl),
        pick(QStringLiteral("Бит данных"), ZRVDataBits(), QString::number(serial.DataBits)),
        pick(QStringLiteral("Стоп бит"), ZRVStopBits(), serial.StopBits),
    };
}

bool TConverterEditor::SetValue(int index, const QString& value)
{
    if (index < 0 || index >= m_rows.size() || m_rows.at(index).ReadOnly ||
        m_rows.at(index).Kind == TZRVRowKind::Category)
        return false;
    // The row takes the text before Store() parses it, so a refused number stays visible. Store()
    // reads the other rows too, so a bad number left in one of them also stops this edit.
    m_rows[index].Value = value;
    Store();
    return true;
}

void TConverterEditor::Store()
{
    const auto [first, second] = channels();
    // The work is done on copies: a number that fails to parse raises before either channel in the
    // array has changed.
    TLink tcp = Links.at(first);
    TLink serial = Links.at(second);
    tcp.Timeout = ZRVWholeNumber(row(FirstTimeout));
    tcp.Port = ZRVWholeNumber(row(FirstPort));
    tcp.IP = row(FirstIP).Value;
    if (row(FirstType).Value == kTcpServer)
        tcp.Type = 1;
    else if (row(FirstType).Value == kTcpClient)
        tcp.Type = 2;
    serial.Timeout = ZRVWholeNumber(row(SecondTimeout));
    serial.Speed = row(SecondSpeed).Value;
    serial.Parity = row(SecondParity).Value;
    serial.FlowControl = row(SecondFlowControl).Value;
    serial.DataBits = ZRVWholeNumber(row(SecondDataBits));
    serial.StopBits = row(SecondStopBits).Value;
    // Both channels may be one record; the second's values are its last.
    Links[first] = tcp;
    // The serial copy was made before the first channel was stored, so with one shared record it
    // would bring back the old type, port and address. The timeout remains the second row's: 100
    // and 200 end as 200.
    if (second == first) {
        serial.Type = tcp.Type;
        serial.Port = tcp.Port;
        serial.IP = tcp.IP;
    }
    Links[second] = serial;
    m_rows[FirstIP].ReadOnly = tcp.Type != 2;
    m_modified = true;
}

TConverterEditor::TReadResult TConverterEditor::Refresh()
{
    if (m_busy)
        return TReadResult::Ignored;
    const TScopedGlobal<bool> busy(m_busy, true);
    if (MainFormProtocol == nullptr || !MainFormProtocol->ReadConfiguration())
        return TReadResult::Failed;
    // The read may have changed both arrays, so the rows are made again. If the converter is gone
    // this raises, and the old rows and the modified mark stay.
    build();
    m_modified = false;
    return TReadResult::Filled;
}

bool TConverterEditor::Write()
{
    if (m_busy)
        return false;
    const TScopedGlobal<bool> busy(m_busy, true);
    // A bad number raises here, before anything is sent. Store() also sets the modified mark,
    // which is cleared only once the write has succeeded.
    Store();
    if (MainFormProtocol == nullptr || !MainFormProtocol->WriteConfiguration())
        throw EVX730Excetion(QStringLiteral("Не удалось записать изменения"));
    m_modified = false;
    return true;
}
