/*
 * Runs an FTP connect behind a wait window and turns the outcome into a protocol result code. A
 * cancel is looked for twice, by a watch during the connect and by a poll after it, and it
 * outranks a connect that succeeded. Cancels and plain failures both get a message box and a main
 * log line.
 */
#include "FtpConnectWithProgress.h"

#include "DialogService.h"
#include "FTPLink.h"
#include "FtpClient.h"
#include "Globalv.h"
#include "MessageBoxes.h"
#include "V730Exception.h"
#include "Wait.h"

#include <QScopeGuard>

namespace {

const QString kErrorCaption = QStringLiteral("Ошибка!");

void addMainLogLine(const QString& text)
{
    MainFormUI->AddLogLine(DateTimeToShortText(TDateTime::Now()) + text);
}

void showError(const QString& text)
{
    MessageBoxText(MainFormUI->GetMainForm(), kErrorCaption, text, MB_OK | MB_ICONERROR);
}

// The abort request the client's waits did not take yet.
bool abortPending()
{
    // A request can arrive as a return value or as an exception; both become true here.
    try {
        return MainFormUI->CheckAbort();
    } catch (const EVX730AbortUserExcetion&) {
        return true;
    }
}

} // namespace

int FtpConnectWithProgress(const TFTPConnection& connection, TFtpClient& client)
{
    MainFormUI->EnableUI(false);
    ShowWaitForm(QStringLiteral("Идет подключение к FTP..."), true);
    // Runs on every way out, so the wait window is still up while the message boxes below are
    // shown.
    const auto hide = qScopeGuard([] { HideWaitForm(); });
    try {
        bool connected = false;
        bool aborted = false;
        {
            // The watch lives only in this block: Seen() is read before it ends, and the poll
            // below runs without it.
            const TFtpAbortWatch watch(client);
            connected = FtpConnect(connection, client);
            aborted = watch.Seen();
        }
        if (aborted || abortPending()) {
            showError(QStringLiteral("Прервано пользователем."));
            FtpDisconnect(connection, client);
            addMainLogLine(QStringLiteral(" Прервано пользователем."));
            return ProtocolResult::UserAbort;
        }
        if (connected)
            return ProtocolResult::Ok;
        showError(client.LoginRefused() ? QStringLiteral("Не верно задан код оператора или пароль.")
                                        : QStringLiteral("Ошибка связи с контроллером!\r\nПроверьте параметры FTP соединения."));
        addMainLogLine(QStringLiteral(" ") + QStringLiteral("Ошибка связи с контроллером!"));
    } catch (const std::exception&) {
        // Swallowed: the result still tells whether the client is connected.
        if (client.Connected())
            return ProtocolResult::Ok;
    }
    return ProtocolResult::LinkError;
}
