#pragma once

#include "RIMTopologyLists.h"

#include <QString>

#include <exception>
#include <functional>

class TPlmNet;
class TV730Config;

// The link test of meters through the controller: one command file per meter
// dropped into the folder "RaRaV/" of the controller's command folder, and
// the answer files the controller's software leaves there read back into the
// meters' link-check states and the device list's "Проверка связи".
class TRIMLinkChecks
{
public:
    using TErrorHandler = std::function<void(std::exception& error)>;

    // objectName: the concentrator's id, its number in the file names.
    TRIMLinkChecks(TV730Config& config, TRIMTopologyLists::TModelSource model, TRIMTopologyLists& lists,
                   const QString& objectName);

    // "plc<pool>_check_<serial>_<id>".
    static QString CommandName(int pool, const QString& serial, const QString& deviceId);
    // The command name up to its first "-", with ".cmd".
    static QString CommandFileName(const QString& commandName);
    // "ID=" and the serial number, no line end.
    static QByteArray CommandFileText(const QString& serial);
    // The state that an answer file's extension (".cmd", ".ok", ".near",
    // ".fail") stands for; -1 for any other.
    static int StateOfExtension(const QString& extension);

    // The concentrator's number (0 when its id is not a number).
    int PoolNumber() const { return m_pool; }
    // The controller's command folder and "RaRaV/".
    QString CommandFolder() const;

    // "Проверка связи со счётчиком": a command file for every selected meter
    // of the model; a meter whose file reached the controller waits for its
    // answer.
    void SendChecks();
    // "Обновить состояние проверки связи со счётчиками": the answers of this
    // concentrator's meters; answers are deleted once read, command files
    // stay. Ends quietly when the folder cannot be listed.
    void RefreshStates();

    // A meter whose serial number or id cannot make a file name.
    TErrorHandler OnError;

private:
    // Sends the meter's command file; false when it did not reach the
    // controller.
    bool sendCommand(const QString& folder, const QString& serial, const QString& deviceId);
    void setState(TPlmNet& meter, TRIMListModel::TRow* row, int state);
    void reportError(std::exception& error) const;

    TV730Config& m_config;
    TRIMTopologyLists::TModelSource m_model;
    TRIMTopologyLists& m_lists;
    int m_pool;
};
