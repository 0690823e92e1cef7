/*
 * Plays the host program around a library handle. Exchange takes each outgoing datagram from the
 * handle, gives it to the slave and feeds the reply back. While that happens, the library calls
 * the static callbacks, which find their Host through the user pointer and append to its events. A
 * run returns just the events added since it began, so one Host can carry several commands in
 * turn.
 */
#include "QvHost.h"

#include <algorithm>
#include <cstdlib>
#include <stdexcept>
#include <unistd.h>

namespace fs = std::filesystem;

namespace qvhost {

namespace {

// The library logs into logger/ below the current folder: every test process
// runs in a temporary folder of its own holding one, removed at the end.
class WorkFolder : public ::testing::Environment
{
public:
    void SetUp() override
    {
        previous_ = fs::current_path();
        std::string pattern = (fs::temp_directory_path() / "qvhost-XXXXXX").string();
        // mkdtemp replaces the X characters in place, so the string must be writable and holds the
        // real folder name afterwards.
        if (!mkdtemp(pattern.data()))
            throw std::runtime_error("cannot make a temporary folder");
        folder_ = pattern;
        fs::create_directory(folder_ / "logger");
        fs::current_path(folder_);
    }

    void TearDown() override
    {
        // Leaves the folder before deleting it; a failed deletion is ignored and does not fail the
        // tests.
        fs::current_path(previous_);
        std::error_code ignored;
        fs::remove_all(folder_, ignored);
    }

    fs::path folder_;

private:
    fs::path previous_;
};

// Registered during static initialization, before the tests run. GoogleTest owns the object, and
// folder_ is empty until SetUp has run.
WorkFolder* const work_folder = static_cast<WorkFolder*>(::testing::AddGlobalTestEnvironment(new WorkFolder));

Host& Of(void* user)
{
    return *static_cast<Host*>(user);
}

} // namespace

std::vector<std::string> FilesBelow(const fs::path& folder)
{
    std::vector<std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        if (entry.is_regular_file())
            files.push_back(fs::relative(entry.path(), folder).string());
    // Directory iteration has no defined order, so sorting is what lets tests compare against a
    // fixed list.
    std::sort(files.begin(), files.end());
    return files;
}

TQvPluginStage PluginAnswer(uint32_t stage, Bytes data, uint32_t status, std::string message)
{
    TQvPluginStage answer;
    answer.stage = stage;
    answer.data = std::move(data);
    answer.status = status;
    answer.message = std::move(message);
    return answer;
}

std::ostream& operator<<(std::ostream& out, const Event& event)
{
    // Indexed by Event::Kind, so the order must match the enum.
    static const char* const kinds[] = {"finished", "error", "message", "stage"};
    return out << kinds[event.kind] << "(" << event.code << ", \"" << event.text << "\")";
}

Event Finished(int command_code)
{
    return {Event::Finished, command_code, {}};
}

std::vector<Event> Failure(int command_code, int error_number, const std::string& text)
{
    return {{Event::Error, command_code, text}, {Event::Message, error_number, text}};
}

Host::Host(uint32_t size)
    : master_(qv_master_v2_init(nullptr, nullptr, OnFinished, OnError, OnMessage, this, size))
{
    if (!master_)
        throw std::runtime_error("qv_master_v2_init failed");
}

Host::~Host()
{
    qv_master_v2_done(master_);
}

QvPluginStageCallback Host::StageCallback()
{
    return OnStage;
}

std::vector<Event> Host::Run(TQvSlave& slave)
{
    // The limit ends an exchange that would otherwise go on forever.
    return Exchange(slave, 1000000);
}

std::vector<Event> Host::Exchange(TQvSlave& slave, unsigned n)
{
    // An index rather than an iterator, because recording an event may reallocate the vector.
    // Counting from here also keeps the end of an earlier command from stopping this run.
    const std::size_t first = events_.size();
    const auto ended = [&] {
        return std::any_of(events_.begin() + static_cast<std::ptrdiff_t>(first), events_.end(),
                           [](const Event& e) { return e.kind == Event::Finished || e.kind == Event::Error; });
    };
    for (unsigned i = 0; i < n && !ended(); ++i) {
        const uint8_t* data = nullptr;
        uint32_t length = 0;
        if (qv_master_v2_get_frame_to_send(master_, &data, &length) != 0)
            break;
        largest_query = std::max<std::size_t>(largest_query, length);
        const std::optional<TQvBytes> reply = slave.OnDatagram(data, length);
        // A lost datagram still uses up one of the n rounds.
        if (!reply)
            continue;
        largest_answer = std::max(largest_answer, reply->size());
        // Stored before the library sees the reply, so a callback running inside the next call
        // already finds the current answer here.
        last_answer = *reply;
        qv_master_v2_process_input_frame(master_, reply->data(), static_cast<uint32_t>(reply->size()));
    }
    return std::vector<Event>(events_.begin() + static_cast<std::ptrdiff_t>(first), events_.end());
}

void Host::OnFinished(int command_code, void* user)
{
    Of(user).Record({Event::Finished, command_code, {}});
}

void Host::OnError(int command_code, const char* text, void* user)
{
    Of(user).Record({Event::Error, command_code, text});
}

void Host::OnMessage(int error_number, const char* text, void* user)
{
    Of(user).Record({Event::Message, error_number, text});
}

void Host::OnStage(int stage, const char* answer_path, void* user)
{
    Of(user).Record({Event::Stage, stage, answer_path});
}

void Host::Record(Event event)
{
    events_.push_back(event);
    // Passes the local copy, not the stored element, so the reference stays valid even if the hook
    // causes more events to be recorded.
    if (on_event)
        on_event(event);
}

HostTest::HostTest()
{
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "." + info->name();
    // Names of parameterized tests contain slashes, which would make nested folders:
    // "All/HostTest.Run/0" becomes "All_HostTest.Run_0".
    std::replace(name.begin(), name.end(), '/', '_');
    folder_ = work_folder->folder_ / name;
    root_ = folder_ / "controller";
    fs::create_directories(root_);
}

} // namespace qvhost
