#include "foundation/engine_link/pipe_messages.h"

#include <limits>
#include <utility>

#include "foundation/json/bounded_json.h"

namespace korvane {

PipeEnvelope ParsePipeMessage(const std::string& message) {
    nlohmann::json document = utility::parseBoundedJson(message);
    PipeEnvelope envelope;
    envelope.event = document.at("event").get<std::string>();
    envelope.data = std::move(document.at("data"));
    return envelope;
}

std::string SerializePipeMessage(std::string_view event, const nlohmann::json& data) {
    // The two keys in the order a dump of the whole object gives them, around the data
    // dumped where it is: building that object first copied every message's document.
    constexpr auto kReplaceInvalid = nlohmann::json::error_handler_t::replace;
    std::string text = "{\"data\":";
    text += data.dump(-1, ' ', false, kReplaceInvalid);
    text += ",\"event\":";
    text += nlohmann::json(event).dump(-1, ' ', false, kReplaceInvalid);
    text += '}';
    return text;
}

std::string ReadyMessage() {
    return SerializePipeMessage(pipe_event::kReady, nullptr);
}

using nlohmann::json;

namespace {

// A fraction is cut off; a number that no integer of the field can hold is an
// error rather than an undefined conversion.
template <typename Integer>
Integer truncatedFloat(const json& value, const char* key) {
    const double number = value.get<double>();
    constexpr double kLowest = static_cast<double>(std::numeric_limits<Integer>::min());
    constexpr double kPastHighest = static_cast<double>(std::numeric_limits<Integer>::max()) + 1.0;
    if (!(number > kLowest - 1.0 && number < kPastHighest))
        throw json::type_error::create(302, std::string("number out of range for \"") + key + "\"", &value);
    return static_cast<Integer>(number);
}

[[noreturn]] void notANumber(const json& value, const char* key) {
    throw json::type_error::create(302, std::string("\"") + key + "\" must be a number, not " + value.type_name(),
                                   &value);
}

uint64_t readHandle(const json& data, const char* key) {
    const json& value = data.at(key);
    if (value.is_number_unsigned()) return value.get<uint64_t>();
    if (value.is_number_integer()) return static_cast<uint64_t>(value.get<int64_t>());
    if (value.is_number_float()) return truncatedFloat<uint64_t>(value, key);
    notANumber(value, key);
}

int32_t readInt32(const json& data, const char* key) {
    const json& value = data.at(key);
    if (value.is_boolean()) return value.get<bool>() ? 1 : 0;
    if (value.is_number_unsigned()) return static_cast<int32_t>(value.get<uint64_t>());
    if (value.is_number_integer()) return static_cast<int32_t>(value.get<int64_t>());
    if (value.is_number_float()) return static_cast<int32_t>(truncatedFloat<int64_t>(value, key));
    notANumber(value, key);
}

std::string readText(const json& data, const char* key) {
    return data.at(key).get<std::string>();
}

}  // namespace

void to_json(json& out, const InstanceHandleData& value) {
    out = {{"handle", value.handle}};
}
void from_json(const json& in, InstanceHandleData& value) {
    value.handle = readHandle(in, "handle");
}

void to_json(json& out, const CreateInstanceData& value) {
    out = {{"handle", value.handle},
           {"cacheDir", value.cacheDir},
           {"bizServerHost", value.bizServerHost},
           {"channelId", value.channelId},
           {"deviceId", value.deviceId}};
}
void from_json(const json& in, CreateInstanceData& value) {
    value.handle = readHandle(in, "handle");
    value.cacheDir = readText(in, "cacheDir");
    value.bizServerHost = readText(in, "bizServerHost");
    value.channelId = readInt32(in, "channelId");
    value.deviceId = readText(in, "deviceId");
}

void to_json(json& out, const StartData& value) {
    out = {{"handle", value.handle}, {"taskId", value.taskId}, {"taskCnfJson", value.taskCnfJson}};
}
void from_json(const json& in, StartData& value) {
    value.handle = readHandle(in, "handle");
    value.taskId = readText(in, "taskId");
    value.taskCnfJson = readText(in, "taskCnfJson");
}

void to_json(json& out, const SetUidAndTokenData& value) {
    out = {{"handle", value.handle}, {"uid", value.uid}, {"token", value.token}};
}
void from_json(const json& in, SetUidAndTokenData& value) {
    value.handle = readHandle(in, "handle");
    value.uid = readText(in, "uid");
    value.token = readText(in, "token");
}

void to_json(json& out, const UpdateSignData& value) {
    out = {{"utf8Json", value.utf8Json}};
}
void from_json(const json& in, UpdateSignData& value) {
    value.utf8Json = readText(in, "utf8Json");
}

void to_json(json& out, const CreateInstanceResultData& value) {
    out = {{"handle", value.handle}, {"ok", value.ok}};
}
void from_json(const json& in, CreateInstanceResultData& value) {
    value.handle = readHandle(in, "handle");
    value.ok = readInt32(in, "ok");
}

void to_json(json& out, const StartSuccessData& value) {
    out = {{"handle", value.handle}, {"taskId", value.taskId}};
}
void from_json(const json& in, StartSuccessData& value) {
    value.handle = readHandle(in, "handle");
    value.taskId = readText(in, "taskId");
}

void to_json(json& out, const TaskEndData& value) {
    out = {{"handle", value.handle}, {"taskId", value.taskId}, {"code", value.code}, {"msg", value.msg}};
}
void from_json(const json& in, TaskEndData& value) {
    value.handle = readHandle(in, "handle");
    value.taskId = readText(in, "taskId");
    value.code = readInt32(in, "code");
    value.msg = readText(in, "msg");
}

void to_json(json& out, const NetStatData& value) {
    out = {{"handle", value.handle}, {"stat", value.stat}, {"delay", value.delay}};
}
void from_json(const json& in, NetStatData& value) {
    value.handle = readHandle(in, "handle");
    value.stat = readText(in, "stat");
    value.delay = readInt32(in, "delay");
}

void to_json(json& out, const LogFileNameData& value) {
    out = {{"handle", value.handle}, {"logFile", value.logFile}};
}
void from_json(const json& in, LogFileNameData& value) {
    value.handle = readHandle(in, "handle");
    value.logFile = readText(in, "logFile");
}

}  // namespace korvane
