#include "bench/live/server/hands_socket.h"

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include <boost/asio/buffer.hpp>
#include <boost/asio/post.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/websocket.hpp>
#include <nlohmann/json.hpp>

namespace bench::live {

namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using ErrorCode = boost::system::error_code;
using nlohmann::json;

class HandsSocket : public std::enable_shared_from_this<HandsSocket> {
public:
    HandsSocket(beast::tcp_stream stream, Request caller, const RequestHandler &handler, HandsLimits limits,
                std::shared_ptr<void> lease)
        : socket_(std::move(stream)), caller_(std::move(caller)), handler_(handler), limits_(limits),
          lease_(std::move(lease))
    {
    }

    void Start(http::request<http::string_body> upgrade);
    // Let go to make room for a newer one: the connection simply ends.
    void End() { beast::get_lowest_layer(socket_).close(); }
    auto Executor() { return socket_.get_executor(); }

private:
    void Read();
    void OnMessage(ErrorCode error);
    bool TakeAllowance();
    Response Answer(std::string_view message) const;
    void Write(Response answer);

    websocket::stream<beast::tcp_stream> socket_;
    Request caller_;
    const RequestHandler &handler_;
    HandsLimits limits_;
    std::shared_ptr<void> lease_;
    beast::flat_buffer message_;
    // What may still be sent now, in messages: a bucket that refills with time.
    double allowance_ = limits_.message_burst;
    std::chrono::steady_clock::time_point refilled_ = std::chrono::steady_clock::now();
    // What is being sent: the length and head, then the parts they name.
    std::string head_;
    std::vector<std::shared_ptr<const std::string>> parts_;
};

void HandsSocket::Start(http::request<http::string_body> upgrade)
{
    // The socket keeps its own time from here on; the connection's deadline would cut it.
    beast::get_lowest_layer(socket_).expires_never();
    socket_.set_option(websocket::stream_base::timeout{limits_.handshake_deadline, limits_.idle_deadline, true});
    socket_.read_message_max(limits_.message_bytes);
    socket_.auto_fragment(false); // an answer in one frame: the page reads it whole anyway
    socket_.set_option(websocket::stream_base::decorator([](websocket::response_type &answer) {
        answer.set("X-Content-Type-Options", "nosniff");
        // An opening refused by the socket itself (a field missing or wrong)
        // ends the connection, as every other refusal does.
        if (answer.result() != http::status::switching_protocols)
            answer.set(http::field::connection, "close");
    }));
    socket_.async_accept(upgrade, [self = shared_from_this()](ErrorCode error) {
        if (!error)
            self->Read();
    });
}

void HandsSocket::Read()
{
    message_.clear();
    socket_.async_read(message_, [self = shared_from_this()](ErrorCode error, std::size_t) { self->OnMessage(error); });
}

void HandsSocket::OnMessage(ErrorCode error)
{
    if (error)
        return; // closed, out of time, too long or not well-formed: the socket has ended
    if (!socket_.got_text()) {
        socket_.async_close({websocket::close_code::unknown_data, "the hands socket reads JSON text only"},
                            [self = shared_from_this()](ErrorCode) {});
        return;
    }
    if (!TakeAllowance()) {
        Write(RequestHandler::Error(429, "the hands socket takes at most " +
                                             std::to_string(static_cast<int>(limits_.messages_per_second)) +
                                             " messages a second"));
        return;
    }
    const auto *bytes = static_cast<const char *>(message_.cdata().data());
    Write(Answer({bytes, message_.size()}));
}

bool HandsSocket::TakeAllowance()
{
    auto now = std::chrono::steady_clock::now();
    std::chrono::duration<double> elapsed = now - refilled_;
    refilled_ = now;
    allowance_ = std::min(limits_.message_burst, allowance_ + elapsed.count() * limits_.messages_per_second);
    if (allowance_ < 1)
        return false;
    allowance_ -= 1;
    return true;
}

Response HandsSocket::Answer(std::string_view message) const
{
    json parsed = json::parse(message, nullptr, false);
    if (parsed.is_discarded() || !parsed.is_object())
        return RequestHandler::Error(400, "a message is a JSON object: {\"post\": \"/api/click\", \"body\": {...}}");
    auto post = parsed.find("post");
    if (post == parsed.end() || !post->is_string() || !post->get_ref<const std::string &>().starts_with("/api/"))
        return RequestHandler::Error(400, "a message names the API route it posts to as \"post\"");
    auto body = parsed.find("body");
    if (body != parsed.end() && !body->is_object())
        return RequestHandler::Error(400, "a message's \"body\" is a JSON object");
    Request request = caller_;
    request.method = "POST";
    request.path = post->get<std::string>();
    request.content_type = "application/json";
    request.body = body == parsed.end() ? "{}" : body->dump();
    request.takes_parts = true;
    return handler_.Handle(request);
}

void HandsSocket::Write(Response answer)
{
    json lengths = json::array();
    for (const std::shared_ptr<const std::string> &part : answer.parts)
        lengths.push_back(part->size());
    bool json_body = answer.content_type.starts_with("application/json");
    std::string head = "{\"status\":" + std::to_string(answer.status) + ",\"parts\":" + lengths.dump() +
                       ",\"body\":" + (json_body ? answer.body : json(answer.body).dump()) + "}";
    auto size = static_cast<uint32_t>(head.size());
    head_.clear();
    for (int shift = 0; shift < 32; shift += 8)
        head_ += static_cast<char>(size >> shift & 0xFF);
    head_ += head;
    parts_ = std::move(answer.parts);
    std::vector<asio::const_buffer> buffers{asio::buffer(head_)};
    for (const std::shared_ptr<const std::string> &part : parts_)
        buffers.push_back(asio::buffer(*part));
    socket_.binary(true);
    socket_.async_write(buffers, [self = shared_from_this()](ErrorCode error, std::size_t) {
        self->parts_.clear();
        if (!error)
            self->Read();
    });
}

} // namespace

std::function<void()> ServeHands(beast::tcp_stream stream, http::request<http::string_body> upgrade, Request caller,
                                 const RequestHandler &handler, HandsLimits limits, std::shared_ptr<void> lease)
{
    auto socket = std::make_shared<HandsSocket>(std::move(stream), std::move(caller), handler, limits, std::move(lease));
    socket->Start(std::move(upgrade));
    return [weak = std::weak_ptr<HandsSocket>(socket), executor = socket->Executor()] {
        asio::post(executor, [weak] {
            if (std::shared_ptr<HandsSocket> self = weak.lock())
                self->End();
        });
    };
}

} // namespace bench::live
