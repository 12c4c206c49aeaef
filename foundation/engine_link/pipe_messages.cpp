#include "foundation/engine_link/pipe_messages.h"

namespace korvane {

PipeEnvelope ParsePipeMessage(const std::string& message) {
    const nlohmann::json document = nlohmann::json::parse(message);
    PipeEnvelope envelope;
    envelope.event = document.at("event").get<std::string>();
    envelope.data = document.at("data");
    return envelope;
}

std::string SerializePipeMessage(std::string_view event, const nlohmann::json& data) {
    nlohmann::json message = nlohmann::json::object();
    message["event"] = event;
    message["data"] = data;
    return message.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string ReadyMessage() {
    return SerializePipeMessage(pipe_event::kReady, nullptr);
}

}  // namespace korvane
