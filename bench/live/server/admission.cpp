#include "bench/live/server/admission.h"

#include <vector>

namespace bench::live {

Admission::Place::~Place() { admission_.Release(id_); }
void Admission::Place::Known() { admission_.MakeKnown(id_); }
void Admission::Place::LetGoBy(LetGo let_go) { admission_.Redirect(id_, std::move(let_go)); }

uint64_t Admission::Add(Holder holder)
{
    uint64_t id = next_id_++;
    holders_.emplace(id, std::move(holder));
    return id;
}

Admission::Holders::iterator Admission::OldestAnonymous(const std::string *client)
{
    for (auto holder = holders_.begin(); holder != holders_.end(); ++holder)
        if (holder->second.table == Holder::Table::Anonymous && (client == nullptr || holder->second.key == *client))
            return holder;
    return holders_.end();
}

int Admission::CountOf(Holder::Table table, const std::string *key, StreamKind kind) const
{
    int count = 0;
    for (const auto &[id, holder] : holders_)
        if (holder.table == table && (key == nullptr || holder.key == *key) &&
            (table != Holder::Table::Stream || holder.kind == kind))
            ++count;
    return count;
}

// Out of every count at once: its holder ends a moment later, on its own thread.
Admission::LetGo Admission::TakeOut(Holders::iterator holder)
{
    if (holder->second.table == Holder::Table::Anonymous)
        --anonymous_;
    else if (holder->second.table == Holder::Table::Known)
        --known_;
    LetGo let_go = std::move(holder->second.let_go);
    holders_.erase(holder);
    return let_go;
}

std::unique_ptr<Admission::Place> Admission::OpenConnection(const std::string &client, LetGo let_go)
{
    std::vector<LetGo> ending;
    std::unique_ptr<Place> place;
    {
        std::lock_guard lock(mutex_);
        if (CountOf(Holder::Table::Anonymous, &client, {}) >= limits_.anonymous_per_client)
            if (auto oldest = OldestAnonymous(&client); oldest != holders_.end())
                ending.push_back(TakeOut(oldest));
        while (anonymous_ > 0 &&
               (anonymous_ >= limits_.anonymous_connections || anonymous_ + known_ >= limits_.connections))
            ending.push_back(TakeOut(OldestAnonymous(nullptr)));
        if (anonymous_ + known_ < limits_.connections) {
            ++anonymous_;
            place.reset(new Place(*this, Add({Holder::Table::Anonymous, client, {}, std::move(let_go)})));
        }
    }
    for (LetGo &end : ending)
        if (end)
            end();
    return place;
}

std::unique_ptr<Admission::Place> Admission::OpenStream(StreamKind kind, const std::string &token, LetGo let_go)
{
    LetGo ending;
    std::unique_ptr<Place> place;
    {
        std::lock_guard lock(mutex_);
        int cap = kind == StreamKind::Feed ? limits_.feeds_per_token : limits_.hands_sockets_per_token;
        if (CountOf(Holder::Table::Stream, &token, kind) >= cap)
            for (auto holder = holders_.begin(); holder != holders_.end(); ++holder)
                if (holder->second.table == Holder::Table::Stream && holder->second.kind == kind &&
                    holder->second.key == token) {
                    ending = TakeOut(holder);
                    break;
                }
        place.reset(new Place(*this, Add({Holder::Table::Stream, token, kind, std::move(let_go)})));
    }
    if (ending)
        ending();
    return place;
}

void Admission::Release(uint64_t id)
{
    std::lock_guard lock(mutex_);
    auto holder = holders_.find(id);
    if (holder != holders_.end()) // else let go already
        TakeOut(holder);
}

void Admission::MakeKnown(uint64_t id)
{
    std::lock_guard lock(mutex_);
    auto holder = holders_.find(id);
    if (holder == holders_.end() || holder->second.table != Holder::Table::Anonymous)
        return; // let go meanwhile, or known already
    holder->second.table = Holder::Table::Known;
    --anonymous_;
    ++known_;
}

void Admission::Redirect(uint64_t id, LetGo let_go)
{
    std::lock_guard lock(mutex_);
    auto holder = holders_.find(id);
    if (holder != holders_.end())
        holder->second.let_go = std::move(let_go);
}

} // namespace bench::live
