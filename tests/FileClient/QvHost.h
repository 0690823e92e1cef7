#pragma once

#include "qvmasterex.h"

#include "QvSlave.h"
#include "QvTestFiles.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

// A host program of qvmasterex, for the tests of the C interface: it holds a
// handle, records the callbacks and carries datagrams to the QV test slave,
// using nothing of the library but its public header.
namespace qvhost {

using Bytes = std::vector<uint8_t>;

using qvfiles::IncompressibleBytes;
using qvfiles::ReadFile;
using qvfiles::WriteFile;
// Every file below the folder, relative to it, sorted.
std::vector<std::string> FilesBelow(const std::filesystem::path& folder);

// One answer of a scripted plug-in.
TQvPluginStage PluginAnswer(uint32_t stage, Bytes data, uint32_t status = 0, std::string message = {});

// One callback of the library. Finished: (command code); Error: (command
// code, text); Message: (error number, text); Stage: (plug-in stage, answer
// path).
struct Event
{
    enum Kind { Finished, Error, Message, Stage };

    Kind kind;
    int code;
    std::string text;

    bool operator==(const Event&) const = default;
};
std::ostream& operator<<(std::ostream& out, const Event& event);

Event Finished(int command_code);
// The error and message callbacks of one failure, in their order.
std::vector<Event> Failure(int command_code, int error_number, const std::string& text);

class Host
{
public:
    explicit Host(uint32_t size = 99993);
    ~Host();
    Host(const Host&) = delete;
    Host& operator=(const Host&) = delete;

    QvMaster* master() const { return master_; }
    const std::vector<Event>& events() const { return events_; }
    // The stage callback and its user for qvmaster_v2_cmd_call_plugin.
    static QvPluginStageCallback StageCallback();
    void* StageUser() { return this; }

    // Carries datagrams between the library and the slave until a finished
    // or error callback has run, or the library has no datagram to send. A
    // datagram the slave leaves unanswered is asked for again and resent.
    // Returns the callbacks of this run.
    std::vector<Event> Run(TQvSlave& slave);
    // Carries at most n datagrams, stopping early as Run does.
    std::vector<Event> Exchange(TQvSlave& slave, unsigned n);

    // Runs inside each callback, after it has been recorded.
    std::function<void(const Event&)> on_event;

    std::size_t largest_query = 0;
    std::size_t largest_answer = 0;
    // The last answer datagram handed to the library.
    Bytes last_answer;

private:
    static void OnFinished(int command_code, void* user);
    static void OnError(int command_code, const char* text, void* user);
    static void OnMessage(int error_number, const char* text, void* user);
    static void OnStage(int stage, const char* answer_path, void* user);
    void Record(Event event);

    QvMaster* master_;
    std::vector<Event> events_;
};

// A fresh local folder per test, with the controller's file system of the
// slave in its sub-folder "controller".
class HostTest : public ::testing::Test
{
protected:
    HostTest();

    std::filesystem::path folder_;
    std::filesystem::path root_;
};

} // namespace qvhost
