// Who keeps a place when the live panel's connections and streams run
// short. A connection is anonymous until a request on it shows a token (the
// control or the view token). Anonymous connections share a small part of
// the connections, a few from one address; a new one that finds no room lets
// the oldest anonymous one go (from its own address first), so that whoever
// holds a token always gets in. Feeds and hands sockets are counted by the
// token they showed (none counts as a token of its own): a new one beyond its
// token's cap lets that token's oldest go, and never another token's.
//
// A place is let go through the function its holder gave, called outside the
// lock on the thread that made room; it must only post the ending to the
// holder's own thread.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace bench::live {

struct AdmissionLimits {
    int connections;           // open at once, all together
    int anonymous_connections; // of those, before a token was shown
    int anonymous_per_client;  // of the anonymous ones, from one address
    int feeds_per_token;
    int hands_sockets_per_token;
};

enum class StreamKind { Feed, Hands };

class Admission {
public:
    using LetGo = std::function<void()>;

    // A place held; given back when destroyed.
    class Place {
    public:
        ~Place();
        Place(const Place &) = delete;
        Place &operator=(const Place &) = delete;

        // A request on this connection showed a token: it is never let go to make room.
        void Known();
        // Who ends the holder from now on (the hands socket a connection became).
        void LetGoBy(LetGo let_go);

    private:
        friend class Admission;
        Place(Admission &admission, uint64_t id) : admission_(admission), id_(id) {}
        Admission &admission_;
        uint64_t id_;
    };

    explicit Admission(AdmissionLimits limits) : limits_(limits) {}

    // A new connection from `client`, anonymous: its place, made by letting an
    // anonymous one go where needed; nullptr when every place is held by a
    // connection that showed a token.
    std::unique_ptr<Place> OpenConnection(const std::string &client, LetGo let_go);
    // A feed or hands socket for `token` ("" when none was shown).
    std::unique_ptr<Place> OpenStream(StreamKind kind, const std::string &token, LetGo let_go);

private:
    struct Holder {
        enum class Table { Anonymous, Known, Stream } table;
        std::string key; // the client's address, or the stream's token
        StreamKind kind = StreamKind::Feed;
        LetGo let_go;
    };
    using Holders = std::map<uint64_t, Holder>; // by age: ids only grow

    uint64_t Add(Holder holder);
    // The oldest anonymous connection, from `client` when given.
    Holders::iterator OldestAnonymous(const std::string *client);
    int CountOf(Holder::Table table, const std::string *key, StreamKind kind) const;
    LetGo TakeOut(Holders::iterator holder);
    void Release(uint64_t id);
    void MakeKnown(uint64_t id);
    void Redirect(uint64_t id, LetGo let_go);

    const AdmissionLimits limits_;
    mutable std::mutex mutex_;
    Holders holders_;
    uint64_t next_id_ = 1;
    int anonymous_ = 0, known_ = 0;
};

} // namespace bench::live
