// A session's journal made again on another session, call by call, as the
// page made them (Session::Restore).
#pragma once

#include "bench/live/session.h"
#include "bench/live/session_journal.h"

namespace bench::live {

// A call that `session` refuses (a gauge it no longer places, a code its
// module no longer uses) is passed over and told in its log; what a tick
// throws ends the replay, thrown on. Throws BenchError for a journal that
// overflowed, which cannot bring a session back.
void ReplayJournal(const SessionJournal &journal, Session &session);

} // namespace bench::live
