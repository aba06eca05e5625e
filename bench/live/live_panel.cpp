#include "bench/live/live_panel.h"

namespace bench::live {

LivePanel::LivePanel(const SessionSettings &session, const ServerSettings &server)
    : host_([&session, this] { return std::make_unique<Session>(session, feed_, shelf_); }),
      server_(host_, feed_, shelf_, server), port_(server_.Bind())
{
    listener_ = std::thread([this] { server_.Listen(); });
}

LivePanel::~LivePanel()
{
    StopWatching();
    server_.Stop();
    listener_.join();
}

void LivePanel::Watch(WatchSettings settings, TemporaryCopy loaded, Reloader::Tell tell)
{
    reloader_ = std::make_unique<Reloader>(host_, std::move(settings), std::move(loaded), std::move(tell));
}

void LivePanel::StopWatching()
{
    if (reloader_)
        reloader_->Stop();
}

} // namespace bench::live
