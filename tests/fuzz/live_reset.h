// What the live fuzz targets do after each input: the next one meets the
// clock paused, and no recording or flight left running.
#pragma once

#include "bench/live/session/host_thread.h"

inline void ResetBetweenInputs(bench::live::HostThread &host)
{
    host.Call([](bench::live::Session &session) {
        session.Clock().running = false;
        try {
            session.StopRecording();
        } catch (const bench::live::BadValue &) {
        }
        try {
            session.StopFlight();
        } catch (const bench::live::BadValue &) {
        }
    });
}
