#pragma once

#include "SPTransactions.h"

#include <boost/function.hpp>
#include <log4cplus/logger.h>

#include <cstdint>
#include <fstream>
#include <string>

namespace qv::tran {

// Sends a request file to a plug-in of the controller's software and writes
// the plug-in's answer into an answer file. A plug-in may answer in stages:
//
//   request stage 3  first query: the request file's bytes are sent and the
//                    answer file starts empty;
//   request stage 1  follow-up: no data, the answer goes behind what the
//                    earlier stages wrote;
//   answer stage 0   final answer; 1 interim answer (ask again); any other
//                    value: the plug-in failed.
//
// The answer options are the status, the message, then the plug-in id and the
// answer stage (u32 each). A committed query passes the answer stage to the
// stage callback; a rolled back one deletes the answer file, with whatever
// earlier stages wrote into it.
class PluginQuery : public BasicTransaction<FP_CMD_PLUGIN_QUERY>
{
public:
    using StageCallback = boost::function<void(uint32_t)>;

    static constexpr uint32_t kFirstStage = 3;
    static constexpr uint32_t kFollowUpStage = 1;
    static constexpr uint32_t kFinalAnswer = 0;
    static constexpr uint32_t kInterimAnswer = 1;

    // At the first stage raises std::runtime_error when the request file
    // cannot be opened or the answer file cannot be created.
    PluginQuery(int plugin_id, uint32_t stage, const std::string& request_path, const std::string& answer_path,
                const StageCallback& stage_callback);

    std::istream& GetDataStream() override { return request_file_; }
    // Raises std::runtime_error ("Invalid options format.") for options that
    // hold no answer stage, unless their status already fails the answer.
    void AcceptOptions(const boost::asio::const_buffer& options) override;
    // Appends the delivery to the answer file; raises std::runtime_error when
    // the file cannot be opened or written.
    void AcceptData(const boost::asio::const_buffer& data) override;
    void DoCommit() override;
    void DoRollback() override;

    uint32_t answer_stage() const { return answer_stage_; }

private:
    void CloseFiles();

    log4cplus::Logger logger_;
    int plugin_id_;
    uint32_t stage_;
    std::string request_path_;
    std::string answer_path_;
    StageCallback stage_callback_;
    std::ifstream request_file_;
    std::ofstream answer_file_;
    uint32_t answer_stage_ = 0;
};

} // namespace qv::tran
