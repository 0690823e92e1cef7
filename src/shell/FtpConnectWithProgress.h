#pragma once

#include "Global.h"

class TFtpClient;

// The main window's connect command over FTP: the user interface disabled and
// the wait window "Идет подключение к FTP..." with its Cancel button while
// FtpConnect runs. 0 when connected; -3 when the user cancelled (the
// connection is closed again); -1 when it failed, with a box captioned
// "Ошибка!" that names a refused login apart from other failures.
int FtpConnectWithProgress(const TFTPConnection& connection, TFtpClient& client);
